// The recognition settings that the template builders write for each kind of
// line: segmentation limits, segmentation strategies with their binarisation
// steps, and recogniser settings with candidate rules. Lengths are per ten
// thousand of the card's long or short side.
#pragma once

#include "recog/LineSettings.h"

// The kinds of line a builder has an operation for.
enum class LineKind {
    General,
    Name,
    Address,
    Title,
    Phone,
    Mobile,
    Fax,
    Website,
    Company,
    Email,
    Postcode,
    Other
};
constexpr int kLineKindCount = 12;

// Which binarisation steps the segmentation strategies use: the scanner's,
// the desktop camera's own, or those shared by the phone-camera sources.
enum class StrategySet { Scanner, DesktopCamera, PhoneCamera };

// The two places where one builder writes values of its own.
struct LineVariant {
    bool desktopMobileAspect = false;  // second-pass mobile aspect 105 instead of 110
    bool bracketTitleRule = false;     // title rule also accepts '[' and ']'
};

// Replaces the strategies and recogniser settings of `settings`, and its
// segmentation values where the kind writes them (the others keep what they
// held). `primary` is the first reading of a field; mode 3 is English,
// others Chinese.
void WriteLineSettings(LineKind kind, StrategySet set, bool primary, int mode,
                       LineSettings &settings, const LineVariant &variant = LineVariant());
