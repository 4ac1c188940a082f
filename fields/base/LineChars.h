// The characters of a recognised line as field analysis sees them: the
// candidate codes that keyword matching compares, and the few edits analysers
// make (remove, insert, copy) to the line's CharReading records (box,
// candidates and choice of one character). Field code reaches a line's
// characters through here only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recog/LineResult.h"

// Candidates a keyword may look at per character.
constexpr int kMatchCandidates = 5;

// Candidate codes of a run of characters, best first (0 ends a list). Built
// from a recognised line, or from plain text with one candidate per character
// (tests, and texts that are not lines).
class CharCodes {
public:
    CharCodes() = default;
    explicit CharCodes(const LineRecognition &rec);
    static CharCodes FromText(const KXString &text);
    // One character per entry, each with its candidates best first.
    static CharCodes FromCandidates(const std::vector<KXString> &candidates);

    [[nodiscard]] int size() const { return static_cast<int>(codes_.size()); }
    // Candidate k (0 = best) of character i; 0 when there is none.
    [[nodiscard]] uint16_t Code(int i, int k) const {
        return (i >= 0 && i < size() && k >= 0 && k < kMatchCandidates) ? codes_[i][k] : 0;
    }

private:
    std::vector<std::array<uint16_t, kMatchCandidates>> codes_;
};

[[nodiscard]] int CharCount(const LineRecognition &rec);
// First candidate of character i (0 outside the line).
[[nodiscard]] uint16_t FirstCode(const LineRecognition &rec, int i);
// Box of character i in line-image coordinates (empty outside the line).
PixelRect CharBox(const LineRecognition &rec, int i);
// Recognition result of character i (an empty result outside the line).
CharResult CharResultAt(const LineRecognition &rec, int i);
// Replaces character i's box, result and choice.
void SetChar(LineRecognition &rec, int i, const PixelRect &box, const CharResult &result,
             const CharChoice &choice);
// Inserts a character before `at`.
void InsertChar(LineRecognition &rec, int at, const PixelRect &box, const CharResult &result,
                const CharChoice &choice);
// Removes characters [first, first + count) with their results and choices.
void EraseChars(LineRecognition &rec, int first, int count);
// Inserts a copy of character `from` (box, result and choice) before `at`.
void InsertCharCopy(LineRecognition &rec, int at, int from);
// Sets the first candidate of character i, keeping the others.
void SetFirstCode(LineRecognition &rec, int i, uint16_t code);
// The line's text: the first candidates, rejected and empty ones left out.
KXString LineText(const LineRecognition &rec);
// One first candidate per character, empty ones as rejected codes, so that a
// position in the text is a character index.
KXString CharText(const LineRecognition &rec);
// Replaces character i's result, keeping its box and choice.
void SetCharResult(LineRecognition &rec, int i, const CharResult &result);
// Choice of character i (an empty choice outside the line).
CharChoice CharChoiceAt(const LineRecognition &rec, int i);
// Moves or resizes character i's box, keeping its result and choice.
void SetCharBox(LineRecognition &rec, int i, const PixelRect &box);
// Which reader made character i (the glyph classifier outside the line).
CharSource CharSourceAt(const LineRecognition &rec, int i);
// Characters of the line that the line reader made.
[[nodiscard]] int LineReaderCharCount(const LineRecognition &rec);
