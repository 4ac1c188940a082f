/*
 * Maps each pixel of an upright target rectangle to a point inside a source quadrilateral and
 * fills the target by sampling the source there. PerspectiveMatrix chains two unit-square maps:
 * the adjoint of the square-to-rectangle map takes a target point back to the square, and the
 * square-to-quadrilateral map then carries it into the source. WarpPerspective checks the source,
 * builds the matrix, creates the target and hands each row to WarpRow, which divides out the
 * homogeneous coordinate per pixel and blends four neighbours.
 */
#include "image/QuadWarp.h"

#include <algorithm>
#include <cmath>

#include "image/PixelOps.h"

namespace {

using Mat3 = float[3][3];

// Unit square (0,0), (1,0), (1,1), (0,1) onto the quadrilateral p0..p3 in
// that order (Heckbert); false when the quadrilateral is degenerate.
bool SquareToQuad(const float x[4], const float y[4], Mat3 m) {
    // sx and sy are both zero exactly when the corners form a parallelogram; the map is then
    // affine and the perspective terms g and h stay 0.
    const float sx = x[0] - x[1] + x[2] - x[3];
    const float sy = y[0] - y[1] + y[2] - y[3];
    float g = 0, h = 0;
    if (sx != 0.0f || sy != 0.0f) {
        const float dx1 = x[1] - x[2], dx2 = x[3] - x[2];
        const float dy1 = y[1] - y[2], dy2 = y[3] - y[2];
        const float det = dx1 * dy2 - dx2 * dy1;
        // A zero determinant means the two edges leaving corner p2 are parallel, so no projective
        // map exists.
        if (det == 0.0f) return false;
        g = (sx * dy2 - dx2 * sy) / det;
        h = (dx1 * sy - sx * dy1) / det;
    }
    m[0][0] = x[1] - x[0] + g * x[1];
    m[1][0] = x[3] - x[0] + h * x[3];
    m[2][0] = x[0];
    m[0][1] = y[1] - y[0] + g * y[1];
    m[1][1] = y[3] - y[0] + h * y[3];
    m[2][1] = y[0];
    m[0][2] = g;
    m[1][2] = h;
    m[2][2] = 1.0f;
    return true;
}

// Adjoint: the inverse up to a scale, which homogeneous coordinates ignore.
void Adjoint(const Mat3 a, Mat3 b) {
    b[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    b[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    b[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    b[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    b[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    b[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    b[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    b[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    b[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
}

void Multiply(const Mat3 a, const Mat3 b, Mat3 c) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

}  // namespace

bool PerspectiveMatrix(const float corners[8], int targetWidth, int targetHeight, float m[3][3]) {
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(corners[i])) return false;
    if (targetWidth < 2 || targetHeight < 2) return false;
    // Square order: top-left, top-right, bottom-right, bottom-left.
    const float qx[4] = {corners[0], corners[2], corners[6], corners[4]};
    const float qy[4] = {corners[1], corners[3], corners[7], corners[5]};
    // Spans of width - 1 and height - 1 put the quadrilateral's corners on the centres of the
    // target's corner pixels; 2 x 2 is the smallest target with nonzero spans.
    const float w = static_cast<float>(targetWidth - 1), h = static_cast<float>(targetHeight - 1);
    const float rx[4] = {0, w, w, 0};
    const float ry[4] = {0, 0, h, h};
    Mat3 toQuad, toRect, fromRect;
    if (!SquareToQuad(qx, qy, toQuad) || !SquareToQuad(rx, ry, toRect)) return false;
    // The adjoint undoes toRect only up to a scale, which the per-pixel division in WarpRow
    // cancels; toRect is affine with determinant w * h, so it is never singular here.
    Adjoint(toRect, fromRect);
    Multiply(fromRect, toQuad, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

namespace {
// One output row; BPP fixed so the channel loop unrolls.
template <int BPP>
void WarpRow(const CRawImage &src, const float (&m)[3][3], int y, int width, uint8_t *d) {
    // The row's share of [x y 1] * m is computed once; each pixel then only adds x times the first
    // matrix row.
    const float bx = m[1][0] * y + m[2][0], by = m[1][1] * y + m[2][1], bw = m[1][2] * y + m[2][2];
    const float maxX = static_cast<float>(src.width - 1), maxY = static_cast<float>(src.height - 1);
    for (int x = 0; x < width; ++x, d += BPP) {
        // A zero denominator gives an infinite or NaN position, which the bounds test below turns
        // white.
        const float w = 1.0f / (m[0][2] * x + bw);
        const float sx = (m[0][0] * x + bx) * w;
        const float sy = (m[0][1] * x + by) * w;
        // Outside (or not a number): white. The last source row and column
        // are never sampled, so every pixel has four neighbours.
        if (!(sx >= 0 && sy >= 0 && sx < maxX && sy < maxY)) {
            for (int k = 0; k < BPP; ++k) d[k] = 255;
            continue;
        }
        // sx and sy are non-negative here, so the cast floors: sx = 3.25 gives x0 = 3 and fx =
        // 0.25, blending columns 3 and 4 by 3:1.
        const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
        const float fx = sx - x0, fy = sy - y0;
        const uint8_t *r0 = src.rows[y0] + x0 * BPP, *r1 = src.rows[y0 + 1] + x0 * BPP;
        for (int k = 0; k < BPP; ++k) {
            const float top = r0[k] + (r0[k + BPP] - r0[k]) * fx;
            const float bottom = r1[k] + (r1[k + BPP] - r1[k]) * fx;
            // Adding 0.5 before the truncating cast rounds to the nearest level.
            const float v = top + (bottom - top) * fy + 0.5f;
            d[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}
}  // namespace

bool WarpPerspective(const CRawImage &src, CRawImage &dst, const float corners[8], int targetWidth,
                     int targetHeight) {
    if (&src == &dst || src.IsEmpty() || (src.bitsPerPixel != 8 && src.bitsPerPixel != 24))
        return false;
    float m[3][3] = {};
    if (!PerspectiveMatrix(corners, targetWidth, targetHeight, m)) return false;
    // Create may reuse a buffer of the same size and depth without applying its dpi argument, so
    // the resolution is set again afterwards.
    if (!dst.Create(targetWidth, targetHeight, src.bitsPerPixel, 300)) return false;
    dst.xDpi = dst.yDpi = 300;
    for (int y = 0; y < targetHeight; ++y) {
        if (src.bitsPerPixel == 8) WarpRow<1>(src, m, y, targetWidth, dst.rows[y]);
        else WarpRow<3>(src, m, y, targetWidth, dst.rows[y]);
    }
    return true;
}

bool WarpPerspectiveInPlace(CRawImage &image, const float corners[8], int targetWidth,
                            int targetHeight) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return WarpPerspective(src, dst, corners, targetWidth, targetHeight);
    });
}
