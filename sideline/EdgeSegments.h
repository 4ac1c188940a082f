// Straight edge segments in one strip of a frame, for the side-line detector:
// a Hough transform over the strip's edge pixels, restricted to directions
// near the strip's side, with each line then cut into the stretches that
// edge pixels really cover.
#pragma once

#include <cstdint>
#include <vector>

#include "image/RawImage.h"
#include "image/PixelRect.h"

// The four sides of the card, numbered as the detector scores them.
enum CardSide { kSideLeft = 1, kSideRight = 2, kSideTop = 3, kSideBottom = 4 };

inline bool IsUpright(int side) { return side == kSideLeft || side == kSideRight; }

// One segment, in frame pixels. `direction` is in whole degrees 0..359 with
// y pointing up (right 0, up 90, down 270); `length` is rounded down;
// `deviation` is the angle to the side's ideal direction, 0..90.
struct SideSegment {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t direction = 0;
    int32_t length = 0;
    int32_t score = 0;
    int32_t deviation = 0;
    int32_t polarity = 0;  // +1 brighter towards larger x (y), -1 darker; working field

    double MidX() const { return (x0 + x1) / 2.0; }
    double MidY() const { return (y0 + y1) / 2.0; }
};

// Whole-degree direction of the vector (x0, y0) -> (x1, y1) in frame pixels
// (y down), measured with y pointing up.
int SegmentDirection(int x0, int y0, int x1, int y1);

// Angle between a direction and the ideal direction of a side (vertical for
// left and right, horizontal for top and bottom), 0..90.
int SideDeviation(int direction, int side);

// Segments of `side`'s kind (near-vertical for left and right, near-horizontal
// for top and bottom) inside `strip` (frame pixels) of the 8-bit
// `gray` image, whose pixel (0, 0) lies at frame position (originX, originY).
// The strip is searched at half size; endpoints are mapped back to frame
// pixels and clamped to `frameWidth` x `frameHeight`.
std::vector<SideSegment> FindStripSegments(const CRawImage &gray, int originX, int originY,
                                           const PixelRect &strip, int side, int frameWidth,
                                           int frameHeight);
