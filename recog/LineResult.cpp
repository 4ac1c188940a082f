#include "recog/LineResult.h"

namespace {
int Scale(int value, int side) {
    return static_cast<int>(static_cast<int64_t>(value) * side / 10000);
}
}  // namespace

void LineRecognition::ScaleToImage(int longSide, int shortSide) {
    maxNoiseWidth = Scale(maxNoiseWidth, longSide);
    minCharWidth = Scale(minCharWidth, longSide);
    maxCharWidth = Scale(maxCharWidth, longSide);
    mergeGap = Scale(mergeGap, longSide);
    maxGapSum = Scale(maxGapSum, longSide);
    maxNoiseHeight = Scale(maxNoiseHeight, shortSide);
    minCharHeight = Scale(minCharHeight, shortSide);
    maxCharHeight = Scale(maxCharHeight, shortSide);
}

void LineRecognition::ClearCharacters() {
    charBoxes.clear();
    charResults.clear();
    charChoices.clear();
}

KXString LineResult::Text() const {
    KXString text;
    for (const CharResult &r : recognition.charResults)
        if (r.codes[0] != 0 && r.codes[0] != kRejectedCode) text.push_back(r.codes[0]);
    return text;
}
