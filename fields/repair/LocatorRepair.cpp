/*
 * Repairs the recognised text of an e-mail or website line in place, using the shapes and
 * positions of the character boxes. LocatorRepairer keeps a confidence, a doubtful flag and a
 * marked flag for each character, and Erase and ApplySplit keep these in step with the line. Run
 * trims labels before the locator and marks after it. When fewer than four fifths of the
 * characters came from the line reader, it then judges marks, builds a height model of short and
 * tall letters, merges and splits boxes, resolves doubtful marks, replaces characters that cannot
 * occur in a locator and settles look-alikes. It finally lowers capitals, and for e-mail turns
 * letters before "@qq" into digits.
 */
#include "fields/repair/LocatorRepair.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "fields/base/CharRoutines.h"
#include "fields/base/LineChars.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"
#include "recog/LineRecognizer.h"

namespace {

// Digits that stand out by height; 0 and 1 look like o and l.
bool IsTallDigit(uint16_t c) { return c >= u'2' && c <= u'9'; }
// These are the three look-alikes that NormaliseOne and OnesInsideWords decide among.
bool IsOneLike(uint16_t c) { return c == u'1' || c == u'I' || c == u'l'; }
bool IsDashLike(uint16_t c) { return c == u'-' || c == u'_'; }

// Tall letters as the repair tests them: the strict tall characters and 'b'.
bool IsTallLetterOrB(uint16_t c) { return c == u'b' || IsTallChar(c, true); }
// Short letters as the repair tests them: the short letters and 'a'.
bool IsShortOrA(uint16_t c, bool strict) { return c == u'a' || IsShortLetter(c, strict); }
bool IsUpperTall(uint16_t c, bool strict) { return IsUpper(c) && IsTallChar(c, strict); }

int Width(const PixelRect &b) { return b.right - b.left; }
int Height(const PixelRect &b) { return b.bottom - b.top; }
// 100 x width / height.
int Ratio(const PixelRect &b) { return 100 * Width(b) / std::max(Height(b), 1); }
// Returns the smallest rectangle holding both boxes; JudgeMarks and TryMerge use it to join two
// characters into one box.
PixelRect Union(const PixelRect &a, const PixelRect &b) {
    return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

// Capital letters that show a text is written with capitals on purpose
// (those whose small letters differ in shape, not only in size).
bool IsTellingCapital(uint16_t c) {
    // A capital from this set sets upperCase_ in BuildHeightModel, but only when no '.' follows
    // it.
    switch (c) {
        case u'A': case u'B': case u'D': case u'E': case u'F': case u'G': case u'H':
        case u'J': case u'L': case u'N': case u'P': case u'Q': case u'R': case u'T': case u'Y':
            return true;
        default:
            return false;
    }
}

// Whether the stroke in `box` carries a dot above it: in the binary line
// image, ink at the top, then at least one blank row, then the stem, the dot
// taking less than two fifths of the height. An 'i' read as 'l' or '1'
// shows itself so; the reader cannot, with the dot inside the box.
bool HasDotAbove(const LineRecognition &line, const PixelRect &box) {
    const CRawImage &img = line.binaryLine;
    // Only a 1-bit binary image can be read here; anything else counts as no dot.
    if (img.IsEmpty() || img.bitsPerPixel != 1) return false;
    const int l = std::max(box.left, 0), r = std::min(box.right, img.width);
    const int t = std::max(box.top, 0), b = std::min(box.bottom, img.height);
    // A box clipped to fewer than 8 rows is too short to tell a dot from the stem.
    if (r <= l || b - t < 8) return false;
    // Each row is marked as inked when any pixel in the box's columns is set. The inner loop stops
    // at the first set pixel.
    std::vector<bool> ink(static_cast<size_t>(b - t), false);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r && !ink[static_cast<size_t>(y - t)]; ++x) ink[static_cast<size_t>(y - t)] = img.GetBit(x, y);
    int y = 0;
    const int h = b - t;
    while (y < h && !ink[static_cast<size_t>(y)]) ++y;  // above the ink
    const int dotTop = y;
    while (y < h && ink[static_cast<size_t>(y)]) ++y;   // the dot
    const int dotBottom = y;
    while (y < h && !ink[static_cast<size_t>(y)]) ++y;  // the blank between
    const int stemTop = y;
    int stem = 0;
    while (y < h && ink[static_cast<size_t>(y)]) {
        ++y;
        ++stem;
    }
    const int inkHeight = y - dotTop;
    // For example, with h = 20, ink in rows 2-4, blank rows 5-6 and ink in rows 7-19: inkHeight is
    // 18, 5*3 = 15 < 36, and the stem of 13 rows is at least 6, so the stroke has a dot.
    return dotBottom > dotTop && stemTop > dotBottom && stem > 0 && inkHeight > 0 &&
           5 * (dotBottom - dotTop) < 2 * inkHeight && stem >= 2 * (dotBottom - dotTop);
}

// One reading of a box that may replace characters of the line.
struct Reading {
    PixelRect box;
    CharResult result;
    CharChoice choice;
    int confidence = 0;
    // The reading's first candidate, which TrySplit and TryMerge test against the line's rules.
    uint16_t Code() const { return result.codes[0]; }
};

class LocatorRepairer {
public:
    // The three side vectors are sized to the line's characters, with each confidence taken from
    // the first candidate.
    LocatorRepairer(LineRecognition &line, LocatorForm form) : line_(line), form_(form) {
        const int n = Count();
        confidence_.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) confidence_[static_cast<size_t>(i)] = ReadConfidence(CharResultAt(line_, i));
        doubtful_.assign(static_cast<size_t>(n), 0);
        marked_.assign(static_cast<size_t>(n), 0);
    }

