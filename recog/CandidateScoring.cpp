/*
 * Decides which recognition candidate of a CharResult a rule accepts, and how confident that
 * reading is. CodeFitsRule tests a code against a rule's character class. ApplyRules tries the
 * first three candidates in turn, picks the accepting rule whose aspect is nearest the box's, and
 * moves that candidate to the front. ScoreCandidates and CandidateConfidence turn distances into
 * 0..100 scores relative to the summed distances of the leading candidates. The candidate list
 * ends at the first zero code.
 */
#include "recog/CandidateScoring.h"

#include <cstdlib>
#include <utility>

#include "platform/CharClasses.h"
#include "platform/KxText.h"

namespace {

int RuleCharCount(const CandidateRule &rule) {
    // The listed characters form a terminated text of at most kCharsUnits units.
    return static_cast<int>(KxLength(rule.chars, CandidateRule::kCharsUnits));
}

bool InRuleChars(uint16_t code, const CandidateRule &rule) {
    int n = RuleCharCount(rule);
    for (int i = 0; i < n; ++i)
        if (static_cast<uint16_t>(rule.chars[i]) == code) return true;
    return false;
}

int BoxAspect(const CharResult &r) {
    int w = r.box.Width(), h = r.box.Height();
    // Aspect is width per height in hundredths: 30 wide by 60 high gives 50. Heights of 0 or 1
    // divide by 1.
    return static_cast<int>(100LL * w / (h > 1 ? h : 1));
}

// Sum of the distances of the leading candidates (at most five).
long LeadingDistanceSum(const CharResult &r) {
    // A result whose first candidate is rejected has a sum of 0, which makes both scoring
    // functions return 0.
    if (r.codes[0] == kRejectedCode) return 0;
    long sum = 0;
    for (int i = 0; i < 5 && r.codes[i] != 0; ++i) sum += r.distances[i];
    return sum;
}

}  // namespace

bool CodeFitsRule(uint16_t code, const CandidateRule &rule) {
    // Code 0 ends the candidate list and kRejectedCode marks a refused reading, so neither fits
    // any rule, not even kAnyCode.
    if (code == 0 || code == kRejectedCode) return false;
    switch (rule.kind) {
        case CandidateRule::kAnyCode: return true;
        case CandidateRule::kIdeograph: return IsIdeograph(code);
        case CandidateRule::kDigit: return IsDigit(code);
        case CandidateRule::kUpperAscii: return IsUpper(code);
        case CandidateRule::kLowerAscii: return IsLower(code);
        case CandidateRule::kLatin1: return code <= 255;
        case CandidateRule::kAsciiLetter: return IsLetter(code);
        case CandidateRule::kListedChar: return InRuleChars(code, rule);
    }
    // A kind not handled above fits nothing.
    return false;
}

int ApplyRules(CharResult &result, const std::vector<CandidateRule> &rules, int first, int last,
               int &matched) {
    matched = -1;
    // An empty or out-of-bounds rule range returns 1 and leaves matched at -1.
    if (first < 0 || last > static_cast<int>(rules.size()) || first >= last) return 1;
    // With a single rule nothing is tested: it counts as matched at once, and the candidates stay
    // in place.
    if (last - first == 1) {
        matched = 0;
        return 0;
    }
    int aspect = BoxAspect(result);
    for (int i = 0; i < 3 && result.codes[i] != 0; ++i) {
        // Of the rules that accept the candidate, the one whose expected
        // shape is closest to the box: it is the one that scores it.
        int best = -1, bestDiff = 0;
        for (int k = first; k < last; ++k) {
            if (!CodeFitsRule(result.codes[i], rules[k])) continue;
            // On equal aspect differences the earlier rule wins, since only a strictly smaller
            // difference replaces best.
            int diff = std::abs(aspect - rules[k].aspect);
            if (best < 0 || diff < bestDiff) {
                best = k;
                bestDiff = diff;
            }
        }
        if (best < 0) continue;
        // Moving candidate i forward copies its code into slot 0 and its distance into slots
        // 0..i-1; the other codes stay as they were.
        if (i > 0) {
            result.codes[0] = result.codes[i];
            for (int k = 0; k < i; ++k) result.distances[k] = result.distances[i];
        }
        matched = best - first;
        return 0;
    }
    return 1;
}

int CandidateConfidence(const CharResult &result, int i) {
    if (i < 0 || i >= kCandidateCount || result.codes[i] == 0 || result.codes[i] == kRejectedCode)
        return 0;
    long sum = LeadingDistanceSum(result);
    if (sum <= 0) return 0;
    // Confidence is the share of the summed distance not taken by this candidate. For distances
    // 20, 30 and 50 the sum is 100, so candidate 0 scores 80 and candidate 2 scores 50.
    long c = (sum - result.distances[i]) * 100 / sum;
    return static_cast<int>(c < 0 ? 0 : c);
}

int ScoreCandidates(CharResult &result, const CandidateRule &rule) {
    long sum = LeadingDistanceSum(result);
    if (sum == 0) return 0;
    bool forceOne = rule.kind == CandidateRule::kListedChar && RuleCharCount(rule) == 1;
    // Only the first two candidates are tried. The first one accepted is scored and the loop
    // returns; under a one-character rule that is the first candidate that is not rejected.
    for (int i = 0; i < 2 && result.codes[i] != 0; ++i) {
        if (result.codes[i] == kRejectedCode) continue;  // scores 0, never fits
        long c = (sum - result.distances[i]) * 100 / sum;
        if (forceOne) {
            // A one-character rule names the character outright.
            result.codes[0] = static_cast<uint16_t>(rule.chars[0]);
            // When the second candidate is taken, its distance also replaces the first, so the
            // stored distance matches the one scored.
            if (i == 1) result.distances[0] = result.distances[1];
        } else {
            if (!CodeFitsRule(result.codes[i], rule)) continue;
            if (i == 1) {
                std::swap(result.codes[0], result.codes[1]);
                std::swap(result.distances[0], result.distances[1]);
            }
        }
        int w = result.box.Width(), h = result.box.Height();
        int a = static_cast<int>(100LL * w / (h > 1 ? h : 1));
        // A wide, short box (aspect above 199, height at most 10) under a wide rule takes the
        // rule's aspect, so its shape never lowers its score.
        if (a > 199 && rule.aspect > 199 && h <= 10) a = rule.aspect;
        if (c < 0) c = 0;
        // A shape that is off by 61 or more hundredths keeps nine tenths of the score: c = 80 with
        // box aspect 150 against rule aspect 50 gives 72.
        return static_cast<int>(std::abs(a - rule.aspect) < 61 ? c : c * 9 / 10);
    }
    return 0;
}
