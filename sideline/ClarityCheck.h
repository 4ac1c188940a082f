// Sharpness of a camera frame inside the card found by the side-line
// detector: the mean squared difference between neighbouring pixels.
#pragma once

#include <cstdint>

#include "image/PixelRect.h"

// Frames scoring above this are clear.
constexpr long long kClearScoreAbove = 80;

// The score of the rectangle `card` (left, top, right, bottom) of a host
// frame: the sum over left <= x <= right - 2, top <= y <= bottom - 2 of the
// squared differences to the right and downward neighbours, divided by
// (right - left - 1) * (bottom - top - 1). 0 for a rectangle narrower or
// lower than 3 pixels, an unusable frame or a depth other than 8, 12 and 24.
//
// Layout: 8-bit rows (and the luminance plane of a 12-bit NV21 frame, the
// only part read) are `width` bytes without padding; 24-bit rows are padded
// to 4 bytes. Nothing beyond width * height * bitsPerPixel / 8 bytes is read:
// padded 24-bit rows that would end beyond it are left out.
long long ClarityScore(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                       const PixelRect &card);

// 1 when the score is above 80, else 0.
int FrameIsClear(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                 const PixelRect &card);
