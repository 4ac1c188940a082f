// Connected components of a 1-bit line image, with limits chosen by the line
// settings (layout's own extraction fixes its limits for whole cards and
// drops the small dots a line needs, such as full stops).
#pragma once

#include <vector>

#include "image/RawImage.h"
#include "image/PixelRect.h"

struct LineComponentLimits {
    int minSide = 0;   // components whose longer side is below this are dropped
    int minArea = 0;   // components with w * h below this are dropped
    int maxSide = 0;   // components with a side above this go to `oversized`
};

// 8-connected components of black pixels. Isolated runs of one or two pixels
// that touch nothing above or below are ignored as speckle. Boxes are right
// and bottom exclusive, sorted by left edge, then top. Returns false for an
// image that is not 1-bit (outputs empty).
bool ExtractLineComponents(const CRawImage &binary, const LineComponentLimits &limits,
                           std::vector<PixelRect> &boxes, std::vector<PixelRect> &oversized);
