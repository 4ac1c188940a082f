// Maps a quadrilateral of the source onto an upright rectangle (perspective
// warp, bilinear). Corners come as eight floats: (x0, y0) top-left, (x1, y1)
// top-right, (x2, y2) bottom-left, (x3, y3) bottom-right, in source pixels.
#pragma once

#include "image/RawImage.h"

// The row-vector matrix m of the warp onto a targetWidth x targetHeight
// rectangle: [x y 1] * m is the homogeneous source position of target pixel
// (x, y). False for corners that are not finite, a target below 2 x 2, a
// degenerate quadrilateral or a matrix that is not finite; `m` is then not to
// be used.
[[nodiscard]] bool PerspectiveMatrix(const float corners[8], int targetWidth, int targetHeight,
                                     float m[3][3]);

// The quadrilateral of an 8- or 24-bit source warped onto a new
// targetWidth x targetHeight image at 300 dpi; target pixels that map
// outside the source (or onto its last row or column) are white. Form and
// failure rule as in image/RawImage.h; also false whenever PerspectiveMatrix
// is.
[[nodiscard]] bool WarpPerspective(const CRawImage &src, CRawImage &dst, const float corners[8],
                                   int targetWidth, int targetHeight);
[[nodiscard]] bool WarpPerspectiveInPlace(CRawImage &image, const float corners[8], int targetWidth,
                                          int targetHeight);
