// Connected components of the black pixels of a 1-bit image, labelled in one
// pass over the runs of each row: the image analyser, the preprocessing
// steps, layout and line segmentation all take their components from here.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/PixelRect.h"

class CRawImage;

enum class Connectivity {
    kFour,  // pixels join across a shared edge only
    kEight  // diagonal neighbours join too
};

struct ComponentLimits {
    static constexpr int kNoSideLimit = INT_MAX;
    static constexpr size_t kNoLabelCap = SIZE_MAX;

    int minSide = 0;  // kept components have a longer side of at least this
    int minArea = 0;  // ... and a box of at least this many pixels
    // A component with a side above this is oversized: listed apart, even
    // when it is also too small to be kept.
    int maxSide = kNoSideLimit;
    Connectivity connectivity = Connectivity::kEight;
    // Work cap: once this many components have been started, runs that would
    // start another are ignored (and join nothing below them), so a
    // noise-filled image cannot exhaust memory.
    size_t maxLabels = 1000000;
};

struct LabelledComponent {
    PixelRect box;
    int32_t pixelCount = 0;
    // Number of the component among all started, merged ones included: the
    // order in which the first runs of components were met.
    int32_t label = 0;
};

// The caller's own filter: components it accepts are left out before the
// size limits apply.
using ComponentFilter = bool (*)(const LabelledComponent &component);

// Labels the set bits of `binary`. When a run touches two components the one
// started first absorbs the other, so components come out in the order of
// their first run: by top row, then left to right. `kept` receives the
// components within the limits; `oversized`, when given, those with a side
// above `maxSide`. False, with both lists empty, for an image that is not
// 1-bit.
[[nodiscard]] bool LabelComponents(const CRawImage &binary, const ComponentLimits &limits,
                                   std::vector<LabelledComponent> &kept,
                                   std::vector<LabelledComponent> *oversized = nullptr,
                                   ComponentFilter leaveOut = nullptr);

// The components within `limits`, for callers that need nothing else (empty
// for an image that is not 1-bit).
std::vector<LabelledComponent> FindComponents(const CRawImage &binary,
                                              const ComponentLimits &limits = ComponentLimits{});

// With 8-connectivity: a run of one or two pixels that no other ink touches,
// the speck that binarisation scatters over a background.
bool IsIsolatedSpeck(const LabelledComponent &component);
