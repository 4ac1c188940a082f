#include "fields/base/LineChars.h"

#include <algorithm>

CharCodes::CharCodes(const LineRecognition &rec) {
    const int n = CharCount(rec);
    codes_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CharResult &r = rec.charResults[static_cast<size_t>(i)];
        for (int k = 0; k < kMatchCandidates; ++k) {
            codes_[i][k] = r.codes[k];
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
    for (size_t i = 0; i < text.size(); ++i) c.codes_[i] = {static_cast<uint16_t>(text[i])};
    return c;
}

CharCodes CharCodes::FromCandidates(const std::vector<KXString> &candidates) {
    CharCodes c;
    c.codes_.resize(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        for (size_t k = 0; k < candidates[i].size() && k < kMatchCandidates; ++k)
            c.codes_[i][k] = static_cast<uint16_t>(candidates[i][k]);
    return c;
}

int CharCount(const LineRecognition &rec) {
    return static_cast<int>(std::min(rec.charBoxes.size(), rec.charResults.size()));
}

uint16_t FirstCode(const LineRecognition &rec, int i) {
    return (i >= 0 && i < CharCount(rec)) ? rec.charResults[static_cast<size_t>(i)].codes[0] : 0;
}

PixelRect CharBox(const LineRecognition &rec, int i) {
    return (i >= 0 && i < CharCount(rec)) ? rec.charBoxes[static_cast<size_t>(i)] : PixelRect{};
}

CharResult CharResultAt(const LineRecognition &rec, int i) {
    return (i >= 0 && i < CharCount(rec)) ? rec.charResults[static_cast<size_t>(i)] : CharResult{};
}

void SetChar(LineRecognition &rec, int i, const PixelRect &box, const CharResult &result,
             const CharChoice &choice) {
    if (i < 0 || i >= CharCount(rec)) return;
    rec.charBoxes[static_cast<size_t>(i)] = box;
    rec.charResults[static_cast<size_t>(i)] = result;
    if (static_cast<int>(rec.charChoices.size()) > i) rec.charChoices[static_cast<size_t>(i)] = choice;
}

void InsertChar(LineRecognition &rec, int at, const PixelRect &box, const CharResult &result,
                const CharChoice &choice) {
    const int n = CharCount(rec);
    if (at < 0 || at > n) return;
    const bool withChoices = static_cast<int>(rec.charChoices.size()) >= n;
    rec.charBoxes.insert(rec.charBoxes.begin() + at, box);
    rec.charResults.insert(rec.charResults.begin() + at, result);
    if (withChoices) rec.charChoices.insert(rec.charChoices.begin() + at, choice);
}

void EraseChars(LineRecognition &rec, int first, int count) {
    const int n = CharCount(rec);
    first = std::max(first, 0);
    const int last = std::min(n, first + std::max(count, 0));
    if (first >= last) return;
    rec.charBoxes.erase(rec.charBoxes.begin() + first, rec.charBoxes.begin() + last);
    rec.charResults.erase(rec.charResults.begin() + first, rec.charResults.begin() + last);
    if (static_cast<int>(rec.charChoices.size()) >= last)
        rec.charChoices.erase(rec.charChoices.begin() + first, rec.charChoices.begin() + last);
}

void InsertCharCopy(LineRecognition &rec, int at, int from) {
    const int n = CharCount(rec);
    if (from < 0 || from >= n || at < 0 || at > n) return;
    const PixelRect box = rec.charBoxes[static_cast<size_t>(from)];
    const CharResult result = rec.charResults[static_cast<size_t>(from)];
    rec.charBoxes.insert(rec.charBoxes.begin() + at, box);
    rec.charResults.insert(rec.charResults.begin() + at, result);
    if (static_cast<int>(rec.charChoices.size()) >= n) {
        const CharChoice choice = rec.charChoices[static_cast<size_t>(from)];
        rec.charChoices.insert(rec.charChoices.begin() + at, choice);
    }
}

void SetFirstCode(LineRecognition &rec, int i, uint16_t code) {
    if (i >= 0 && i < CharCount(rec)) rec.charResults[static_cast<size_t>(i)].codes[0] = code;
}

KXString LineText(const LineRecognition &rec) {
    KXString text;
    const int n = CharCount(rec);
    for (int i = 0; i < n; ++i) {
        const uint16_t c = rec.charResults[static_cast<size_t>(i)].codes[0];
        if (c != 0 && c != kRejectedCode) text.push_back(static_cast<KXChar>(c));
    }
    return text;
}

void SetCharResult(LineRecognition &rec, int i, const CharResult &result) {
    if (i >= 0 && i < CharCount(rec)) rec.charResults[static_cast<size_t>(i)] = result;
}

CharChoice CharChoiceAt(const LineRecognition &rec, int i) {
    return (i >= 0 && i < CharCount(rec) && static_cast<int>(rec.charChoices.size()) > i)
               ? rec.charChoices[static_cast<size_t>(i)]
               : CharChoice{};
}

void SetCharBox(LineRecognition &rec, int i, const PixelRect &box) {
    if (i >= 0 && i < CharCount(rec)) rec.charBoxes[static_cast<size_t>(i)] = box;
}
