// Character repairs that several field analysers share: digit readings of
// letters, correction tables, the case of Latin words, and re-reading two
// characters as one or one as two.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/KxText.h"
#include "recog/LineResult.h"

// How a field judges a character that re-cutting made: the confidence
// (0..100) with which it accepts character `charIndex` of `line`, 0 when it
// refuses it. Every field analyser is one.
class PieceJudge {
public:
    [[nodiscard]] virtual int CharConfidence(const LineRecognition &line, int charIndex) = 0;

protected:
    ~PieceJudge() = default;
};

// A rewrite rule of a correction table: where `search` (pattern language,
// exact case) occurs at an allowed position and does not already read as
// `alreadyCorrect`, its characters take the units of `replacement`.
struct CorrectionEntry {
    static constexpr int kUnits = 20;
    KXChar search[kUnits] = {0};
    KXChar replacement[kUnits] = {0};
    KXChar alreadyCorrect[kUnits] = {0};  // empty: no exception
    int positions = 7;                    // FieldKeyword position bits
    uint8_t twoCandidates = 1;
};

// An entry from UTF-8 texts (tables are written that way); a text longer
// than its field holds is left empty.
CorrectionEntry MakeCorrection(const char *search, const char *replacement,
                               const char *alreadyCorrect, int positions, bool twoCandidates);

// Reads a character as a digit where its candidates allow: A 4, C Q o 0,
// I l 1, S s 5 as first candidates; else the first digit among candidates 2
// to 5 (C O Q o and I l among them give 0 and 1 unless a digit follows); a
// lone 'g' reads 9. Digits and everything else stay.
void ToDigit(CharResult &result);

// Mean width and height of the characters' boxes; (0, 0) for none.
std::pair<int, int> AverageCharSize(const LineRecognition &line);
// Mean and largest gap between neighbouring boxes; (0, 0) for fewer than two.
std::pair<int, int> CharGaps(const LineRecognition &line);

// Applies each entry once, in table order (see CorrectionEntry).
void CorrectByTable(const std::vector<CorrectionEntry> &table, LineRecognition &line);

// Upper-cases the first letter of every word and lower-cases the rest (save
// letters that only exist as capitals in the reading, or lines mostly in
// capitals), and puts a space between words found by their gaps. A line the
// Latin line reader read keeps its case ("LLC", "plc", "McKenzie").
void NormaliseLatinCase(LineRecognition &line);

// Reads the union of characters i and j; when the merged reading is more
// confident than the two apart, it replaces them. True when merged.
bool TryMergeChars(LineRecognition &line, int i, int j);

// Cuts character i at its thinnest column between 2/7 and 5/7 of its width
// and reads the pieces; when the judge accepts every piece and they are
// together more confident than the character was, they replace it. True
// when split.
bool TrySplitChar(LineRecognition &line, int i, PieceJudge &judge);
// Where to cut a box that may hold two characters: its thinnest column
// between 2/7 and 5/7 of the width, as line segmentation cuts wide boxes;
// the middle when the line has no image.
[[nodiscard]] int ThinnestColumnCut(const LineRecognition &line, const PixelRect &box);
