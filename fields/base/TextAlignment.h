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

    [[nodiscard]] int MatchedCount() const { return score / kPerChar; }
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
// Among equally long alignments the one taken has the most neighbouring
// pairs (characters next to each other in both texts), so that a name lands
// where the text spells it in one piece: 江宁区 aligns with the district of
// 江苏省南京市江宁区 rather than taking 江 from the province, and 渝北区 with
// 渝北 rather than with a 北 of the road further on. Remaining ties are
// settled from the ends backwards: equal characters pair whenever they meet
// (later positions win), and where dropping either character keeps the best,
// the character of `a` is left unaligned first.
[[nodiscard]] int AlignmentScore(KXStringView a, KXStringView b,
                                 TextAlignment *alignment = nullptr);
