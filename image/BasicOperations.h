// Pixel-copy operations: crop, invert, paint or keep a rectangle, 1-bit to
// gray, shrink and enlarge. All take 1-, 8- and 24-bit images unless they say
// otherwise, and follow the form and failure rule of image/RawImage.h:
// const source, separate destination, false when refused.
#pragma once

#include "image/PixelRect.h"
#include "image/RawImage.h"

// The part of `area` that lies on the source; false when none does.
[[nodiscard]] bool Crop(const CRawImage &src, CRawImage &dst, const PixelRect &area);
[[nodiscard]] bool CropInPlace(CRawImage &image, const PixelRect &area);

// A copy with the part of `area` on the image inverted (255 - value per
// byte; 1-bit pixels flipped). An area off the image inverts nothing and
// still succeeds.
[[nodiscard]] bool Invert(const CRawImage &src, CRawImage &dst, const PixelRect &area);
[[nodiscard]] bool InvertInPlace(CRawImage &image, const PixelRect &area);
// The whole image.
[[nodiscard]] bool InvertInPlace(CRawImage &image);

// A copy with the part of `area` on the image painted with the complement of
// `ink`: gray takes ~ink & 0xFF; colour takes the complement per channel,
// red from bits 0-7, green 8-15, blue 16-23; 1-bit pixels turn black for an
// odd ink, white for an even one (so ink 0 paints white everywhere).
[[nodiscard]] bool PaintRect(const CRawImage &src, CRawImage &dst, const PixelRect &area, int ink);
[[nodiscard]] bool PaintRectInPlace(CRawImage &image, const PixelRect &area, int ink);

// Only the part of `area` on the image is kept; everything else turns white.
[[nodiscard]] bool KeepOnlyRect(const CRawImage &src, CRawImage &dst, const PixelRect &area);
[[nodiscard]] bool KeepOnlyRectInPlace(CRawImage &image, const PixelRect &area);

// 1 bit to 8 bits: black 0, white 255. Refuses other depths.
[[nodiscard]] bool BinaryToGray(const CRawImage &src, CRawImage &dst);
[[nodiscard]] bool BinaryToGrayInPlace(CRawImage &image);

// Box-average reduction by an integer factor of at least 1 (1 copies); the
// result is at least one pixel each way or refused. 1-bit sources give gray,
// each black pixel taking 255 / factor^2 (truncated) off white.
[[nodiscard]] bool Shrink(const CRawImage &src, CRawImage &dst, int factor);
// Factor 1 leaves the image as it is.
[[nodiscard]] bool ShrinkInPlace(CRawImage &image, int factor);

// Bilinear enlargement of 8- and 24-bit images by the integral part of
// `factor`, at 300 dpi. Factors below 2 (and NaN) copy; factors above 65536
// and results past a quarter of the int range are refused.
[[nodiscard]] bool Enlarge(const CRawImage &src, CRawImage &dst, double factor);
// Factors below 2 leave the image as it is (and succeed).
[[nodiscard]] bool EnlargeInPlace(CRawImage &image, double factor);
