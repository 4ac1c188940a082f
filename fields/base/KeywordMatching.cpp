/*
 * Matches keyword patterns against a line's candidate codes and turns the matches into per-field
 * scores. FindPattern scans the characters with a prefix table, and a pattern unit may accept any
 * of a character's first k candidates. FindLastPattern and MatchKeyword call it repeatedly, each
 * restarting past the previous occurrence, and ScoreLine runs MatchKeyword for every keyword of
 * every record. PickBestTwo then ranks the scores that ScoreLine fills. No state is kept between
 * calls.
 */
#include "fields/base/KeywordMatching.h"

#include <algorithm>

#include "platform/CharClasses.h"

namespace {

int PatternLength(const KXChar *pattern) {
    if (!pattern) return 0;
    int n = 0;
    while (n < FieldKeyword::kTextUnits && pattern[n] != 0) ++n;
    return n;
}

uint16_t Fold(uint16_t c, bool caseFold) {
    return (caseFold && IsUpper(c)) ? static_cast<uint16_t>(c + 32) : c;
}

// Whether one pattern unit accepts one candidate code (already folded).
bool UnitMatches(KXChar unit, uint16_t c) {
    // A missing candidate (0) is never accepted, not even by '*', so a character with an empty
    // list stops every match through it.
    if (c == 0) return false;
    switch (unit) {
        case u'*': return true;
        case kPatternDigit: return IsDigit(c);
        case kPatternUpper: return IsUpper(c);
        case kPatternLower: return IsLower(c);
        case kPatternIdeograph:
        case kPatternIdeographAlt: return IsIdeograph(c);
        // The line-end unit never matches a character; FindPattern leaves it out of the scan and
        // checks the line end itself.
        case kPatternLineEnd: return false;
        default: return c == unit;
    }
}

// prefix[j] = length of the longest proper prefix of pattern[0..j] that is
// also its suffix, comparing units literally.
std::vector<int> PrefixTable(const KXChar *pattern, int n) {
    std::vector<int> prefix(static_cast<size_t>(n), 0);
    // Wildcards and class codes are compared as raw units here, so the fallback after a mismatch
    // reuses only prefixes whose units are written identically.
    for (int i = 1, k = 0; i < n; ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = prefix[static_cast<size_t>(k - 1)];
        if (pattern[i] == pattern[k]) ++k;
        prefix[static_cast<size_t>(i)] = k;
    }
    return prefix;
}

}  // namespace

bool FindPattern(int candidateCount, const CharCodes &chars, bool caseFold, const KXChar *pattern,
                 int &start, int &end, bool twoCandidates) {
    const int n = PatternLength(pattern);
    if (n == 0) return false;
    const bool endAnchored = pattern[n - 1] == kPatternLineEnd;
    // A lone line-end unit matches nothing.
    if (endAnchored && n == 1) return false;
    const int last = endAnchored ? n - 2 : n - 1;  // index of the last unit to match
    // Example: candidateCount 0, pattern "tel" and twoCandidates give k = 2; a one-unit pattern
    // with candidateCount 0 looks at the first candidate only.
    const int k = candidateCount > 0 ? std::min(candidateCount, kMatchCandidates)
                                     : ((n > 1 && twoCandidates) ? 2 : 1);
    const std::vector<int> prefix = PrefixTable(pattern, n);
    const int count = chars.size();
    // j is the index of the last pattern unit matched so far, -1 for none.
    int j = -1;
    for (int i = std::max(start, 0); i < count;) {
        bool matched = false;
        for (int c = 0; c < k && !matched; ++c)
            matched = UnitMatches(pattern[j + 1], Fold(chars.Code(i, c), caseFold));
        if (matched) {
            if (j + 1 == last) {
                end = i;
                start = i - last;
                // For an end-anchored pattern, start and end are written even when the result
                // below is false.
                if (!endAnchored) return true;
                // The match must end the line; the first occurrence decides.
                return start >= 0 && i == count - 1;
            }
            ++i;
            ++j;
        } else if (j == -1) {
            ++i;
        } else {
            // On a mismatch after a partial match, i stays and is tested again against the longest
            // prefix still matched, so the scan never moves backwards.
            j = prefix[static_cast<size_t>(j)] - 1;
        }
    }
    return false;
}

bool FindLastPattern(const CharCodes &chars, bool caseFold, const KXChar *pattern, int &start,
                     int &end) {
    int from = 0;
    bool found = false;
    for (;;) {
        int s = from, e = 0;
        if (!FindPattern(0, chars, caseFold, pattern, s, e, true)) break;
        start = s;
        end = e;
        found = true;
        // Restarts after the end of each occurrence, so overlapping ones are skipped: pattern "aa"
        // in "aaa" yields 0..1, not 1..2.
        from = std::max(e + 1, s + 1);
    }
    return found;
}

