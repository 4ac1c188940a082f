// Histogram stretch of gray and colour images: the value range that holds
// all but 1/255 of the pixels at each end (pure black and white left out;
// luma for colour) is stretched over 0..255, every channel by the same table.
// Form and failure rule as in image/RawImage.h; refuses 1-bit images and
// images with no spread (the in-place form then leaves them as they are).
#pragma once

#include "image/RawImage.h"

[[nodiscard]] bool AutoContrast(const CRawImage &src, CRawImage &dst);
// In place, with no scratch image.
[[nodiscard]] bool AutoContrastInPlace(CRawImage &image);
