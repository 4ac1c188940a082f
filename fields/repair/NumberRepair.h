// Character repairs that the number fields (telephone, mobile, fax,
// postcode) share: confidences that a repair vouches for, flat strokes read
// as dashes, letters read as the digits they resemble, and the re-cutting of
// characters that segmentation glued together or broke apart.
#pragma once

#include <cstdint>

#include "fields/base/CharRoutines.h"
#include "recog/LineResult.h"

// Recognition confidence (0..100) of character i's first candidate.
[[nodiscard]] int ConfidenceAt(const LineRecognition &line, int i);
// Makes character i's confidence exactly `confidence` (as far as its
// distances allow), keeping its candidates in order.
void SetConfidence(LineRecognition &line, int i, int confidence);
// Raises character i's confidence to `atLeast` when it is lower.
void RaiseConfidence(LineRecognition &line, int i, int atLeast);
// Character i reads `code`, with a confidence of at least `atLeast`.
void SetCode(LineRecognition &line, int i, uint16_t code, int atLeast);

// A box much wider than high: a dash or a rule, not a digit.
bool IsFlatWide(const PixelRect &box, int averageWidth);
// Character i as a digit: 'O' reads 0, anything else as ToDigit reads it.
void ForceDigit(LineRecognition &line, int i);

// Flat wide characters become '-' (confidence at least 70); of two dashes in
// a row the first goes.
void DashFlatWideChars(LineRecognition &line);

// How RepairDigitChars treats a field's characters.
struct DigitRepairRules {
    const char16_t *zeroLetters;  // read as '0'
    int zeroConfidence;           // confidence those get at least
    const char16_t *oneLetters;   // read as '1' (a 't' only when not first)
    bool skipDigits;              // digits are left alone after the letter pass
    // Characters other than digits left alone: '-' and these.
    bool (*leftAlone)(uint16_t code);
    // Thin characters are at most this wide: 0 means the average width, else
    // the larger of the average width and 2/5 of the average height.
    bool thinLimitFromHeight;
    // "()" is tried as one character even when the two are not thin.
    bool mergeBracketPairAlways;
    // A wide character is split only when it is wider than 60 % of its height.
    bool splitNeedsAspect;
    // After a split the pass resumes two characters before the split one
    // (else after the pieces).
    bool resumeBeforeSplit;
};

// Left to right: letters that stand for digits become digits, two thin
// characters (or a doubtful narrow pair) that read better as one are merged,
// and a wide character that reads better as two or three is split (pieces
// that are flat strokes become '-').
void RepairDigitChars(LineRecognition &line, PieceJudge &judge, const DigitRepairRules &rules);