bool ContainsText(const KXChar *needle, const KXChar *haystack, int haystackLength) {
    if (!needle || !haystack || haystackLength < 0) return false;
    int n = 0;
    while (needle[n] != 0) ++n;
    int h = 0;
    while (h < haystackLength && haystack[h] != 0) ++h;
    // Tested after the null checks, so an empty needle is found even in an empty haystack, but not
    // when either pointer is null.
    if (n == 0) return true;
    for (int i = 0; i + n <= h; ++i)
        if (std::equal(needle, needle + n, haystack + i)) return true;
    return false;
}

bool ContainsText(const KXChar *needle, const KXChar *haystack) {
    if (!haystack) return false;
    int h = 0;
    while (haystack[h] != 0) ++h;
    return ContainsText(needle, haystack, h);
}

int MatchKeyword(const FieldKeyword &keyword, const CharCodes &chars, int &start, int &end) {
    const int count = chars.size();
    const int lastIndex = count - 1;
    int from = 0;
    while (from < count) {
        int s = from, e = 0;
        // Normalised keywords are already lower case, so the line's candidates are folded to match
        // them; other keywords compare case exactly. A failed search ends the whole scan at once.
        if (!FindPattern(0, chars, keyword.normalise != 0, keyword.text, s, e, true)) return -1;
        const int adjustedStart = s + keyword.startAdjust;
        const int adjustedEnd = e + keyword.endAdjust;
        // An adjustment that pushes the range off the line rejects this occurrence, and start and
        // end stay unwritten for it.
        if (adjustedStart >= 0 && adjustedEnd < count) {
            start = adjustedStart;
            end = adjustedEnd;
            // The order of tests decides a range that spans the whole line: kAtStart wins over
            // kAtEnd, and kInside needs room on both sides.
            if (adjustedStart == 0 && (keyword.positions & FieldKeyword::kAtStart))
                return FieldKeyword::kAtStart;
            if (adjustedEnd == lastIndex && (keyword.positions & FieldKeyword::kAtEnd))
                return FieldKeyword::kAtEnd;
            if (adjustedStart > 0 && adjustedEnd < lastIndex &&
                (keyword.positions & FieldKeyword::kInside))
                return FieldKeyword::kInside;
        }
        // Search on after the occurrence; always move forward, whatever the
        // end adjustment, so that the search ends.
        from = std::max(adjustedEnd + 1, s + 1);
    }
    return -1;
}

bool ScoreLine(const CharCodes &chars, const std::vector<FieldRecord> &records,
               std::vector<int> &scores) {
    scores.assign(records.size(), 0);
    bool anyMatched = false;
    for (size_t r = 0; r < records.size(); ++r) {
        const FieldRecord &record = records[r];
        if (record.keywords.empty()) continue;
        // A line with fewer characters than the record's minChars scores 0 for that record.
        if (chars.size() < record.primaryLine.recognition.settings->minChars) continue;
        int previousGroup = -1, previousScore = 0, total = 0;
        for (const FieldKeyword &keyword : record.keywords) {
            // Label-only keywords (score 0) neither score nor count as a match.
            if (keyword.score <= 0) continue;
            int s = 0, e = 0;
            if (MatchKeyword(keyword, chars, s, e) == -1) continue;
            anyMatched = true;
            // Consecutive matches of one group count as their best only; a
            // match of another group starts a new count.
            if (keyword.group != previousGroup) {
                // Example: matched scores 2 (group 3), then 1 (group 4), then 5 (group 3) give 8;
                // 2 then 5 in group 3 alone give 5.
                total += keyword.score;
                previousGroup = keyword.group;
                previousScore = keyword.score;
            } else if (keyword.score > previousScore) {
                total += keyword.score - previousScore;
                previousScore = keyword.score;
            }
            // A decisive keyword sets 100, whatever was summed, and skips the record's remaining
            // keywords.
            if (keyword.score >= 10) {
                total = 100;
                break;
            }
        }
        scores[r] = total;
    }
    return anyMatched;
}

bool ScoreLine(const LineResult &line, const std::vector<FieldRecord> &records,
               std::vector<int> &scores) {
    return ScoreLine(CharCodes(line.recognition), records, scores);
}

void PickBestTwo(const std::vector<int> &scores, int &best, int &second) {
    if (scores.size() < 2) return;
    // A tie of the first two makes index 1 the best.
    if (scores[0] > scores[1]) {
        best = 0;
        second = 1;
    } else {
        best = 1;
        second = 0;
    }
    for (size_t i = 2; i < scores.size(); ++i) {
        const int s = scores[i];
        if (s > scores[static_cast<size_t>(best)]) {
            // The old best becomes second only when it beat the old second: {4, 4, 6} ends with
            // best 2 and second 0, and {3, 5, 5} ends with best 1 and second 2.
            if (scores[static_cast<size_t>(best)] > scores[static_cast<size_t>(second)])
                second = best;
            best = static_cast<int>(i);
        } else if (s > scores[static_cast<size_t>(second)]) {
            second = static_cast<int>(i);
        }
    }
}
