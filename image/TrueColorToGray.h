// 24-bit colour to 8-bit gray by one of the channel formulas of GrayMethod
// (image/ConversionMethods.h). Form and failure rule as in image/RawImage.h;
// refuses anything but a 24-bit source. The result keeps its resolution.
#pragma once

#include "image/ConversionMethods.h"
#include "image/RawImage.h"

[[nodiscard]] bool ColorToGray(const CRawImage &src, CRawImage &dst, GrayMethod method);
[[nodiscard]] bool ColorToGrayInPlace(CRawImage &image, GrayMethod method);
