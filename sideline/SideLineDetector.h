// Side-line detection: finds the four edges of a business card held inside
// the guide frame of a live camera preview, the card's corners in its own
// upright order and the rectangle inside the card. The detector keeps the
// frame and the result in its side-line state.
#pragma once

#include <cstdint>
#include <memory>

#include "sideline/SideLineState.h"

class CRecognizerFacade;

// Result codes of the card search: 0 found, negative failures.
enum SideLineCode : int {
    kSideLineFound = 0,
    kSideLineEmptyFrame = -101,        // no frame (null buffer, bad size or depth)
    kSideLineNoSegments = -104,        // a strip without edge segments
    kSideLineNotACard = -110,          // no side left after filtering, or sides that disagree
    kSideLineTopLeftOutside = -116,    // a corner outside the outer box
    kSideLineTopRightOutside = -117,
    kSideLineBottomLeftOutside = -118,
    kSideLineBottomRightOutside = -119,
    kSideLineNoText = -120,            // no boxes, or no text inside the guide frame
    kSideLineOrientationFailed = -121, // the orientation test could not run
    kSideLineBadGuide = -123,          // the guide frame gives no boxes
    kSideLineNoGuide = -126            // guide frame never set
};

struct SideLineOutcome {
    int code = kSideLineEmptyFrame;
    int side = 0;          // the side a -104 or -110 failure concerns (CardSide), else 0
    int orientation = -1;  // quarter turns of the card, when the test ran
    // Frame positions of the card's corners, and the same in the card's own
    // upright order TL, TR, BL, BR (all zero unless found).
    int framePositions[8] = {0};
    int corners[8] = {0};
    PixelRect cardRect;  // inside the card; zero unless found

    bool Found() const { return code >= 0; }
};

// Working images of a detector, sized like the last frame.
struct SideLineWorkspace;

// The side-line detector of one engine: its state from one frame to the
// next, its working images (preview frames keep their size, so nothing is
// allocated anew for each one) and the outcome of the last search.
class CSideLineDetector {
public:
    CSideLineDetector();
    ~CSideLineDetector();
    CSideLineDetector(const CSideLineDetector &) = delete;
    CSideLineDetector &operator=(const CSideLineDetector &) = delete;

    // Copies the host frame into the state and searches it for the card
    // inside the state's guide frame. `bitsPerPixel` 8 (gray) or 24 (blue,
    // green, red) with rows padded to 4 bytes, or 12 (NV21), of which only
    // the luminance plane (width bytes a row) is read. The card's orientation
    // is read with `recognizers`. Updates the state's frame, orientation and
    // card rectangle.
    SideLineOutcome Detect(CRecognizerFacade &recognizers, const uint8_t *pixels, int width,
                           int height, int bitsPerPixel);
    // The outcome of the last Detect (a failure with no frame before any).
    const SideLineOutcome &LastOutcome() const { return last_; }

    SideLineState state;

private:
    std::unique_ptr<SideLineWorkspace> work_;
    SideLineOutcome last_;
};

// A short English text for a result code ("found" for 0).
const char *SideLineCodeText(int code);

// Frame positions TL, TR, BL, BR (x, y each) put into the card's upright
// order for an orientation code 0..3; other codes keep the frame order.
void OrderCornersUpright(const int framePositions[8], int orientation, int corners[8]);

// The axis-parallel rectangle inside the quadrilateral of the frame
// positions TL, TR, BL, BR.
PixelRect InscribedRect(const int framePositions[8]);
