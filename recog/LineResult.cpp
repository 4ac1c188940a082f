#include "recog/LineResult.h"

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
