// Connected components of a 1-bit line image, with limits chosen by the line
// settings (layout's own extraction fixes its limits for whole cards and
// drops the small dots a line needs, such as full stops).
#pragma once

#include <vector>

#include "image/ComponentLabeller.h"
#include "image/PixelRect.h"
#include "image/RawImage.h"

// 8-connected components of black pixels. Isolated runs of one or two pixels
// that touch nothing above or below are ignored as speckle. Components below
// `minSide` or `minArea` are dropped, even when they are also longer than
// `maxSide`; the others with a side above `maxSide` go to `oversized`. Boxes
// are sorted by left edge, then top. Returns false for an image that is not
// 1-bit (outputs empty).
[[nodiscard]] bool ExtractLineComponents(const CRawImage &binary, const ComponentLimits &limits,
                                         std::vector<PixelRect> &boxes,
                                         std::vector<PixelRect> &oversized);