    void Run() {
        // Lines of five characters or fewer are left as they are.
        if (Count() <= 5) return;
        // The averages and gaps measured here feed the two trims and JudgeMarks. BuildHeightModel
        // measures the gaps again once marks have gone.
        const auto size = AverageCharSize(line_);
        const auto gaps = CharGaps(line_);
        W_ = size.first;
        H_ = size.second;
        g_ = gaps.first;
        G_ = gaps.second;
        TrimStart();
        TrimEnd();
        // The repairs that judge marks and look-alikes by their boxes' shapes
        // were made for boxes that hold exactly one glyph's ink; the line
        // reader reads dots, dashes and i, l, 1 in the context of the whole
        // line and gets them right far more often than those repairs do.
        if (5 * LineReaderCharCount(line_) < 4 * Count()) {
            JudgeMarks();
            if (!BuildHeightModel()) return;
            MergeAndSplit();
            ResolveDoubtful();
            ReplaceForeignChars();
            NormaliseLookAlikes();
        }
        // Lowering adds 32 to the code, e.g. 'A' (65) becomes 'a' (97). It runs after every
        // repair, because the height checks tell capitals apart.
        for (int i = 0; i < Count(); ++i)
            if (IsUpper(Code(i))) SetCode(i, static_cast<uint16_t>(Code(i) + 32));
        if (form_ == LocatorForm::kEmail) RepairQqNumber();
    }

private:
    // Confidence of candidate 0, the candidate that Code reports.
    static int ReadConfidence(const CharResult &r) { return CandidateConfidence(r, 0); }

    int Count() const { return CharCount(line_); }
    uint16_t Code(int i) const { return FirstCode(line_, i); }
    PixelRect Box(int i) const { return CharBox(line_, i); }
    int W(int i) const { return Width(Box(i)); }
    int H(int i) const { return Height(Box(i)); }
    int R(int i) const { return Ratio(Box(i)); }
    // An index outside the line reads as 0, so neighbour lookups at either end need no bounds
    // check.
    int Conf(int i) const {
        return (i >= 0 && i < static_cast<int>(confidence_.size())) ? confidence_[static_cast<size_t>(i)] : 0;
    }
    // Gap between character i-1 and character i; 0 outside the line.
    int GapBefore(int i) const {
        if (i < 1 || i >= Count()) return 0;
        return Box(i).left - Box(i - 1).right;
    }
    int GapAfter(int i) const { return GapBefore(i + 1); }

    void SetCode(int i, uint16_t c) { SetFirstCode(line_, i, c); }
    void SetConf(int i, int c) {
        if (i >= 0 && i < static_cast<int>(confidence_.size())) confidence_[static_cast<size_t>(i)] = c;
    }
    // The range is clamped to the line. The characters and all three side vectors lose the same
    // positions, so index i keeps naming one character everywhere.
    void Erase(int first, int count) {
        const int n = Count();
        first = std::max(first, 0);
        const int last = std::min(n, first + std::max(count, 0));
        if (first >= last) return;
        EraseChars(line_, first, last - first);
        for (std::vector<int> *v : {&confidence_})
            v->erase(v->begin() + first, v->begin() + last);
        for (std::vector<uint8_t> *v : {&doubtful_, &marked_})
            v->erase(v->begin() + first, v->begin() + last);
    }
    // A confidence of 0 also makes BuildHeightModel skip the character and makes TryMerge try
    // merging it.
    void MarkDoubtful(int i) {
        if (i < 0 || i >= Count()) return;
        doubtful_[static_cast<size_t>(i)] = 1;
        marked_[static_cast<size_t>(i)] = 1;
        SetConf(i, 0);
    }
    // Marked characters are left out of the height model; their codes stay as they are.
    void Mark(int i) {
        if (i >= 0 && i < Count()) marked_[static_cast<size_t>(i)] = 1;
    }
    // Mean of the tops and bottoms of the existing neighbours of i.
    double NeighbourMiddle(int i) const {
        long sum = 0;
        int parts = 0;
        for (int k : {i - 1, i + 1})
            if (k >= 0 && k < Count()) {
                sum += Box(k).top + Box(k).bottom;
                parts += 2;
            }
        // With no neighbour on either side, this falls back to the character's own top.
        return parts ? static_cast<double>(sum) / parts : Box(i).top;
    }

    // Labels, bullets and marks in front of the locator.
    void TrimStart() {
        const int n = Count();
        // Trimming never starts on a line already shorter than the settings' minimum.
        if (n < 2 || n < line_.settings->minChars) return;
        const uint16_t c0 = Code(0);
        // A separator bar between label and locator: set off by the line's
        // widest gap, or a stroke standing far taller than the letters of
        // the line (read as a bar, a stroke or a mark, never as a letter
        // that reaches above and below the others, such as 'j').
        const bool bar = c0 == u'/' || c0 == u'l' || c0 == u'|';
        // For example, with g_ 4 and a first box 6 wide, the gap after the first character must be
        // the widest gap and at least 18.
        const bool apart = GapBefore(1) == G_ && G_ >= 3 * std::max(W(0), g_);
        const bool barLike = bar || KXString(KX_TEXT("I1\\[]()!.,:;'`")).find(static_cast<KXChar>(c0)) != KXString::npos;
        // 20*H > 27*H_ means taller than 1.35 times H_. The stroke must also be no wider than two
        // average widths and followed by a gap above g_.
        const bool towering = barLike && 20 * H(0) > 27 * H_ && W(0) <= 2 * W_ && GapBefore(1) > std::max(g_, 1);
        if ((bar && apart) || towering) {
            Erase(0, 1);
            return;
        }
        // A first mark no more than half the average height and width is dropped.
        if (2 * H(0) <= H_ && 2 * W(0) <= W_) {
            Erase(0, 1);
            return;
        }
        // Only the first five characters are looked at for a label's end.
        for (int i = 0; i <= std::min(4, n - 1); ++i) {
            // In a website the colon of "http:" is no label's end.
            const bool protocol = form_ == LocatorForm::kWebsite && Code(i + 1) == u'/';
            // n - i counts the colon too, so a colon is only cut when the rest still reaches the
            // minimum length.
            if (Code(i) == u':' && !protocol && n - i >= line_.settings->minChars) {
                Erase(0, i + 1);
                return;
            }
            if (i == 0) {
                // A narrow, short first character whose box lies inside the vertical span of the
                // next one is dropped.
                if (W(0) < W_ && 4 * H(0) <= 3 * H_ && Box(0).bottom < Box(1).bottom &&
                    Box(1).top < Box(0).top) {
                    Erase(0, 1);
                    return;
                }
            } else if (GapBefore(i) >= std::max({H_, 3 * g_, 2 * W_})) {
                Erase(0, i);
                return;
            }
        }
    }

