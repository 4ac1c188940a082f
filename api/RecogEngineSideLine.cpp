// The camera road of the engine: side-line detection on preview frames, the
// sharpness test and recognition of the straightened card.
#include <algorithm>

#include "api/RecogEngine.h"
#include "api/RecognitionPipeline.h"
#include "sideline/ClarityCheck.h"
#include "sideline/SideLineDetector.h"
#include "sideline/SideLineRectifier.h"

int CRecogEngine::DetectSideLine(const uint8_t *pixels, int width, int height, int bitsPerPixel) {
    // Cleared before detection, so after a frame with no card CheckPicIsClear sees an empty
    // rectangle and GetSideLinePos reports zeros.
    detectedCardRect = PixelRect{};
    std::fill(std::begin(sideCorners), std::end(sideCorners), 0);
    const SideLineOutcome outcome =
        sideLine.Detect(recognizers, pixels, width, height, bitsPerPixel);
    if (!outcome.Found()) return 0;
    detectedCardRect = outcome.cardRect;
    std::copy(std::begin(outcome.corners), std::end(outcome.corners), std::begin(sideCorners));
    return 1;
}

int CRecogEngine::CheckPicIsClear(const uint8_t *pixels, int width, int height,
                                  int bitsPerPixel) const {
    // 0 when the engine is not initialised, the same answer as a frame that is not clear.
    if (!initialised) return 0;
    return FrameIsClear(pixels, width, height, bitsPerPixel, detectedCardRect);
}

int CRecogEngine::RecogSideLineImage(const uint8_t *pixels, int width, int height,
                                     int bitsPerPixel, int templateId) {
    // 12-bit frames are accepted here, unlike RecognizeHostBuffer, because the straightening step
    // reads the frame itself.
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 12)
        return kHostFrameUnsupportedDepth;
    if (!initialised) return 1;
    StraightenedCard card;
    const int read = StraightenSideLineCard(pixels, width, height, bitsPerPixel, sideCorners,
                                            sideLine.state.orientation, cardRoi, card);
    // Straightening uses the corners of the last DetectSideLine; any failure other than an
    // unsupported depth is reported as 1.
    if (read != kHostFrameRead) return read == kHostFrameUnsupportedDepth ? read : 1;
    // Set before recognition, so it keeps its value even when RecognizeCard refuses the card.
    portraitOutput = card.portrait;
    return RecognizeCard(*this, card.image, templateId);
}
