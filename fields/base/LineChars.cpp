/*
 * Implements the CharCodes snapshot and the index-checked reads and edits of a LineRecognition's
 * chars vector. Reads outside the line return empty defaults and edits outside it do nothing, so
 * callers may pass indices that fall off either end.
 */
#include "fields/base/LineChars.h"

#include <algorithm>

CharCodes::CharCodes(const LineRecognition &rec) {
    const int n = CharCount(rec);
    codes_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CharResult &r = rec.chars[static_cast<size_t>(i)].candidates;
        for (int k = 0; k < kMatchCandidates; ++k) {
            codes_[i][k] = r.codes[k];
            // Candidates after the first empty one are never copied, so a list ends at its first 0
            // even when later slots hold codes.
            if (r.codes[k] == 0) {
                for (int m = k; m < kMatchCandidates; ++m) codes_[i][m] = 0;
                break;
            }
        }
    }
}

CharCodes CharCodes::FromText(const KXString &text) {
    CharCodes c;
    c.codes_.resize(text.size());
    // The braced list fills candidate 0 and zeroes the rest.
    for (size_t i = 0; i < text.size(); ++i) c.codes_[i] = {static_cast<uint16_t>(text[i])};
    return c;
}

CharCodes CharCodes::FromCandidates(const std::vector<KXString> &candidates) {
    CharCodes c;
    // An empty string gives a character with no candidates, which no pattern unit accepts.
    c.codes_.resize(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        for (size_t k = 0; k < candidates[i].size() && k < kMatchCandidates; ++k)
            c.codes_[i][k] = static_cast<uint16_t>(candidates[i][k]);
    return c;
}

int CharCount(const LineRecognition &rec) { return static_cast<int>(rec.chars.size()); }

namespace {

bool InRange(const LineRecognition &rec, int i) { return i >= 0 && i < CharCount(rec); }

}  // namespace

uint16_t FirstCode(const LineRecognition &rec, int i) {
    return InRange(rec, i) ? rec.chars[static_cast<size_t>(i)].candidates.codes[0] : 0;
}

PixelRect CharBox(const LineRecognition &rec, int i) {
    return InRange(rec, i) ? rec.chars[static_cast<size_t>(i)].box : PixelRect{};
}

CharResult CharResultAt(const LineRecognition &rec, int i) {
    return InRange(rec, i) ? rec.chars[static_cast<size_t>(i)].candidates : CharResult{};
}

void SetChar(LineRecognition &rec, int i, const PixelRect &box, const CharResult &result,
             const CharChoice &choice) {
    if (InRange(rec, i)) rec.chars[static_cast<size_t>(i)] = CharReading{box, result, choice};
}

void InsertChar(LineRecognition &rec, int at, const PixelRect &box, const CharResult &result,
                const CharChoice &choice) {
    if (at < 0 || at > CharCount(rec)) return;
    // at may equal the count, which appends.
    rec.chars.insert(rec.chars.begin() + at, CharReading{box, result, choice});
}

void EraseChars(LineRecognition &rec, int first, int count) {
    // Example: first -2 with count 3 becomes [0, 3) and erases three characters; a count of 0 or
    // less erases nothing.
    first = std::max(first, 0);
    const int last = std::min(CharCount(rec), first + std::max(count, 0));
    if (first >= last) return;
    rec.chars.erase(rec.chars.begin() + first, rec.chars.begin() + last);
}

void InsertCharCopy(LineRecognition &rec, int at, int from) {
    const int n = CharCount(rec);
    if (from < 0 || from >= n || at < 0 || at > n) return;
    // Copied before inserting, because the insert may reallocate chars and leave a reference into
    // it dangling.
    const CharReading copy = rec.chars[static_cast<size_t>(from)];
    rec.chars.insert(rec.chars.begin() + at, copy);
}

void SetFirstCode(LineRecognition &rec, int i, uint16_t code) {
    if (InRange(rec, i)) rec.chars[static_cast<size_t>(i)].candidates.codes[0] = code;
}

KXString LineText(const LineRecognition &rec) {
    KXString text;
    for (const CharReading &c : rec.chars) {
        const uint16_t code = c.candidates.codes[0];
        // Because rejected and empty codes are dropped, text positions can fall behind character
        // indices; CharText keeps the two aligned.
        if (code != 0 && code != kRejectedCode) text.push_back(static_cast<KXChar>(code));
    }
    return text;
}

KXString CharText(const LineRecognition &rec) {
    KXString text;
    for (const CharReading &c : rec.chars) {
        const uint16_t code = c.candidates.codes[0];
        text.push_back(static_cast<KXChar>(code == 0 ? kRejectedCode : code));
    }
    return text;
}

void SetCharResult(LineRecognition &rec, int i, const CharResult &result) {
    if (InRange(rec, i)) rec.chars[static_cast<size_t>(i)].candidates = result;
}

CharChoice CharChoiceAt(const LineRecognition &rec, int i) {
    return InRange(rec, i) ? rec.chars[static_cast<size_t>(i)].choice : CharChoice{};
}

CharSource CharSourceAt(const LineRecognition &rec, int i) {
    return InRange(rec, i) ? rec.chars[static_cast<size_t>(i)].source : CharSource::kGlyphClassifier;
}

int LineReaderCharCount(const LineRecognition &rec) {
    int n = 0;
    for (const CharReading &c : rec.chars) n += c.source == CharSource::kLineReader;
    return n;
}

void SetCharBox(LineRecognition &rec, int i, const PixelRect &box) {
    if (InRange(rec, i)) rec.chars[static_cast<size_t>(i)].box = box;
}