    // Something printed after the locator, set off by a wide gap (or a
    // taller mark after "om" or "cn").
    void TrimEnd() {
        const int n = Count();
        // Only the last five gaps are looked at, from the front, so the first qualifying gap cuts
        // off everything after it.
        for (int j = std::max(1, n - 5); j < n; ++j) {
            const int gap = GapBefore(j);
            bool cut = gap >= 2 * H_;
            if (!cut && j >= 2 && gap >= 3 * g_) {
                const uint16_t a = Code(j - 2), b = Code(j - 1);
                const bool ending = (a == u'o' && b == u'm') || (a == u'c' && b == u'n');
                // The mark must be more than 1.5 times the height of the 'm' or 'n' before it,
                // e.g. more than 15 next to a height of 10.
                cut = ending && H(j) > 3 * H(j - 1) / 2;
            }
            if (cut) {
                Erase(j, n - j);
                return;
            }
        }
    }

    // Dots, dashes and specks judged by their size and height.
    void JudgeMarks() {
        // The count is read afresh on each pass because erasing shrinks the line; --i makes the
        // next pass look at the same index again.
        for (int i = 0; i < Count(); ++i) {
            const int n = Count();
            const uint16_t c = Code(i);
            const PixelRect b = Box(i);
            const int w = Width(b), h = Height(b), r = Ratio(b);
            const bool atEnd = i == 0 || i == n - 1;
            // A tiny mark at either end, or a box of at most one pixel anywhere, is removed.
            if ((atEnd && 2 * h <= H_ && 2 * w <= W_) || (w <= 1 && h <= 1)) {
                Erase(i, 1);
                --i;
                continue;
            }
            // A run of dashes or underscores becomes one character whose box covers them all.
            if (IsDashLike(c) && i > 0 && IsDashLike(Code(i - 1))) {
                SetCharBox(line_, i - 1, Union(Box(i - 1), b));
                Erase(i, 1);
                --i;
                continue;
            }
            if (c == u'.') {
                // A small dot inside the line whose top lies above its neighbours' middle is
                // doubtful; ResolveDoubtful settles it later.
                if (!atEnd && w <= std::max(W_ / 2.0, 1.1 * h) && h <= (H_ + 1) / 2) {
                    if (b.top < NeighbourMiddle(i) - 1) MarkDoubtful(i);
                } else if (3 * h <= H_ && r > 150) {
                    SetCode(i, u'-');
                    Mark(i);
                } else if (3 * w >= 2 * W_ || 2 * h > H_ + 1) {
                    // A tall, thin "dot" becomes 'l' with at least 82 confidence. h / w is integer
                    // division, e.g. 10 / 3 = 3 passes.
                    if (2 * w < W_ && 10 * h >= 8 * H_ && w > 0 && h / w >= 3) {
                        SetCode(i, u'l');
                        SetConf(i, std::max(Conf(i), 82));
                        Mark(i);
                    } else {
                        MarkDoubtful(i);
                    }
                }
                continue;
            }
            // A narrow mark no taller than half H_ becomes a dash, a doubtful mark or a dot,
            // depending on its shape and on where it sits.
            if (w <= W_ / 3 + 2 && 2 * h <= H_) {
                if (3 * h <= H_ && r > 150) {
                    SetCode(i, u'-');
                    Mark(i);
                } else if (atEnd || b.top < NeighbourMiddle(i)) {
                    MarkDoubtful(i);
                } else {
                    SetCode(i, u'.');
                    SetConf(i, std::max(Conf(i), 80));
                    Mark(i);
                }
                continue;
            }
            // A flat box anywhere becomes '-'. A dash-like character at least half H_ tall is left
            // doubtful.
            if (3 * h <= H_ && r > 150) {
                if (c != u'-') SetCode(i, u'-');
                Mark(i);
            } else if (IsDashLike(c) && 2 * h >= H_) {
                MarkDoubtful(i);
            }
        }
    }

    // The line's letter heights: x-height letters, ascender letters, digits.
    bool BuildHeightModel() {
        const int n = Count();
        int used = 0;
        long sumW = 0, sumH = 0;
        long digitSum = 0, shortSum = 0, tallSum = 0;
        int digits = 0;
        bool firstAt = true;
        upperCase_ = false;
        for (int i = 0; i < n; ++i) {
            const uint16_t c = Code(i);
            // Capitals are noted before the skips below, so marked and low-confidence characters
            // can set upperCase_ too.
            if (IsTellingCapital(c) && (i == n - 1 || Code(i + 1) != u'.')) upperCase_ = true;
            // The model leaves out marked characters, zero-confidence characters other than
            // dashes, and the first '@'.
            if (marked_[static_cast<size_t>(i)]) continue;
            if (Conf(i) == 0 && !IsDashLike(c)) continue;
            if (c == u'@' && firstAt) {
                firstAt = false;
                continue;
            }
            ++used;
            sumW += W(i);
            sumH += H(i);
            // Tall digits count toward the width and height averages and the digit height, but are
            // never classed as letters.
            if (IsTallDigit(c)) {
                digitSum += H(i);
                ++digits;
                continue;
            }
            // Letters must have confidence 81 or more. A short letter must be no wider than nine
            // tenths of its height, and a tall letter narrower than that.
            if (Conf(i) < 81) continue;
            if (IsShortOrA(c, true) && 10 * W(i) <= 9 * H(i)) {
                shortSum += H(i);
                ++shortCount_;
            } else if (IsTallLetterOrB(c) && 10 * W(i) < 9 * H(i)) {
                tallSum += H(i);
                ++tallCount_;
            }
        }
        // With no usable character, false stops Run before any repair that needs the model.
        if (used == 0) return false;
        avgW_ = static_cast<int>(sumW / used);
        avgH_ = static_cast<int>(sumH / used);
        const int digitH = digits ? static_cast<int>(digitSum / digits) : 0;
        // Without confident tall letters, tallH_ falls back to the digit height; if that is also
        // 0, it is set from shortH_ further on.
        tallH_ = tallCount_ ? static_cast<int>(tallSum / tallCount_) : digitH;
        // shortCount_ and tallCount_ are members starting at zero; the model is built once per
        // repairer.
        if (shortCount_ == 0) {
            maxW_ = static_cast<int>(1.5 * avgH_);
            shortH_ = (tallCount_ == 0 && digits == 0) ? avgH_
                                                       : static_cast<int>(std::min<double>(avgH_, 0.8 * tallH_));
        } else {
            shortH_ = static_cast<int>(shortSum / shortCount_);
            // When tall letters outnumber short ones, shortH_ is kept at or below 0.9 times
            // tallH_.
            if (shortCount_ < tallCount_) shortH_ = static_cast<int>(std::min<double>(shortH_, 0.9 * tallH_));
            maxW_ = static_cast<int>(1.52 * shortH_ + 0.5);
        }
        if (tallH_ == 0) tallH_ = static_cast<int>(1.2 * shortH_);
        // shortMax_ is the tallest a short letter may be, and tallMin_ the shortest a tall one may
        // be.
        shortMax_ = static_cast<int>(std::min<double>(1.1 * shortH_, avgH_ + 1));
        // For example, with shortH_ 10, tallH_ 14 and avgH_ 12: tallMin_ = max(min(13, max(13,
        // 12.6)), 11) = 13 and shortMax_ = min(11, 13) = 11.
        tallMin_ = static_cast<int>(std::max<double>(
            std::min<double>(tallH_ - 1, std::max(1.3 * shortH_, 0.9 * tallH_)), avgH_ - 1));
        const int floor = static_cast<int>(1.15 * shortMax_ + 0.5);
        // Continuing that example, floor = int(1.15*11 + 0.5) = 13, so nothing changes. When
        // tallMin_ falls below the floor, the threshold backed by fewer samples is moved.
        if (tallMin_ < floor) {
            if (tallCount_ < shortCount_) tallMin_ = floor;
            else if (shortCount_ < tallCount_ || shortCount_ < digits)
                shortMax_ = static_cast<int>(0.85 * tallMin_ + 0.5);
        }
        // The gaps are measured again because JudgeMarks may have erased or merged characters.
        const auto gaps = CharGaps(line_);
        g_ = gaps.first;
        G_ = gaps.second;
        return true;
    }

