// Gray to black and white by one of the methods of BinaryMethod
// (image/ConversionMethods.h): the whole image at once, or in vertical strips
// binarised apart. Form and failure rule as in image/RawImage.h: an 8-bit
// source gives a 1-bit result at its resolution.
#pragma once

#include "image/ConversionMethods.h"
#include "image/RawImage.h"

// False also when the method finds no threshold (histogram valley, fuzzy,
// local mean and degraded document can say so) or is unknown; dst then still
// holds what the method marked, all white at worst. The in-place form leaves
// the image gray in that case.
[[nodiscard]] bool GrayToBinary(const CRawImage &src, CRawImage &dst, BinaryMethod method);
[[nodiscard]] bool GrayToBinaryInPlace(CRawImage &image, BinaryMethod method);

// `strips` vertical strips of equal width (the last takes the remainder; more
// strips than columns make one), each binarised apart. False for no strips,
// and when the method found no threshold in some strip: dst then holds all
// the strips as marked, as above.
[[nodiscard]] bool GrayToBinaryStrips(const CRawImage &src, CRawImage &dst, int strips,
                                      BinaryMethod method);
[[nodiscard]] bool GrayToBinaryStripsInPlace(CRawImage &image, int strips, BinaryMethod method);
