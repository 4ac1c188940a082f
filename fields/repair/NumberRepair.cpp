/*
 * Repairs the characters of a number field's recognised line, reading and writing each character
 * through the line accessors. Confidence is never stored directly: SetConfidence rewrites the
 * first candidate's distance so that the confidence derived from it hits a target, and SetCode and
 * RaiseConfidence build on it so that a repair vouches for what it writes. RepairDigitChars makes
 * one left-to-right pass in which each character is first swapped from letter to digit, then tried
 * merged with its neighbour, then tried split, with DigitRepairRules choosing the thresholds.
 */
#include "fields/repair/NumberRepair.h"

#include <algorithm>

#include "fields/base/CharRoutines.h"
#include "fields/base/LineChars.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"

namespace {

// Least confidence of a character repaired to '-' or to '1'.
constexpr int kDashConfidence = 70;
constexpr int kOneConfidence = 70;
// A distance given to a stand-in second candidate, so that a character read
// by one candidate alone can carry a confidence at all.
constexpr uint16_t kStandInDistance = 1000;
// Splits per character at most: every split makes narrower pieces, this only
// bounds a pathological line.
constexpr int kMaxSplitsPerLine = 64;

// A null set contains nothing.
bool Contains(const char16_t *set, uint16_t c) {
    for (const char16_t *p = set; p && *p; ++p)
        if (static_cast<uint16_t>(*p) == c) return true;
    return false;
}

PixelRect Union(const PixelRect &a, const PixelRect &b) {
    return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

// '-', '/', ':' and ';' are never thin; '(', ')' and 'l' count as narrow whatever their aspect,
// other characters only when narrower than 40 % of their height.
bool IsThin(uint16_t c, const PixelRect &box, int limit) {
    if (c == u'-' || c == u'/' || c == u':' || c == u';') return false;
    const int w = box.Width(), h = box.Height();
    const bool narrow = 10 * w < 4 * h || c == u'(' || c == u')' || c == u'l';
    return narrow && w <= limit;
}

}  // namespace

int ConfidenceAt(const LineRecognition &line, int i) {
    // Out-of-range indices read as 0.
    if (i < 0 || i >= CharCount(line)) return 0;
    return CandidateConfidence(CharResultAt(line, i), 0);
}

void SetConfidence(LineRecognition &line, int i, int confidence) {
    if (i < 0 || i >= CharCount(line)) return;
    CharResult r = CharResultAt(line, i);
    // Empty or rejected characters keep their distances.
    if (r.codes[0] == 0 || r.codes[0] == kRejectedCode) return;
    confidence = std::clamp(confidence, 0, 100);
    if (r.codes[1] == 0) {
        r.codes[1] = kRejectedCode;
        r.distances[1] = kStandInDistance;
    }
    // Confidence is the share of the other leading candidates' distances in
    // the sum of all; the first distance is chosen to give that share.
    long others = 0;
    for (int k = 1; k < 5 && r.codes[k] != 0; ++k) others += r.distances[k];
    if (others <= 0) {
        r.distances[1] = kStandInDistance;
        others = 0;
        for (int k = 1; k < 5 && r.codes[k] != 0; ++k) others += r.distances[k];
    }
    // Example: others 1000, target 80 gives 1000*20/80 = 250, and 1000/(250+1000) is 80 %; a
    // target of 0 takes the largest distance.
    long first = confidence == 0 ? 65535 : others * (100 - confidence) / confidence;
    r.distances[0] = static_cast<uint16_t>(std::clamp<long>(first, 0, 65535));
    SetCharResult(line, i, r);
}

void RaiseConfidence(LineRecognition &line, int i, int atLeast) {
    if (ConfidenceAt(line, i) < atLeast) SetConfidence(line, i, atLeast);
}

void SetCode(LineRecognition &line, int i, uint16_t code, int atLeast) {
    SetFirstCode(line, i, code);
    RaiseConfidence(line, i, atLeast);
}

bool IsFlatWide(const PixelRect &box, int averageWidth) {
    const int w = box.Width(), h = box.Height();
    if (h <= 0) return false;
    // Example: a 30x20 box has a ratio of 150 and counts when the average width is 60 or less.
    return 100L * w / h >= 150 && 2 * w >= averageWidth;
}

void ForceDigit(LineRecognition &line, int i) {
    if (i < 0 || i >= CharCount(line)) return;
    if (FirstCode(line, i) == u'O') {
        SetFirstCode(line, i, u'0');
        return;
    }
    CharResult r = CharResultAt(line, i);
    ToDigit(r);
    SetCharResult(line, i, r);
}

void DashFlatWideChars(LineRecognition &line) {
    const int w = AverageCharSize(line).first;
    for (int i = 0; i < CharCount(line); ++i) {
        if (!IsFlatWide(CharBox(line, i), w)) continue;
        SetCode(line, i, u'-', kDashConfidence);
        // The dash just written is kept and the one before it erased; `--i` puts i back on the
        // kept dash, so a run of flat characters shrinks to one dash.
        if (i > 0 && FirstCode(line, i - 1) == u'-') {
            EraseChars(line, i - 1, 1);
            --i;
        }
    }
}

void RepairDigitChars(LineRecognition &line, PieceJudge &judge, const DigitRepairRules &rules) {
    const std::pair<int, int> size = AverageCharSize(line);
    const int W = size.first, H = size.second;
    // Example: W 12 and H 40 give max(12, 16) = 16.
    const int thinLimit = rules.thinLimitFromHeight ? std::max(W, 2 * H / 5) : W;
    int splits = 0;
    for (int i = 0; i < CharCount(line);) {
        const uint16_t c = FirstCode(line, i);
        if (Contains(rules.zeroLetters, c)) SetCode(line, i, u'0', rules.zeroConfidence);
        else if (Contains(rules.oneLetters, c) && (c != u't' || i > 0))
            SetCode(line, i, u'1', kOneConfidence);
        const uint16_t now = FirstCode(line, i);
        if (now == u'-' || (rules.leftAlone && rules.leftAlone(now)) ||
            (rules.skipDigits && IsDigit(now))) {
            ++i;
            continue;
        }

        if (i + 1 < CharCount(line)) {
            const uint16_t next = FirstCode(line, i + 1);
            const PixelRect a = CharBox(line, i), b = CharBox(line, i + 1);
            const PixelRect joint = Union(a, b);
            // The joined pair must be narrower than 90 % of its height.
            const bool upright = 10 * joint.Width() < 9 * joint.Height();
            const bool bracketPair = now == u'(' && next == u')';
            const bool thinPair = upright && IsThin(now, a, thinLimit) && IsThin(next, b, thinLimit);
            // The pair is merged on doubt alone only when both together stay narrower than the
            // average height and one of them has confidence 0.
            const bool doubtful = joint.Width() < H && next != u'-' &&
                                  (ConfidenceAt(line, i) == 0 || ConfidenceAt(line, i + 1) == 0);
            const bool pairAlways = rules.mergeBracketPairAlways && upright && bracketPair;
            if (thinPair || doubtful || pairAlways) {
                // "()" is usually a broken 0: its own reading should not
                // outvote the merged one.
                if (bracketPair) SetConfidence(line, i, ConfidenceAt(line, i) / 2);
                if (TryMergeChars(line, i, i + 1)) {
                    ++i;
                    continue;
                }
            }
        }

        const PixelRect box = CharBox(line, i);
        const int w = box.Width(), h = box.Height();
        // Example: with W 20, a box 30 wide is split-worthy, and one 21 wide only at confidence 0.
        const bool wide = 2 * w >= 3 * W || (w > W && ConfidenceAt(line, i) == 0);
        const bool aspectOk = !rules.splitNeedsAspect || 10 * w > 6 * h;
        const bool confidentIdeograph = IsIdeograph(now) && ConfidenceAt(line, i) != 0;
        if (wide && aspectOk && !confidentIdeograph && splits < kMaxSplitsPerLine) {
            const int before = CharCount(line);
            if (TrySplitChar(line, i, judge)) {
                ++splits;
                // The split's growth in count plus the original character gives the piece count.
                const int pieces = CharCount(line) - before + 1;
                for (int k = i; k < i + pieces; ++k)
                    if (IsFlatWide(CharBox(line, k), W)) SetCode(line, k, u'-', kDashConfidence);
                // Resuming two back lets the pieces be merged or split again, so only the split
                // cap bounds the pass.
                i = rules.resumeBeforeSplit ? std::max(i - 2, 0) : i + pieces;
                continue;
            }
        }
        ++i;
    }
}
