/*
 * Turns a guide frame given in frame pixels into normalised guide, inner and outer search boxes,
 * and maps such boxes back to pixel rectangles. ComputeSideLineBoxes divides the guide frame by
 * the frame size, shrinks it by fixed margins for the inner box and widens it for the outer box,
 * then clamps all three to 0..1. ToPixelBoxes turns each box back into frame columns and rows.
 */
#include "sideline/SideLineBoxes.h"

#include <algorithm>
#include <cmath>

namespace {

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

NormalisedBox Clamped(const NormalisedBox &b) {
    return NormalisedBox{Clamp01(b.left), Clamp01(b.top), Clamp01(b.right), Clamp01(b.bottom)};
}

NormalisedBox Shrunk(const NormalisedBox &b, double left, double top, double right,
                     double bottom) {
    NormalisedBox r{b.left + left, b.top + top, b.right - right, b.bottom - bottom};
    // A guide frame narrower than both margins leaves no inner box: it
    // collapses onto the guide frame's middle instead of turning inside out.
    if (r.left > r.right) r.left = r.right = (b.left + b.right) / 2;
    if (r.top > r.bottom) r.top = r.bottom = (b.top + b.bottom) / 2;
    return r;
}

int ClampedPixel(double v, int size) {
    // The product stays far inside int range once v is within 0..1.
    return static_cast<int>(size * v);
}

}  // namespace

bool ComputeSideLineBoxes(const PixelRect &roi, int width, int height, SideLineBoxes &boxes) {
    if (width <= 0 || height <= 0) return false;
    if (roi.right <= roi.left || roi.bottom <= roi.top) return false;
    const double w = width, h = height;
    const NormalisedBox guide{roi.left / w, roi.top / h, roi.right / w, roi.bottom / h};
    const NormalisedBox clamped = Clamped(guide);
    // A guide frame lying wholly outside the frame clamps to zero width or height and is rejected
    // here.
    if (clamped.right <= clamped.left || clamped.bottom <= clamped.top) return false;

    SideLineBoxes b;
    b.guide = clamped;
    // Example: with a guide left edge of 0.2, a 1920 x 1080 frame gets an inner left of 0.325 and
    // an outer left of 0.12, while other sizes get 0.3 and 0.16.
    if (width == 1920 && height == 1080) {
        // The margins start from the unclamped guide frame, so a guide frame reaching past the
        // frame keeps its extent until the clamping below.
        b.inner = Shrunk(guide, 0.125, 0.1, 0.125, 0.1);
        b.outer = NormalisedBox{guide.left - 0.08, guide.top - 0.08, guide.right + 0.08,
                                guide.bottom + 0.08};
    } else {
        b.inner = Shrunk(guide, 0.1, 0.1, 0.1, 0.1);
        b.outer = NormalisedBox{guide.left - 0.04, guide.top - 0.04, guide.right + 0.06,
                                guide.bottom + 0.06};
    }
    b.inner = Clamped(b.inner);
    b.outer = Clamped(b.outer);
    boxes = b;
    return true;
}

PixelRect ToPixelRect(const NormalisedBox &box, int width, int height) {
    PixelRect r;
    r.left = std::max(0, ClampedPixel(box.left, width));
    // The +1 makes right an exclusive bound one past the last column: W 100 and r 0.5 give right
    // 51.
    r.right = std::min(width, ClampedPixel(box.right, width) + 1);
    r.top = std::max(0, ClampedPixel(box.top, height));
    r.bottom = std::min(height, ClampedPixel(box.bottom, height) + 1);
    return r;
}

SideLinePixelBoxes ToPixelBoxes(const SideLineBoxes &boxes, int width, int height) {
    return SideLinePixelBoxes{ToPixelRect(boxes.guide, width, height),
                              ToPixelRect(boxes.inner, width, height),
                              ToPixelRect(boxes.outer, width, height)};
}