    bool HeightAgrees(uint16_t c, const PixelRect &b) const {
        // When the two thresholds lie within 2 pixels of each other, or the box is very thin
        // (ratio under 20), height says nothing.
        if (tallMin_ - shortMax_ <= 2 || Ratio(b) < 20) return true;
        if (IsTallLetterOrB(c) && Height(b) <= shortMax_) return false;
        if (IsShortOrA(c, true) && Height(b) >= tallMin_) return false;
        return true;
    }
    bool HeightAgrees(int i) const { return HeightAgrees(Code(i), Box(i)); }

    // A protected character is neither merged nor split. The tests cover a well-spaced, confident
    // character inside the line; a spaced, narrower-than-tall character at either end; or a
    // confident character no wider than tall.
    bool IsProtected(int i) const {
        const int n = Count();
        const uint16_t c = Code(i);
        const int r = R(i), conf = Conf(i);
        if (i > 0 && i < n - 1 && g_ > 7 && GapBefore(i) >= std::min(g_, 8) &&
            GapAfter(i) >= std::min(g_, 8) && r >= 31 && r <= 119 && conf > 79)
            return true;
        if (n > 1 && i == 0 && GapAfter(0) > 5 && g_ > 9 && r < 100) return true;
        if (n > 1 && i == n - 1 && GapBefore(i) > 5 && g_ > 9 && r < 100) return true;
        if (c != u'@' && conf > 89 && r <= 100) return true;
        if (c == u'f' && r < 55 && i + 1 < n && Box(i).right > Box(i + 1).left) return true;
        return false;
    }

    // Reads a box with the line's settings; on success the confidence comes from the first
    // candidate.
    bool Read(const PixelRect &box, Reading &out) {
        out.box = box;
        if (!RecognizeBoxWithSettings(line_, out.choice, box, out.result)) return false;
        out.confidence = ReadConfidence(out.result);
        return true;
    }

    // Whether characters i and i+1 are worth reading as one, and the merged
    // reading when it is accepted.
    bool TryMerge(int i, Reading &merged) {
        if (i + 1 >= Count()) return false;
        const uint16_t c = Code(i), next = Code(i + 1);
        if (IsDashLike(next)) return false;
        const PixelRect joined = Union(Box(i), Box(i + 1));
        const int jr = Ratio(joined);
        // The joined box must fit the settings' width, height and aspect limits.
        if (Width(joined) > line_.settings->maxCharWidth ||
            Height(joined) > line_.settings->maxCharHeight || jr > line_.settings->maxAspect)
            return false;
        // A '.' only merges into an '@' before it.
        if (next == u'.' && c != u'@') return false;
        const bool hasAt = c == u'@' || next == u'@';
        if (hasAt && jr > 105) return false;
        int c0 = Conf(i), c1 = Conf(i + 1);
        const int gap = GapBefore(i + 1);
        bool worth = false;
        // A first character whose height disagrees is worth a merge, and its confidence is lowered
        // by 10 so the merge is easier to accept; a short 'q' keeps its confidence.
        if (!HeightAgrees(i)) {
            if (c != u'q' || H(i) > shortMax_) c0 -= 10;
            worth = true;
        } else if (gap < std::max(5, std::min(static_cast<int>(0.8 * G_), g_)) || c == u'@') {
            const bool brackets = c == u'(' && next == u')';
            bool thin = 2 * W(i) < H(i) && 2 * W(i + 1) < H(i + 1) && gap <= 2 &&
                        H(i + 1) <= shortMax_ && (H(i) <= shortMax_ || H(i) >= tallMin_) &&
                        c != u'/' && c != u':' && c != u';';
            if (brackets || (c == u'C' && next == u')')) thin = true;
            if (brackets) c0 /= 2;
            const bool lowOne = (IsOneLike(c) && H(i) <= shortMax_) || (IsOneLike(next) && H(i + 1) <= shortMax_);
            const int atRatio = c == u'@' ? R(i) : R(i + 1);
            if (jr <= 75 || c0 == 0 || c1 == 0) worth = true;
            else if (jr <= 89 && next != u'-' && thin) worth = true;
            else if (jr < 120 && lowOne) worth = true;
            else if (!HeightAgrees(i + 1)) worth = true;
            else if (gap <= 2 && ((IsOneLike(c) && next == u'n') || (c == u'n' && IsOneLike(next)))) worth = true;
            else if (Box(i).right > Box(i + 1).left) worth = true;
            else if (hasAt && (jr <= 101 || (jr <= 105 && atRatio <= 79))) worth = true;
            // The halves of a 'w' whose middle strokes did not join: two
            // v's side by side with no space between them.
            else if (gap <= 2 && (c | 0x20) == u'v' && (next | 0x20) == u'v') worth = true;
        }
        if (!worth || !Read(joined, merged)) return false;
        const int e = merged.confidence;
        // The merged reading must beat the mean of the two. For example, with confidences 70 and
        // 60, e must exceed 65.
        if (e <= 0 || c0 + c1 >= 2 * e) return false;
        const uint16_t m = merged.Code();
        const int h = Height(joined);
        if ((c0 <= 0 && e < c1) || (c1 <= 0 && e < c0)) return false;
        if (m == u'.') return false;
        if (hasAt && m != u'@') return false;
        if (!HeightAgrees(m, joined)) return false;
        // A tall capital is only accepted as a merge at the start of the line or on a line written
        // in capitals.
        if (i != 0 && IsUpperTall(m, true) && !upperCase_) return false;
        if (IsTallLetterOrB(m) && h <= shortMax_) return false;
        if (IsShortLetter(m, true) && h >= tallMin_) return false;
        if (IsShortOrA(m, false) && h >= tallMin_ && jr <= 59 && !upperCase_) return false;
        if (IsLower(m) && IsTallLetterOrB(m) && jr >= 101) return false;
        if ((m == u'M' || m == u'W' || m == u'm' || m == u'w') && jr < 70) return false;
        // At a gap of 3 or more, some pairs are kept apart from readings they often merge into.
        if (gap >= 3) {
            if (c == u'l' && next == u'c' && m == u'k') return false;
            if (c == u'i' && next == u'i' && m == u'h' && jr < 30) return false;
            if (c == u'c' && m == u'd') return false;
        }
        return true;
    }

