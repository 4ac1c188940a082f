// Finds the business card in a camera frame: its rectangle, whether its text
// runs across or along the frame, and its skew. Used by the automatic-crop and
// auto-process steps and by side-line detection.
#pragma once

#include <cstdint>
#include <vector>

class CRawImage;

struct CardRegionRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct CardRegionResult {
    std::vector<CardRegionRect> rects;  // best first; frame pixels
    int layoutFlag = 0;                 // 1 when the card's text runs vertically
    double skew = 0.0;                  // radians, for RotateEx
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
