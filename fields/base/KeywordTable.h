// Keyword lists written as tables: one row per keyword in the order the
// analyser adds them, texts as UTF-8 before normalisation, edge rules as
// "side:offset" pairs. Analysers lay their tables out like this so that a
// reader can hold them against the published lists.
#pragma once

#include <cstddef>
#include <vector>

#include "fields/base/FieldRecord.h"

// The position column of the keyword and correction tables: where in the
// line a match may lie, as FieldKeyword::Position bits. Files with tables say
// `using namespace KeywordPlace;` beside them.
namespace KeywordPlace {
constexpr int kStart = FieldKeyword::kAtStart;
constexpr int kInside = FieldKeyword::kInside;
constexpr int kEnd = FieldKeyword::kAtEnd;
constexpr int kStartOrInside = kStart | kInside;
constexpr int kStartOrEnd = kStart | kEnd;
constexpr int kInsideOrEnd = kInside | kEnd;
constexpr int kAnywhere = kStart | kInside | kEnd;
}  // namespace KeywordPlace

struct KeywordRow {
    const char *text;      // UTF-8; "\\D" and the other escapes as written
    int onlyInMode;        // 0: always; otherwise only for this language mode
    int group;
    int normalise;         // 0 or 1
    int startAdjust, endAdjust;
    int positions;         // FieldKeyword::Position bits: a KeywordPlace
    int score;             // 0 label only .. 10 decisive
    const char *edgeRules; // e.g. "0:-5, 1:2"; "" for none
};

// One keyword from a row; a text longer than a keyword holds is left empty
// and never matches.
FieldKeyword MakeKeyword(const KeywordRow &row);

// Appends the rows that apply to `languageMode`, in table order.
void AppendKeywords(std::vector<FieldKeyword> &list, const KeywordRow *rows, size_t count,
                    int languageMode);

template <size_t N>
void AppendKeywords(std::vector<FieldKeyword> &list, const KeywordRow (&rows)[N], int languageMode) {
    AppendKeywords(list, rows, N, languageMode);
}