    // Whether character i is worth cutting in two; `confidence` is what the
    // pieces must beat.
    bool SplitWorthTrying(int i, int &confidence) const {
        const uint16_t c = Code(i);
        const int r = R(i), conf = Conf(i), w = W(i), h = H(i);
        confidence = conf;
        // A height that disagrees always makes a split worth trying, with the pieces' target
        // lowered by 10.
        if (!HeightAgrees(i)) {
            confidence = conf - 10;
            return true;
        }
        if (c == u'@' && r < 95) return false;
        if (IsUpperTall(c, true) && !upperCase_) {
            // An 'R' two places after an 's' is left whole: its cut would be
            // judged against the two letters before it, whose readings must
            // stay as they are, and a whole 'R' is lowered to 'r' anyway.
            if (c == u'R' && i >= 3 && Code(i - 2) == u's') return false;
            if (c != u'K') confidence -= 10;
            return true;
        }
        // A confident character other than '@' is not split.
        if (c != u'@' && conf >= 88) return false;
        if (conf == 0 && r >= 31) return true;
        // A box wider than maxW_ is tried. The target is lowered by 10 unless the character is
        // naturally wide.
        if (w > maxW_) {
            if (c != u'@' && c != u'M' && c != u'W' && c != u'm' && c != u'w') confidence -= 10;
            return true;
        }
        if (IsShortOrA(c, false) && h >= tallMin_ && r >= 41 && !upperCase_) return true;
        if (IsUpperTall(c, false) && h <= shortMax_ && r > 40 && upperCase_)
            return !(c == u'O' && r < 86);
        if (w <= avgW_ && r < 46) return false;
        if (conf > 84 && r <= 60 && w <= std::min<double>(maxW_, 1.1 * shortH_)) return false;
        if (IsUpperTall(c, false) && r >= 65 && r <= 80 && 10 * h >= 12 * shortH_) {
            if (c == u'R' && i >= 3 && Code(i - 2) == u's') return false;  // as above
            // A capital sitting more than 3 pixels lower than a letter or digit beside it is
            // tried.
            for (int k : {i - 1, i + 1})
                if (IsLetterOrDigit(Code(k)) && Box(k).bottom < Box(i).bottom - 3) return true;
        }
        if (GapBefore(i) >= 4 && GapAfter(i) >= 4 && g_ >= 6 && r < 65 && conf > 79 && Code(i + 1) != u'.')
            return false;
        if (IsUpperTall(c, false) && h <= shortMax_ && (c == u'O' ? r >= 86 : r > 34)) return true;
        if (IsLower(c) && IsShortOrA(c, false) && h >= tallMin_) {
            if (i > 0) return !(c == u'o' && IsDigit(Code(i - 1)));
            // At the start, a tall short-letter is tried only when very wide, or when narrow and
            // followed by 'w'.
            return r > 109 || (Code(1) == u'w' && r < 70);
        }
        return false;
    }

    bool TextHasTallDigit() const {
        for (int i = 0; i < Count(); ++i)
            if (IsTallDigit(Code(i))) return true;
        return false;
    }

