/*
 * Repairs single characters in a recognised line: it applies table-driven substitutions, turns a
 * result into a digit, sets Latin case and inserts word spaces from the gaps, and merges or splits
 * character boxes. The size and gap measures feed the case rules, and ThinnestColumnCut, built on
 * the column ink profile, picks where TrySplitChar cuts. Merging and splitting both recognise the
 * new boxes with the line's settings and keep the change only when confidence rises.
 */
#include "fields/base/CharRoutines.h"

#include <algorithm>
#include <climits>

#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"
#include "recog/LineRecognizer.h"

namespace {

uint16_t ToUpper(uint16_t c) {
    if (c == u'l') return u'I';
    return IsLower(c) ? static_cast<uint16_t>(c - 32) : c;
}

uint16_t ToLower(uint16_t c) {
    if (c == u'I') return u'l';
    return IsUpper(c) ? static_cast<uint16_t>(c + 32) : c;
}

// Capitals whose small letters look different: a reading of one of these is
// taken to be a capital on purpose.
bool IsDistinctCapital(uint16_t c) {
    switch (c) {
        case u'A': case u'B': case u'D': case u'E': case u'F': case u'G': case u'H':
        case u'J': case u'L': case u'M': case u'N': case u'P': case u'Q': case u'R':
        case u'S': case u'T': case u'U': case u'V': case u'X': case u'Y': case u'Z':
            return true;
        default:
            return false;
    }
}

// Stops at the first 0 but never reads past `units`, so a full fixed buffer with no terminator is
// still bounded.
int Length(const KXChar *text, int units) {
    int n = 0;
    while (n < units && text[n] != 0) ++n;
    return n;
}

// A match at index 0 passes with kAtStart, one ending on the last character passes with kAtEnd,
// and kInside needs both ends strictly inside. With count 5, span 1..3 needs kInside, while span
// 0..4 passes with either end flag.
bool PositionAllowed(int positions, int start, int end, int count) {
    const int last = count - 1;
    if (start == 0 && (positions & FieldKeyword::kAtStart)) return true;
    if (end == last && (positions & FieldKeyword::kAtEnd)) return true;
    return start > 0 && end < last && (positions & FieldKeyword::kInside);
}

// True only when the span has exactly n characters and each one's first code equals the text.
bool ReadsAs(const LineRecognition &line, int start, int end, const KXChar *text, int n) {
    if (n != end - start + 1) return false;
    for (int k = 0; k < n; ++k)
        if (FirstCode(line, start + k) != text[k]) return false;
    return true;
}

int Confidence(const CharResult &r) { return CandidateConfidence(r, 0); }

// Ink per column of the box, from the binary line image when it is 1-bit,
// else from the darkness of the gray line image; empty when neither serves.
std::vector<long> ColumnInk(const LineRecognition &line, const PixelRect &box) {
    // Prefers the 1-bit binary image; for gray, ink is 255 minus the pixel. The vector has one
    // entry per box column, and columns clipped off the image stay 0.
    std::vector<long> ink;
    const CRawImage &bin = line.binaryLine;
    const CRawImage &gray = line.grayLine;
    const CRawImage *img = (!bin.IsEmpty() && bin.bitsPerPixel == 1) ? &bin
                           : (!gray.IsEmpty() && gray.bitsPerPixel == 8) ? &gray : nullptr;
    if (!img) return ink;
    const int l = std::max(box.left, 0), r = std::min(box.right, img->width);
    const int t = std::max(box.top, 0), b = std::min(box.bottom, img->height);
    if (l >= r || t >= b) return ink;
    ink.assign(static_cast<size_t>(box.right - box.left), 0);
    for (int x = l; x < r; ++x) {
        long sum = 0;
        for (int y = t; y < b; ++y)
            sum += img == &bin ? (img->GetBit(x, y) ? 255 : 0) : 255 - img->rows[y][x];
        ink[static_cast<size_t>(x - box.left)] = sum;
    }
    return ink;
}

}  // namespace

// Starts at the box centre and, with ink available, takes the least-inked column between 2/7 and
// 5/7 of the width, the first minimum winning. For width 14 the search covers columns 4 to 9.
int ThinnestColumnCut(const LineRecognition &line, const PixelRect &box) {
    const int w = box.right - box.left;
    int cut = box.left + w / 2;
    const std::vector<long> ink = ColumnInk(line, box);
    if (ink.empty()) return cut;
    const int from = 2 * w / 7, to = std::max(from + 1, 5 * w / 7);
    long least = LONG_MAX;
    for (int x = from; x < to && x < w; ++x)
        if (ink[static_cast<size_t>(x)] < least) {
            least = ink[static_cast<size_t>(x)];
            cut = box.left + x;
        }
    return cut;
}

