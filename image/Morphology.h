// Run-length morphology on 1-bit images with a line element `size` pixels
// long, laid vertically, horizontally or both one after the other. Form and
// failure rule as in image/RawImage.h; every operation refuses anything but a
// 1-bit image and cannot fail on one.
#pragma once

#include "image/RawImage.h"

// The numbers preprocessing templates store. Any other value leaves the
// image as it is (and succeeds).
enum MorphologyDirection : int {
    kMorphologyVertical = 1,
    kMorphologyHorizontal = 2,
    kMorphologyBoth = 3,  // vertical, then horizontal
};

// A pixel turns black when any of itself and the size - 1 pixels to its
// right (horizontally) or above it (vertically) is black.
[[nodiscard]] bool Dilate(const CRawImage &src, CRawImage &dst, MorphologyDirection direction,
                          int size);
// A black pixel stays black when its run so far (from the left, or from
// above) is at least `size` long or started at the image's edge.
[[nodiscard]] bool Erode(const CRawImage &src, CRawImage &dst, MorphologyDirection direction,
                         int size);
// Erosion, then dilation.
[[nodiscard]] bool Open(const CRawImage &src, CRawImage &dst, MorphologyDirection direction,
                        int size);
// Dilation, then erosion.
[[nodiscard]] bool Close(const CRawImage &src, CRawImage &dst, MorphologyDirection direction,
                         int size);

// The same in place, with no scratch image.
[[nodiscard]] bool DilateInPlace(CRawImage &image, MorphologyDirection direction, int size);
[[nodiscard]] bool ErodeInPlace(CRawImage &image, MorphologyDirection direction, int size);
[[nodiscard]] bool OpenInPlace(CRawImage &image, MorphologyDirection direction, int size);
[[nodiscard]] bool CloseInPlace(CRawImage &image, MorphologyDirection direction, int size);