    // Cuts character i at its thinnest column between 2/7 and 5/7 of its
    // width and reads both pieces; true when they are accepted.
    bool TrySplit(int i, Reading &left, Reading &right) {
        int confidence = 0;
        if (!SplitWorthTrying(i, confidence)) return false;
        const PixelRect box = Box(i);
        const int w = Width(box);
        if (w < 2) return false;
        const int cut = ThinnestColumnCut(line_, box);
        const int minWidth = std::max(line_.settings->minCharWidth, 1);
        const PixelRect a{box.left, box.top, cut, box.bottom}, b{cut, box.top, box.right, box.bottom};
        if (Width(a) < minWidth || Width(b) < minWidth) return false;
        if (!Read(a, left) || !Read(b, right)) return false;
        for (Reading *p : {&left, &right})
            if (p->Code() > 254) p->confidence = 0;
        if (left.confidence == 0 || right.confidence == 0) return false;
        // The pieces must beat the target on average. For example, with a target of 70 they must
        // sum to more than 140.
        if (left.confidence + right.confidence <= 2 * confidence) return false;

        const uint16_t c = Code(i), p0 = left.Code(), p1 = right.Code();
        if (p0 == u'.' || p1 == u'.') return false;
        if (c == u'@' && !((p0 == u'@' && Ratio(a) > 79) || (p1 == u'@' && Ratio(b) > 79))) return false;
        // A character that had confidence must split into two locator characters of plausible
        // heights, and a 'w' may not split into a 'v'.
        if (Conf(i) != 0) {
            const bool sound = IsLocatorChar(p0, form_) && IsLocatorChar(p1, form_) &&
                               (2 * Height(a) > tallH_ || IsDashLike(p0)) &&
                               (2 * Height(b) > shortH_ || p1 == u'-' || left.result.codes[1] == u'_') &&
                               !(c == u'w' && (p0 == u'v' || p1 == u'v'));
            if (!sound) return false;
        }
        // On a line without tall digits, a piece read as '2' or '5' becomes 'z' or 's', and any
        // other tall digit rejects the split.
        if (!TextHasTallDigit()) {
            for (Reading *p : {&left, &right}) {
                if (p->Code() == u'2') p->result.codes[0] = u'z';
                else if (p->Code() == u'5') p->result.codes[0] = u's';
            }
            if (IsTallDigit(left.Code()) || IsTallDigit(right.Code())) return false;
        }
        const uint16_t q0 = left.Code(), q1 = right.Code();
        const int h = Height(box);
        const int looseShort = std::max(shortMax_ + 2, tallMin_ - 2);
        // A box below tall height may not produce a tall piece when it is short, or only loosely
        // short for a short letter other than 'm'.
        if (h < tallMin_) {
            const bool low = h <= shortMax_ || (IsShortOrA(c, false) && c != u'm' && h <= looseShort);
            const auto tallPiece = [](uint16_t p) {
                return IsTallLetterOrB(p) || p == u'1' || p == u'I' || p == u'i' || p == u'l';
            };
            if (low && (tallPiece(q0) || tallPiece(q1))) return false;
        }
        const bool twoShort = IsShortOrA(q0, false) && IsShortOrA(q1, false);
        // A tall box does not split into two short letters. At tallMin_ or above, a narrow box on
        // a lower-case line may not produce capitals either.
        if (IsTallLetterOrB(c) && h >= std::min(tallMin_, looseShort) && twoShort) return false;
        if (h >= tallMin_) {
            if (twoShort) return false;
            if (Ratio(box) <= 59 && !upperCase_ && (IsUpperTall(q0, false) || IsUpperTall(q1, false)))
                return false;
        }
        return true;
    }

    // The merged reading replaces character i before i+1 is erased, so the side vectors stay
    // aligned.
    void ApplyMerge(int i, const Reading &merged) {
        SetChar(line_, i, merged.box, merged.result, merged.choice);
        SetConf(i, merged.confidence);
        doubtful_[static_cast<size_t>(i)] = 0;
        Erase(i + 1, 1);
    }

    // The right piece is inserted at i+1 in the line and in all three side vectors at once.
    void ApplySplit(int i, const Reading &left, const Reading &right) {
        SetChar(line_, i, left.box, left.result, left.choice);
        SetConf(i, left.confidence);
        doubtful_[static_cast<size_t>(i)] = 0;
        InsertChar(line_, i + 1, right.box, right.result, right.choice);
        confidence_.insert(confidence_.begin() + i + 1, right.confidence);
        doubtful_.insert(doubtful_.begin() + i + 1, 0);
        marked_.insert(marked_.begin() + i + 1, 0);
    }

    void MergeAndSplit() {
        bool mayCut = true;
        for (int i = 0; i < Count();) {
            const uint16_t c = Code(i);
            // Dashes, dots, underscores and protected characters are passed over.
            if (c == u'-' || c == u'.' || c == u'_' || IsProtected(i)) {
                ++i;
                mayCut = true;
                continue;
            }
            Reading merged, left, right;
            const bool merge = TryMerge(i, merged);
            const bool split = mayCut && TrySplit(i, left, right);
            // A merge wins ties. For example, a merge at 80 against pieces at 75 and 85 (160 >=
            // 160) is applied.
            if (merge && (!split || 2 * merged.confidence >= left.confidence + right.confidence)) {
                ApplyMerge(i, merged);
                // The merged character is tried again for merging only; splitting it straight back
                // is not allowed on that pass.
                mayCut = false;  // look at the merged character again
                continue;
            }
            if (split) {
                ApplySplit(i, left, right);
                // Both pieces are skipped, so neither is tried again.
                i += 2;
            } else {
                ++i;
            }
            mayCut = true;
        }
    }

    // Doubtful marks: a letter or digit among the other candidates of a box
    // of fair size is taken; anything else goes.
    void ResolveDoubtful() {
        for (int i = 0; i < Count(); ++i) {
            if (!doubtful_[static_cast<size_t>(i)]) continue;
            const CharResult r = CharResultAt(line_, i);
            bool took = false;
            // Only a box of at least a quarter of the average area may take a letter or digit from
            // candidates 1 to 4; any other doubtful mark is erased.
            if (4L * W(i) * H(i) >= static_cast<long>(avgW_) * avgH_)
                for (int k = 1; k <= 4 && k < kCandidateCount && !took; ++k)
                    if (IsLetterOrDigit(r.codes[k])) {
                        SetCode(i, r.codes[k]);
                        took = true;
                    }
            if (!took) {
                Erase(i, 1);
                --i;
                continue;
            }
            doubtful_[static_cast<size_t>(i)] = 0;
            const int n = Count();
            // A taken character is still erased when it is a tiny speck at either end, or when its
            // neighbours stand less than half an average width apart.
            const bool speck = W(i) <= std::min(avgW_ / 4, 8) && H(i) <= std::min(avgH_ / 4, 8) &&
                               (i == 0 || i == n - 1);
            const bool squeezed = i > 0 && i + 1 < n && 2 * (Box(i + 1).left - Box(i - 1).right) < avgW_;
            if (speck || squeezed) {
                Erase(i, 1);
                --i;
            }
        }
    }