// Null strings are stored as empty; each text goes from UTF-8 into a fixed buffer of kUnits.
CorrectionEntry MakeCorrection(const char *search, const char *replacement,
                               const char *alreadyCorrect, int positions, bool twoCandidates) {
    CorrectionEntry e;
    KxCopyFixed(e.search, CorrectionEntry::kUnits, KxFromUtf8(search ? search : "").c_str());
    KxCopyFixed(e.replacement, CorrectionEntry::kUnits,
                KxFromUtf8(replacement ? replacement : "").c_str());
    KxCopyFixed(e.alreadyCorrect, CorrectionEntry::kUnits,
                KxFromUtf8(alreadyCorrect ? alreadyCorrect : "").c_str());
    e.positions = positions;
    e.twoCandidates = twoCandidates ? 1 : 0;
    return e;
}

// Look-alikes in the first code map straight to a digit. Otherwise the alternatives codes[1..4]
// are scanned up to a 0: the first digit wins, while O-like or I-like alternatives set a
// provisional 0 or 1 and the scan goes on. For codes Z, O, 7 the result is first 0, then 7.
void ToDigit(CharResult &result) {
    uint16_t *codes = result.codes;
    const uint16_t first = codes[0];
    if (IsDigit(first)) return;
    switch (first) {
        case u'A': codes[0] = u'4'; return;
        case u'C': case u'Q': case u'o': codes[0] = u'0'; return;
        case u'I': case u'l': codes[0] = u'1'; return;
        case u'S': case u's': codes[0] = u'5'; return;
        default: break;
    }
    bool sawDigit = false;
    for (int k = 1; k < 5 && codes[k] != 0; ++k) {
        const uint16_t c = codes[k];
        if (IsDigit(c)) {
            codes[0] = c;
            sawDigit = true;
            break;
        }
        if (c == u'C' || c == u'O' || c == u'Q' || c == u'o') codes[0] = u'0';
        else if (c == u'I' || c == u'l') codes[0] = u'1';
    }
    if (!sawDigit && first == u'g') codes[0] = u'9';
}

// Integer averages of box width and height; {0, 0} for an empty line.
std::pair<int, int> AverageCharSize(const LineRecognition &line) {
    const int n = CharCount(line);
    if (n == 0) return {0, 0};
    long w = 0, h = 0;
    for (int i = 0; i < n; ++i) {
        const PixelRect b = CharBox(line, i);
        w += b.right - b.left;
        h += b.bottom - b.top;
    }
    return {static_cast<int>(w / n), static_cast<int>(h / n)};
}

// Mean and largest gap between consecutive boxes, negative where boxes overlap; {0, 0} for fewer
// than two characters.
std::pair<int, int> CharGaps(const LineRecognition &line) {
    const int n = CharCount(line);
    if (n < 2) return {0, 0};
    long sum = 0;
    int largest = INT_MIN;
    for (int i = 1; i < n; ++i) {
        const int gap = CharBox(line, i).left - CharBox(line, i - 1).right;
        sum += gap;
        largest = std::max(largest, gap);
    }
    return {static_cast<int>(sum / (n - 1)), largest};
}

// Each entry replaces at most its first acceptable match, then the next entry runs on a fresh
// CharCodes, so it sees earlier edits. Matches in a disallowed position, or already reading as
// alreadyCorrect, are skipped and the search resumes after them.
void CorrectByTable(const std::vector<CorrectionEntry> &table, LineRecognition &line) {
    for (const CorrectionEntry &entry : table) {
        const int already = Length(entry.alreadyCorrect, CorrectionEntry::kUnits);
        const int replacementLength = Length(entry.replacement, CorrectionEntry::kUnits);
        const CharCodes chars(line);
        const int count = chars.size();
        for (int from = 0; from < count;) {
            int start = from, end = 0;
            if (!FindPattern(0, chars, false, entry.search, start, end, entry.twoCandidates != 0))
                break;
            if (!PositionAllowed(entry.positions, start, end, count) ||
                (already > 0 && ReadsAs(line, start, end, entry.alreadyCorrect, already))) {
                from = end + 1;
                continue;
            }
            const int matched = end - start + 1;
            // A longer replacement grows the match by inserting copies after its end, and a
            // shorter one erases the surplus from the match's tail; then the first codes are
            // overwritten.
            if (replacementLength > matched) {
                for (int k = matched; k < replacementLength; ++k) InsertCharCopy(line, end + 1, end);
            } else if (replacementLength < matched) {
                EraseChars(line, start + replacementLength, matched - replacementLength);
            }
            for (int k = 0; k < replacementLength; ++k)
                SetFirstCode(line, start + k, entry.replacement[k]);
            break;
        }
    }
}

