// State of a side-line detector from one frame to the next: the last frame,
// the guide frame given by the host, the search boxes and the last card
// found. The engine's detector keeps one for the engine's whole life; the
// host drives it from one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "image/RawImage.h"
#include "image/steps/CardRegion.h"

// A rectangle in frame coordinates divided by the frame size (0..1).
struct NormalisedBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct SideLineState {
    CRawImage frame;                // copy of the last frame given to the detector
    PixelRect roi;                  // guide frame, from SetCardROI, in frame pixels
    bool roiSet = false;
    NormalisedBox guideBox, innerBox, outerBox;
    // What the boxes were computed from; they are kept while these stay.
    bool boxesSet = false;
    PixelRect boxesRoi;
    int boxesWidth = 0, boxesHeight = 0;
    int orientation = -1;           // quarter turns of the card, -1 before any detection
    PixelRect cardRect;          // inscribed rectangle of the last card found
    // The card whose orientation was read last: a small gray print of it as
    // the frame shows it, with the text direction and the orientation found.
    // Kept only while detections succeed one after the other.
    std::vector<uint8_t> cardPrint;
    int printHint = -1;
    int printOrientation = -1;

    // Sets the guide frame (frame pixels) and marks it given.
    void SetRoi(int left, int top, int right, int bottom);
    // Back to the state of a new detector (tests, and a host that starts over).
    void Reset();
};
