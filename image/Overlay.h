// Drawing on a colour copy of a card, for the overlays that the command-line
// tools and measuring programs write to show what was found.
#pragma once

#include <cstdint>

#include "image/RawImage.h"

struct OverlayColour {
    uint8_t blue, green, red;
};

// A 24-bit copy of an 8- or 24-bit image to draw on. False for other depths or
// an empty image.
[[nodiscard]] bool ColourCopyForDrawing(const CRawImage &image, CRawImage &out);

// Outlines the rectangle (right and bottom one past its last pixel) in
// `thickness` rings growing outwards; pixels outside the image are skipped.
// `image` must be 24-bit; anything else is left alone.
void DrawRectOutline(CRawImage &image, int left, int top, int right, int bottom,
                     OverlayColour colour, int thickness = 1);

// A straight line between two points, `thickness` pixels wide.
void DrawLineSegment(CRawImage &image, double x0, double y0, double x1, double y1,
                     OverlayColour colour, int thickness = 1);