void NormaliseLatinCase(LineRecognition &line) {
    const int n = CharCount(line);
    if (n == 0) return;
    int upper = 0, lower = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t c = FirstCode(line, i);
        upper += IsUpper(c);
        lower += IsLower(c);
    }
    const std::pair<int, int> gaps = CharGaps(line);
    const int g = gaps.first, largest = gaps.second;
    // The threshold is 8 when twice the mean gap is under 7, 10 when it is over 8, else twice the
    // mean gap. A largest gap under it is multiplied by 10, so no word breaks. For mean 3 and
    // largest 5: threshold 8, bigGap 50, boundary 35, one word. For mean 3 and largest 12:
    // boundary max(4.5, 8.4) = 8.4.
    int c = 2 * g;
    if (c < 7) c = 8;
    else if (c > 8) c = 10;
    const long bigGap = largest < c ? 10L * largest : largest;
    const double boundary = std::max(1.5 * g, 0.7 * static_cast<double>(bigGap));

    std::vector<bool> startsWord(static_cast<size_t>(n), false);
    startsWord[0] = true;
    for (int i = 1; i < n; ++i) {
        const int gap = CharBox(line, i).left - CharBox(line, i - 1).right;
        startsWord[static_cast<size_t>(i)] = gap >= boundary;
    }
    // The line reader reads case from the whole word: its reading stands.
    const bool caseRead = 5 * LineReaderCharCount(line) >= 4 * n;
    // Word-initial letters become capitals, and so do distinct capitals; when capitals outnumber
    // small letters by more than one, every letter does; the rest become small.
    for (int i = 0; i < n && !caseRead; ++i) {
        const uint16_t ch = FirstCode(line, i);
        if (!IsLetter(ch)) continue;
        if (startsWord[static_cast<size_t>(i)]) SetFirstCode(line, i, ToUpper(ch));
        else if (IsDistinctCapital(ch) || upper - lower > 1) SetFirstCode(line, i, ToUpper(ch));
        else SetFirstCode(line, i, ToLower(ch));
    }
    // Spaces go in from the back so that earlier indices stay valid.
    for (int i = n - 1; i >= 1; --i) {
        if (!startsWord[static_cast<size_t>(i)]) continue;
        // The space takes a copy of the box at i, then its code is set to a space.
        InsertCharCopy(line, i, i);
        SetFirstCode(line, i, u' ');
    }
}

// Recognises the union of both boxes and accepts it when its confidence is positive and more than
// the two old ones' average. For 40 and 50, a merged 46 gives 92 > 90 and is accepted. The result
// stays at the lower index.
bool TryMergeChars(LineRecognition &line, int i, int j) {
    const int n = CharCount(line);
    if (i < 0 || j < 0 || i >= n || j >= n || i == j) return false;
    const PixelRect a = CharBox(line, i), b = CharBox(line, j);
    const PixelRect box{std::min(a.left, b.left), std::min(a.top, b.top),
                         std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
    CharChoice choice;
    CharResult merged;
    if (!RecognizeBoxWithSettings(line, choice, box, merged)) return false;
    const int e = Confidence(merged);
    if (e <= 0 || Confidence(CharResultAt(line, i)) + Confidence(CharResultAt(line, j)) >= 2 * e)
        return false;
    const int keep = std::min(i, j), drop = std::max(i, j);
    SetChar(line, keep, box, merged, choice);
    EraseChars(line, drop, 1);
    return true;
}

// Splits at the thinnest column, and only when both pieces are at least minCharWidth, counted as
// at least 1. The work happens on a copy, so `line` changes only on success.
bool TrySplitChar(LineRecognition &line, int i, PieceJudge &judge) {
    if (i < 0 || i >= CharCount(line)) return false;
    const PixelRect box = CharBox(line, i);
    const int w = box.right - box.left;
    if (w < 2) return false;
    const int cut = ThinnestColumnCut(line, box);
    const int minWidth = std::max(line.settings->minCharWidth, 1);
    std::vector<PixelRect> pieces;
    for (const PixelRect &p : {PixelRect{box.left, box.top, cut, box.bottom},
                                PixelRect{cut, box.top, box.right, box.bottom}})
        if (p.right - p.left >= minWidth) pieces.push_back(p);
    if (pieces.size() < 2) return false;

    const int oldConfidence = judge.CharConfidence(line, i);
    LineRecognition trial = line;
    EraseChars(trial, i, 1);
    int sum = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        CharChoice choice;
        CharResult result;
        // Any piece failing recognition, or judged at zero confidence, abandons the split.
        if (!RecognizeBoxWithSettings(line, choice, pieces[k], result)) return false;
        const int at = i + static_cast<int>(k);
        InsertChar(trial, at, pieces[k], result, choice);
        const int c = judge.CharConfidence(trial, at);
        if (c == 0) return false;
        sum += c;
    }
    // Accepts only when the pieces' average confidence beats the old character's.
    if (sum <= static_cast<int>(pieces.size()) * oldConfidence) return false;
    line = std::move(trial);
    return true;
}
