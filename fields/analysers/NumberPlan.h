// Telephone numbers judged by the numbering plans of their countries
// (libphonenumber): whether a text is a number anyone can dial, in which
// country, and whether the plan makes it a mobile, a landline or a service
// number. A card's numbers are read in the countries the card itself points
// to: the country codes its numbers print, the country its address names,
// the domain of its e-mail or website; then the countries cards of its
// language come from most often.
#pragma once

#include <string>
#include <vector>

#include "platform/KxText.h"

// What the plan of the number's country makes of it.
enum class NumberUse {
    kUnknown,   // no valid number, or a kind no card reports (voicemail ...)
    kLandline,  // fixed line, including numbers for a whole company (UAN)
    kMobile,    // mobile, pager or personal number
    kEither,    // the plan cannot tell (the USA, Canada): a label must
    kService,   // toll-free, shared-cost or premium-rate (400, 800, 0800 ...)
};

struct NumberJudgement {
    bool valid = false;
    NumberUse use = NumberUse::kUnknown;
    std::string region;  // ISO 3166 code of the country it was found valid in; empty if none
};

class CNumberPlan {
public:
    // `regions`: ISO 3166 codes tried in turn for a number printed without
    // its country code; the first in which the number is valid decides.
    explicit CNumberPlan(std::vector<std::string> regions = {"CN"});

    // The plan a card's numbers are read with, from the texts of its lines:
    // on a Chinese card China comes first, then the countries the card
    // points to; on an English card the countries it points to come first
    // (the most often named first), then the usual countries of English
    // cards.
    [[nodiscard]] static CNumberPlan ForCard(const std::vector<KXString> &lineTexts,
                                             bool chineseCard);

    // Judges a number text as printed or cleaned ("+44 7922 845883",
    // "(415) 577-9116", "0531-87250849转265"); a label in front is passed
    // over. Texts with no digit or over 60 units are never valid.
    [[nodiscard]] NumberJudgement Judge(const KXString &number) const;

    // True when `number` is to be read as another country's number: valid
    // in a region other than China, or, on a card whose first region is not
    // China, valid nowhere.
    [[nodiscard]] bool IsForeign(const KXString &number) const;

    [[nodiscard]] const std::vector<std::string> &Regions() const { return regions_; }

private:
    std::vector<std::string> regions_;
};
