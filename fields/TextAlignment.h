// Alignment of two UTF-16 texts by their longest common subsequence, scored
// 100 per shared character. The address dictionary aligns recognised text
// with division names; the e-mail and website analysers align domain
// endings.
#pragma once

#include <string_view>
#include <vector>

#include "platform/KxText.h"

using KXStringView = std::basic_string_view<KXChar>;

struct TextAlignment {
    static constexpr int kPerChar = 100;

    int score = 0;
    // For each character of the first text: the position in the second text
    // it is aligned with, or -1.
    std::vector<int> positionInB;
    // Matched spans: first and last aligned positions in each text; -1 when
    // nothing matched.
    int firstA = -1, lastA = -1;
    int firstB = -1, lastB = -1;

    int MatchedCount() const { return score / kPerChar; }
    bool IsMatched(size_t indexInA) const {
        return indexInA < positionInB.size() && positionInB[indexInA] >= 0;
    }
    // Recomputes the spans from positionInB (after positions were unmarked).
    void UpdateSpans();
};

// 100 times the length of the longest common subsequence of `a` and `b`.
// With `alignment`, also which position of `b` each character of `a` is
// aligned with.
//
// Among equally long alignments the one taken matches from the ends of the
// texts backwards, pairing equal characters whenever they meet: every
// character of `a` takes the latest position of `b` that still allows a
// longest alignment. A division name thus lands on the last place in the text
// that spells it, so a district that repeats a character of its city (江宁区
// after 江苏省) aligns with its own words rather than reaching back into the
// province. When characters differ and dropping either keeps the length, the
// character of `a` is left unaligned first.
int AlignmentScore(KXStringView a, KXStringView b, TextAlignment *alignment = nullptr);