    void ReplaceForeignChars() {
        for (int i = 0; i < Count(); ++i) {
            // Locator characters, '@', and ':' on a website are kept as they are.
            if (IsLocatorChar(Code(i), form_) || Code(i) == u'@' ||
                (form_ == LocatorForm::kWebsite && Code(i) == u':'))
                continue;
            const CharResult r = CharResultAt(line_, i);
            // The first of candidates 1 to 5 that may stand in a locator (or '@' in an e-mail)
            // replaces the character; zero codes are skipped. With none, the character stays.
            for (int k = 1; k <= 5 && k < kCandidateCount; ++k) {
                const uint16_t alt = r.codes[k];
                if (alt != 0 && (IsLocatorChar(alt, form_) || (form_ == LocatorForm::kEmail && alt == u'@'))) {
                    SetCode(i, alt);
                    break;
                }
            }
        }
    }

    bool SameHeight(int a, int b) const { return std::abs(H(a) - H(b)) <= 2; }

    // '-' against '_' by where the stroke sits beside a letter.
    void NormaliseDash(int i) {
        const PixelRect b = Box(i);
        // A neighbour marks the stroke as '_' when its middle lies above the stroke's top, and its
        // bottom lies less than a quarter of its height below the stroke's bottom.
        const auto low = [&](int k) {
            const PixelRect o = Box(k);
            const int middle = (o.top + o.bottom) / 2;
            return middle < b.top && 4 * (o.bottom - b.bottom) < Height(o);
        };
        bool underscore = false;
        if (IsLetterOrDigit(Code(i - 1))) underscore = low(i - 1);
        if (!underscore && i + 1 < Count() && Code(i + 1) != u'.' && IsLetterOrDigit(Code(i + 1)))
            underscore = low(i + 1);
        SetCode(i, underscore ? u'_' : u'-');
    }

    void NormaliseZero(int i) {
        const int h = H(i);
        long sum = 0;
        int digits = 0;
        if (IsDigit(Code(i - 1))) {
            sum += H(i - 1);
            ++digits;
        }
        if (IsTallDigit(Code(i + 1))) {
            sum += H(i + 1);
            ++digits;
        }
        // d is the mean height of the digit neighbours: any digit before, only a tall digit after.
        const double d = digits ? static_cast<double>(sum) / digits : 0;
        // For example, with shortMax_ 10 and tallMin_ 14, the limit is max(10, min(11, 11.9)) =
        // 11, so a height of 11 gives 'o'.
        const double shortLimit = std::max<double>(shortMax_, std::min(1.1 * shortMax_, 0.85 * tallMin_));
        if (h <= shortLimit || (digits && h <= 0.85 * d)) SetCode(i, u'o');
        else if (i > 0 && IsUpper(Code(i - 1)) && H(i - 1) >= tallMin_) SetCode(i, u'O');
        else if (h >= tallMin_ || digits) SetCode(i, u'0');
        else if (!TextHasTallDigit()) SetCode(i, u'o');
    }

    // One, capital I and small l; true when the character was deferred to
    // the repeated pass.
    bool NormaliseOne(int i, bool repeated) {
        const int n = Count();
        const uint16_t prev = Code(i - 1), next = Code(i + 1);
        // k counts the tall digits beside i, from 0 to 2.
        const int k = (i > 0 && IsTallDigit(prev)) + (i + 1 < n && IsTallDigit(next));
        const bool afterAi = i >= 2 && Code(i - 2) == u'a' && prev == u'i';
        if (k == 2) return SetCode(i, u'1'), false;
        if (k == 1) {
            // With one tall digit beside it, the character is '1', unless it follows "ai" or is
            // the second character after a lower-case letter.
            SetCode(i, afterAi || (i == 1 && IsLower(prev)) ? u'l' : u'1');
            return false;
        }
        const bool tallCapitalBeside = (i > 0 && IsUpperTall(prev, true)) || (i + 1 < n && IsUpperTall(next, true));
        if (tallCapitalBeside && R(i) < 30) return SetCode(i, u'I'), false;
        // A short one-like character after the start is an 'i'.
        if (i > 0 && H(i) <= shortMax_) return SetCode(i, u'i'), false;
        // Followed by 's', 't' and then a dash, dot or underscore, it is '1'.
        if (i + 3 < n && next == u's' && Code(i + 2) == u't' &&
            (Code(i + 3) == u'-' || Code(i + 3) == u'.' || Code(i + 3) == u'_'))
            return SetCode(i, u'1'), false;
        if (i > 0 && (prev == u'0' || prev == u'1') && SameHeight(i - 1, i)) return SetCode(i, u'1'), false;
        // Only the repeated pass looks at the next character, after the first pass has settled it.
        if (repeated && i + 1 < n) {
            if ((next == u'0' || next == u'1') && SameHeight(i, i + 1)) return SetCode(i, u'1'), false;
            if (IsLetter(next)) return SetCode(i, u'l'), false;
        }
        if (afterAi) return SetCode(i, u'l'), false;
        if (i == 1 && IsLetter(prev)) return SetCode(i, u'l'), false;
        // An 'I' that nothing else decided becomes 'l'. It is deferred on the first pass, and the
        // repeated pass sees it already as 'l'.
        if (Code(i) == u'I') {
            SetCode(i, u'l');
            return !repeated;
        }
        return false;
    }

    void NormaliseSmallT(int i) {
        const int n = Count();
        const uint16_t prev = Code(i - 1), next = Code(i + 1);
        // A thin 't' (ratio under 25) is settled much like a one: digits give '1', tall capitals
        // 'I', short height 'i', and a very thin box 'l'.
        if ((i > 0 && IsTallDigit(prev)) || (i + 1 < n && IsTallDigit(next))) SetCode(i, u'1');
        else if ((i > 0 && IsUpperTall(prev, true)) || (i + 1 < n && IsUpperTall(next, true))) SetCode(i, u'I');
        else if (i > 0 && H(i) <= shortMax_) SetCode(i, u'i');
        else if (i + 2 < n && next == u's' && Code(i + 2) == u't') SetCode(i, u'1');
        else if (i > 0 && prev == u'0' && SameHeight(i - 1, i)) SetCode(i, u'1');
        else if (R(i) <= 15) SetCode(i, u'l');
    }

    // Whether character i reaches more than a pixel below the lower bottom
    // of its neighbours (dots and dashes aside): an 'i' that does is a 'j'.
    bool Descends(int i) const {
        int lowest = INT_MIN;
        for (int k : {i - 1, i + 1})
            if (k >= 0 && k < Count() && Code(k) != u'-' && Code(k) != u'.' && Code(k) != u'_')
                lowest = std::max(lowest, Box(k).bottom);
        // Without any neighbour other than a mark, nothing descends.
        return lowest != INT_MIN && Box(i).bottom > lowest + 1;
    }

