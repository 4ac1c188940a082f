// 3 x 3 median of 8- and 24-bit images, per channel; the one-pixel frame of
// the result stays 0 (an image narrower or lower than 3 pixels comes out all
// 0). Form and failure rule as in image/RawImage.h.
#pragma once

#include "image/RawImage.h"

[[nodiscard]] bool MedianFilter(const CRawImage &src, CRawImage &dst);
[[nodiscard]] bool MedianFilterInPlace(CRawImage &image);
