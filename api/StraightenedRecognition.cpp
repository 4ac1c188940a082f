#include "api/StraightenedRecognition.h"

#include "image/RawImage.h"

int RecognizeStraightenedCard(const CRawImage &card, int templateId) {
    if (card.IsEmpty()) return 1;
    // PIPELINE: the one place where the straightened card meets the
    // recognition pipeline; it answers 1 (nothing read) until RecognizeCard
    // is connected here.
    return 1;
}
