// Keyword patterns against a line's characters, and the scoring of a line
// for every field by the keywords it carries. Searches return true when they
// find, and that is to be looked at ([[nodiscard]]); scoring fills the
// scores and says in addition whether anything matched.
#pragma once

#include <vector>

#include "fields/base/FieldRecord.h"
#include "fields/base/LineChars.h"

// Finds the first occurrence of `pattern` (NUL-terminated, at most
// FieldKeyword::kTextUnits units, in the pattern language) from character
// `start` on (negative counts as 0). A unit is compared with the first
// `candidateCount` candidates of a character; with 0, with the first two when
// `twoCandidates` is set and the pattern is longer than one unit, else with
// the first. Under `caseFold` candidates below 255 are lower-cased first.
// True with the match in [start, end]; false when there is none.
[[nodiscard]] bool FindPattern(int candidateCount, const CharCodes &chars, bool caseFold,
                               const KXChar *pattern, int &start, int &end, bool twoCandidates);

// The last occurrence of `pattern`: true with it in [start, end], false when
// there is none.
[[nodiscard]] bool FindLastPattern(const CharCodes &chars, bool caseFold, const KXChar *pattern,
                                   int &start, int &end);

// Whether `needle` occurs in `haystack` (both NUL-terminated; an empty
// needle occurs everywhere); the counted form looks at the first
// `haystackLength` units only.
[[nodiscard]] bool ContainsText(const KXChar *needle, const KXChar *haystack);
[[nodiscard]] bool ContainsText(const KXChar *needle, const KXChar *haystack, int haystackLength);

// Where a keyword matches, after its start and end adjustments: the
// FieldKeyword::Position kAtStart, kAtEnd or kInside, as its `positions`
// allow; -1 when no occurrence lies where the keyword may stand.
// `start`/`end` get the adjusted match.
[[nodiscard]] int MatchKeyword(const FieldKeyword &keyword, const CharCodes &chars, int &start,
                               int &end);

// One score per field record for the line's characters (keywords of one
// group count once; a decisive keyword gives 100). True when some keyword
// with a positive score matched; else every score is 0.
bool ScoreLine(const LineResult &line, const std::vector<FieldRecord> &records,
               std::vector<int> &scores);
bool ScoreLine(const CharCodes &chars, const std::vector<FieldRecord> &records,
               std::vector<int> &scores);

// The indices of the best and second-best score (earlier indices win ties,
// except that a tie of the first two favours index 1). Nothing is written for
// fewer than two scores.
void PickBestTwo(const std::vector<int> &scores, int &best, int &second);
