/*
 * Draws outlines and lines onto 24-bit images, and can make a 24-bit copy of an 8-bit gray image
 * to draw on. Every pixel write goes through Put, which drops points outside the image. Line ends
 * are first clipped to a box slightly larger than the image, so far-off segments add no work.
 */
#include "image/Overlay.h"

#include <algorithm>
#include <cmath>

namespace {

// Bytes are written blue, green, red, three per pixel. Off-image points are skipped, so callers
// may draw partly outside the image.
void Put(CRawImage &image, int x, int y, OverlayColour c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t *p = image.rows[y] + 3 * x;
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

bool Drawable(const CRawImage &image) { return !image.IsEmpty() && image.bitsPerPixel == 24; }

// Cuts the segment to the box [lo, hi] in both axes (Liang-Barsky); false
// when nothing of it lies inside.
bool ClipSegment(double &x0, double &y0, double &x1, double &y1, double loX, double loY,
                 double hiX, double hiY) {
    // Parametric form: t0 and t1 bound the visible part of x0 + t * dx. Each p, q pair tests one
    // box edge, in the order left, right, top, bottom.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - loX, hiX - x0, y0 - loY, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment is parallel to this edge. It is wholly outside if its start lies beyond the
        // edge; otherwise this edge sets no limit.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The start is saved because x0 and y0 are overwritten before the end point is computed from
    // it.
    const double sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

}  // namespace

bool ColourCopyForDrawing(const CRawImage &image, CRawImage &out) {
    if (image.IsEmpty() || (image.bitsPerPixel != 8 && image.bitsPerPixel != 24)) return false;
    if (image.bitsPerPixel == 24) return out.CopyFrom(image) == 1;
    if (out.Create(image.width, image.height, 24, 300) != 1) return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t *p = out.rows[y] + 3 * x;
            // The gray value is repeated into all three channels.
            p[0] = p[1] = p[2] = image.rows[y][x];
        }
    return true;
}

void DrawRectOutline(CRawImage &image, int left, int top, int right, int bottom,
                     OverlayColour colour, int thickness) {
    if (!Drawable(image) || right <= left || bottom <= top) return;
    // Clamp far-away edges so the loops stay bounded for absurd rectangles.
    const int margin = std::max(thickness, 1);
    // Right and bottom are exclusive, so the last drawn column is right - 1. For example, left 2,
    // right 5 and thickness 2 draw ring 0 over columns 2..4 and ring 1 over columns 1..5.
    const int l = std::max(left, -margin), t = std::max(top, -margin);
    const int r = std::min(right - 1, image.width - 1 + margin);
    const int b = std::min(bottom - 1, image.height - 1 + margin);
    for (int k = 0; k < thickness; ++k) {
        for (int x = l - k; x <= r + k; ++x) {
            Put(image, x, t - k, colour);
            Put(image, x, b + k, colour);
        }
        for (int y = t - k; y <= b + k; ++y) {
            Put(image, l - k, y, colour);
            Put(image, r + k, y, colour);
        }
    }
}

void DrawLineSegment(CRawImage &image, double x0, double y0, double x1, double y1,
                     OverlayColour colour, int thickness) {
    if (!Drawable(image) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return;
    // Thickness 1 gives half 0, a single pixel. Thickness 3 gives half 1, a 3 x 3 square stamped
    // at each step.
    const int half = std::max(thickness, 1) / 2;
    // The box reaches half + 1 beyond the image, so a stamp whose centre lies just outside still
    // paints its inner part.
    if (!ClipSegment(x0, y0, x1, y1, -half - 1.0, -half - 1.0, image.width + half + 1.0,
                     image.height + half + 1.0))
        return;
    // One pixel at a time along the longer axis.
    const int steps =
        static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    // Points are sampled by the fraction f of the clipped segment. From (0,0) to (4,2), steps is
    // 5, and six rounded points are stamped, some of them on the same pixel.
    for (int i = 0; i <= steps; ++i) {
        const double f = steps ? static_cast<double>(i) / steps : 0.0;
        const int x = static_cast<int>(std::lround(x0 + f * (x1 - x0)));
        const int y = static_cast<int>(std::lround(y0 + f * (y1 - y0)));
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) Put(image, x + dx, y + dy, colour);
    }
}