    void NormaliseLookAlikes() {
        std::vector<int> deferred;
        for (int i = 0; i < Count(); ++i) {
            const uint16_t c = Code(i);
            if (IsDashLike(c)) {
                // A dash is normalised only after a letter or digit, so NormaliseDash may read
                // Code(i - 1).
                if (i > 0 && IsLetterOrDigit(Code(i - 1))) NormaliseDash(i);
            } else if (c == u'0' || c == u'O' || c == u'o') {
                NormaliseZero(i);
            } else if (IsOneLike(c) && HasDotAbove(line_, Box(i))) {
                SetCode(i, Descends(i) ? u'j' : u'i');
            } else if (IsOneLike(c)) {
                if (NormaliseOne(i, false)) deferred.push_back(i);
            } else if ((c == u'Q' || c == u'q') && H(i) < static_cast<int>(1.1 * shortH_)) {
                SetCode(i, u'a');
            } else if (c == u'f' || c == u'r') {
                // An 'f' or 'r' is settled by height alone. Between the two thresholds it keeps
                // its code.
                if (H(i) >= tallMin_) SetCode(i, u'f');
                else if (H(i) <= shortMax_) SetCode(i, u'r');
            } else if (c == u'i') {
                if (Descends(i)) SetCode(i, u'j');
            } else if (c == u't' && R(i) < 25) {
                NormaliseSmallT(i);
            }
        }
        // The deferred characters are judged again once the whole line has been settled; this pass
        // only changes codes, so the indexes still hold.
        for (int i : deferred)
            if (i < Count()) NormaliseOne(i, true);
        OnesInsideWords();
    }

    // A run of ones standing between two letters, with no digit beside it,
    // is a run of l's ("ke11y", "chen1ing"): digits come in runs of digits.
    void OnesInsideWords() {
        const int n = Count();
        for (int i = 1; i < n; ++i) {
            if (!IsOneLike(Code(i)) || !IsLetter(Code(i - 1)) || IsOneLike(Code(i - 1))) continue;
            // For example, in "ke11y" the run starts at 2 and ends at 4. 'y' is a letter, so both
            // ones become 'l'.
            int end = i;
            while (end < n && IsOneLike(Code(end))) ++end;
            if (end < n && IsLetter(Code(end)) && !IsOneLike(Code(end)))
                for (int k = i; k < end; ++k) SetCode(k, u'l');
            // The loop skips past the run, so its ones are not looked at again.
            i = end;
        }
    }

    // A QQ number before "@qq": its letters are digits read as letters.
    void RepairQqNumber() {
        const int n = Count();
        for (int at = 0; at < n; ++at) {
            // Only the first "@qq" is handled; the loop returns from inside either way.
            if (Code(at) != u'@' || at + 2 >= n || Code(at + 1) != u'q' || Code(at + 2) != u'q') continue;
            // The number must be 6 to 11 characters long, counted from the start of the line.
            if (at < 6 || at > 11) return;
            int digits = 0;
            for (int k = 0; k < at; ++k) digits += IsDigit(Code(k));
            // At least four fifths must already be digits. For example, with at = 9, eight digits
            // pass (40 >= 36) and seven do not (35 < 36).
            if (5 * digits < 4 * at) return;
            for (int k = 0; k < at; ++k) {
                switch (Code(k)) {
                    case u'o': SetCode(k, u'0'); break;
                    case u's': SetCode(k, u'5'); break;
                    case u'l': SetCode(k, u'1'); break;
                    case u'z': SetCode(k, u'2'); break;
                    default: break;
                }
            }
            return;
        }
    }

    LineRecognition &line_;
    LocatorForm form_;
    // These run in step with the line's characters: index i of each describes character i.
    std::vector<int> confidence_;
    std::vector<uint8_t> doubtful_, marked_;
    // Measures of the whole line, taken in Run; BuildHeightModel measures g_ and G_ again.
    int W_ = 0, H_ = 0, g_ = 0, G_ = 0;
    // The height model set by BuildHeightModel and used by the merge, split and look-alike steps.
    int avgW_ = 0, avgH_ = 0, shortH_ = 0, tallH_ = 0, shortMax_ = 0, tallMin_ = 0, maxW_ = 0;
    int shortCount_ = 0, tallCount_ = 0;
    bool upperCase_ = false;
};

}  // namespace

// The strict form leaves out characters whose height varies with the face, such as 'i', 'l', '1'
// and the capitals that match their small letters.
bool IsTallChar(uint16_t c, bool strict) {
    switch (c) {
        case u'/': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8':
        case u'9': case u'A': case u'B': case u'D': case u'E': case u'F': case u'G': case u'H':
        case u'J': case u'K': case u'L': case u'M': case u'N': case u'P': case u'Q': case u'R':
        case u'T': case u'Y': case u'd': case u'f': case u'g': case u'h': case u'j': case u'k':
        case u'p': case u'q': case u'y':
            return true;
        case u'1': case u'C': case u'I': case u'O': case u'S': case u'U': case u'V': case u'W':
        case u'X': case u'Z': case u'i': case u'l':
            return !strict;
        default:
            return false;
    }
}

// The strict form keeps only e, m, n and r.
bool IsShortLetter(uint16_t c, bool strict) {
    switch (c) {
        case u'e': case u'm': case u'n': case u'r':
            return true;
        case u'c': case u'o': case u's': case u'u': case u'v': case u'w': case u'x': case u'z':
            return !strict;
        default:
            return false;
    }
}

// Letters, digits, '-', '.' and '_' are always allowed. '@' is allowed only in an e-mail, and '/'
// only in the other forms.
bool IsLocatorChar(uint16_t c, LocatorForm form) {
    if (IsLetterOrDigit(c) || c == u'-' || c == u'.' || c == u'_') return true;
    return form == LocatorForm::kEmail ? c == u'@' : c == u'/';
}

// Builds a repairer for the line and runs it once; the line is changed in place.
void RepairLocatorText(LineRecognition &line, LocatorForm form) {
    LocatorRepairer(line, form).Run();
}
