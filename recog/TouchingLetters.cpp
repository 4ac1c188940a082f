#include "recog/TouchingLetters.h"

#include <algorithm>
#include <climits>

#include "platform/CharClasses.h"
#include "recog/LineRecognizer.h"

namespace {

// Cut columns tried inside one box; the readings grow with their square.
constexpr int kMaxCuts = 8;
constexpr int kMaxPieces = 5;

// Marks that run into the letters of e-mails, websites and company names.
bool IsWordMark(uint16_t c) { return c == '.' || c == ',' || c == '-' || c == '_' || c == '@'; }

// Columns where letters may join: local minima of the ink count that stay
// well below the box's fullest column, thinnest first, at most kMaxCuts,
// returned left to right.
std::vector<int> CutCandidates(const CRawImage &binary, const PixelRect &box) {
    const int w = box.Width();
    std::vector<int> ink(static_cast<size_t>(w), 0);
    int fullest = 0;
    for (int i = 0; i < w; ++i) {
        for (int y = box.top; y < box.bottom; ++y) ink[i] += binary.GetBit(box.left + i, y) ? 1 : 0;
        fullest = std::max(fullest, ink[i]);
    }
    std::vector<int> cuts;
    for (int i = 2; i + 2 < w; ++i) {
        if (ink[i] > ink[i - 1] || ink[i] > ink[i + 1] || 3 * ink[i] > fullest) continue;
        // Of a flat stretch, its middle.
        int end = i;
        while (end + 1 < w - 2 && ink[end + 1] == ink[i]) ++end;
        cuts.push_back(box.left + (i + end) / 2);
        i = end;
    }
    if (static_cast<int>(cuts.size()) > kMaxCuts) {
        std::sort(cuts.begin(), cuts.end(), [&](int a, int b) {
            return ink[a - box.left] < ink[b - box.left];
        });
        cuts.resize(kMaxCuts);
        std::sort(cuts.begin(), cuts.end());
    }
    return cuts;
}

// Moves the first Latin letter or digit among the candidates to the front
// when its distance is within 15 % of the leading candidate's.
bool TakeLetterCandidate(CharResult &result) {
    for (int k = 1; k < kCandidateCount && result.codes[k] != 0; ++k) {
        if (result.codes[k] == kRejectedCode || !IsLetterOrDigit(result.codes[k])) continue;
        if (static_cast<long>(result.distances[k]) * 100 > static_cast<long>(result.distances[0]) * 115)
            return false;
        std::swap(result.codes[0], result.codes[k]);
        std::swap(result.distances[0], result.distances[k]);
        return true;
    }
    return false;
}

struct Piece {
    PixelRect ink;
    CharResult result;
    CharChoice choice;
    bool letter = false;  // read as a letter, a digit or a word mark
};

// The best way to read `box` as two or more letters: the cuts whose pieces
// all read as letters (the first one a letter or digit) with the least mean
// distance. Empty when no such reading exists.
std::vector<Piece> ReadAsLetters(LineRecognition &rec, const CRawImage &binary, const PixelRect &box,
                                 long &meanDistance) {
    std::vector<int> points = CutCandidates(binary, box);
    if (points.empty()) return {};
    points.insert(points.begin(), box.left);
    points.push_back(box.right);
    const int m = static_cast<int>(points.size());
    // piece[a][b]: the stretch between points a and b, read once.
    std::vector<std::vector<Piece>> piece(m, std::vector<Piece>(m));
    for (int a = 0; a + 1 < m; ++a)
        for (int b = a + 1; b < m; ++b) {
            if (a == 0 && b == m - 1) continue;  // the whole box
            Piece &p = piece[a][b];
            p.ink = InkBoxWithin(binary, PixelRect{points[a], box.top, points[b], box.bottom});
            // A letter is at most about as wide as the line is tall.
            if (p.ink.Width() <= 0 || p.ink.Width() > box.Height()) continue;
            if (!RecognizeBoxWithSettings(rec, p.choice, HeightenBox(p.ink, binary.height), p.result))
                continue;
            // The reader sees no size: a sliver of a letter's stem reads as
            // a comma. Marks are low, or (@) as tall as the letters.
            const uint16_t c = p.result.codes[0];
            const bool markFits = a > 0 && IsWordMark(c) &&
                                  (c == '@' ? 2 * p.ink.Height() >= box.Height()
                                            : 2 * p.ink.Height() <= box.Height());
            p.letter = IsLetterOrDigit(c) || markFits || TakeLetterCandidate(p.result);
        }
    // sum[b][k]: least distance sum of k letters from the box's left to point b.
    std::vector<std::vector<long>> sum(m, std::vector<long>(kMaxPieces + 1, LONG_MAX));
    std::vector<std::vector<int>> from(m, std::vector<int>(kMaxPieces + 1, -1));
    sum[0][0] = 0;
    for (int b = 1; b < m; ++b)
        for (int a = 0; a < b; ++a) {
            if (!piece[a][b].letter) continue;
            for (int k = 1; k <= kMaxPieces; ++k) {
                if (sum[a][k - 1] == LONG_MAX) continue;
                const long s = sum[a][k - 1] + piece[a][b].result.distances[0];
                if (s < sum[b][k]) {
                    sum[b][k] = s;
                    from[b][k] = a;
                }
            }
        }
    // Thin pieces (strokes, slivers) match some prototype closely, so more
    // pieces pay a little each: mean distance x (1 + k / 20).
    int bestK = 0;
    auto weighed = [&](int k) { return static_cast<double>(sum[m - 1][k]) / k * (20 + k); };
    for (int k = 2; k <= kMaxPieces; ++k) {
        if (sum[m - 1][k] == LONG_MAX) continue;
        if (bestK == 0 || weighed(k) < weighed(bestK)) bestK = k;
    }
    if (bestK == 0) return {};
    meanDistance = sum[m - 1][bestK] / bestK;
    std::vector<Piece> letters;
    for (int b = m - 1, k = bestK; k > 0; --k) {
        const int a = from[b][k];
        letters.push_back(piece[a][b]);
        b = a;
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

// The nearest character on side `step` that is a letter, a digit or an
// ideograph (marks are looked past); 0 at the end of the line.
uint16_t NeighbourCode(const LineRecognition &rec, size_t i, int step) {
    for (long k = static_cast<long>(i) + step; k >= 0 && k < static_cast<long>(rec.chars.size()); k += step) {
        const uint16_t c = rec.chars[static_cast<size_t>(k)].candidates.codes[0];
        if (IsLetterOrDigit(c) || IsIdeograph(c)) return c;
    }
    return 0;
}

}  // namespace

int SplitTouchingLetters(LineRecognition &rec, std::vector<PixelRect> &inkBoxes) {
    const CRawImage &binary = rec.binaryLine;
    if (binary.IsEmpty() || binary.bitsPerPixel != 1) return 0;
    const size_t n = rec.chars.size();
    if (n < 2 || inkBoxes.size() != n) return 0;
    // The height of the line's tall letters and digits (capitals, ascenders).
    std::vector<int> heights;
    for (size_t i = 0; i < n; ++i)
        if (IsLetterOrDigit(rec.chars[i].candidates.codes[0]))
            heights.push_back(inkBoxes[i].Height());
    if (heights.size() < 3) return 0;
    std::sort(heights.begin(), heights.end());
    const int letterHeight = heights[heights.size() * 3 / 4];

    std::vector<CharReading> chars;
    std::vector<PixelRect> inks;
    int changed = 0;
    for (size_t i = 0; i < n; ++i) {
        const CharResult &whole = rec.chars[i].candidates;
        const PixelRect &ink = inkBoxes[i];
        const uint16_t left = NeighbourCode(rec, i, -1), right = NeighbourCode(rec, i, +1);
        // An ideograph among letters on both sides (or at the line's end),
        // no taller than the letters: a Chinese word beside a Latin one has
        // an ideograph on one side at least.
        const bool amongLetters = (IsLetterOrDigit(left) || left == 0) &&
                                  (IsLetterOrDigit(right) || right == 0) && (left != 0 || right != 0);
        const bool suspect = IsIdeograph(whole.codes[0]) && amongLetters &&
                             2 * ink.Height() <= 3 * letterHeight && 2 * ink.Width() >= ink.Height();
        long mean = 0;
        std::vector<Piece> letters;
        if (suspect) letters = ReadAsLetters(rec, binary, ink, mean);
        // The letters must match their prototypes clearly better than the
        // whole box matches its ideograph.
        if (!letters.empty() && 5 * mean < 4 * static_cast<long>(whole.distances[0])) {
            for (const Piece &p : letters) {
                chars.push_back(CharReading{HeightenBox(p.ink, binary.height), p.result, p.choice});
                inks.push_back(p.ink);
            }
            ++changed;
            continue;
        }
        chars.push_back(rec.chars[i]);
        inks.push_back(ink);
        // One letter read as a look-alike ideograph (T as 丁): a letter
        // among the next candidates nearly as close takes its place.
        if (suspect && TakeLetterCandidate(chars.back().candidates)) ++changed;
    }
    if (changed == 0) return 0;
    rec.chars.swap(chars);
    inkBoxes.swap(inks);
    return changed;
}
