// Finds the business card in a camera frame: its rectangle, whether its text
// runs across or along the frame, and its skew. Used by the automatic-crop and
// auto-process steps and by side-line detection.
#pragma once

#include <cstdint>
#include <vector>

#include "image/PixelRect.h"

class CRawImage;

struct CardRegionResult {
    // Best first; frame pixels. Right and bottom stop at width - 1 and
    // height - 1: even the whole frame leaves out its last column and row.
    std::vector<PixelRect> rects;
    int layoutFlag = 0;                 // 1 when the card's text runs vertically
    double skew = 0.0;                  // radians, for RotateByAngle
    // With kCardRegionFound: the card's four corners in frame pixels, in the
    // order a perspective warp takes them (x, y of top-left, top-right,
    // bottom-left, bottom-right). "Top" is the upper of the two sides
    // nearest the horizontal, so a card lying on its side keeps lying on it.
    bool hasCorners = false;
    float corners[8] = {};
};

// Result codes of the search.
constexpr int kCardRegionFound = 1;
constexpr int kCardRegionNotFound = 0;
constexpr int kCardRegionTooSmall = -2;
constexpr int kCardRegionBadInput = -1;

// Crop-mode search over a frame of padded rows (8 or 24 bits; 1 bit is read
// as gray). Frames under 100 pixels a side or 40,000 pixels give the whole
// frame and kCardRegionTooSmall; nothing found gives the whole frame and
// kCardRegionNotFound. `result` always holds at least one rectangle except
// for kCardRegionBadInput.
int FindCardRegion(int bitsPerPixel, int height, const uint8_t *pixels, int width,
                   CardRegionResult &result);
int FindCardRegion(const CRawImage &image, CardRegionResult &result);
