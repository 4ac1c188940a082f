/*
 * Labels the components of a 1-bit line image with speckle filtering, keeps the in-limit boxes,
 * passes on as oversized only those too-long components that also clear the noise limits, and
 * sorts the kept boxes left to right, then top to bottom.
 */
#include "recog/LineComponents.h"

#include <algorithm>

bool ExtractLineComponents(const CRawImage &binary, const ComponentLimits &limits,
                           std::vector<PixelRect> &boxes, std::vector<PixelRect> &oversized) {
    boxes.clear();
    oversized.clear();
    std::vector<LabelledComponent> kept, tooLong;
    if (!LabelComponents(binary, limits, kept, &tooLong, IsIsolatedSpeck)) return false;
    for (const LabelledComponent &c : kept) boxes.push_back(c.box);
    // A line's noise limits come first: a speck stays a speck however long.
    for (const LabelledComponent &c : tooLong) {
        const int w = c.box.Width(), h = c.box.Height();
        // The area is computed in long long, so a large box cannot overflow int.
        if (static_cast<long long>(w) * h < limits.minArea || std::max(w, h) < limits.minSide)
            continue;
        oversized.push_back(c.box);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const PixelRect &a, const PixelRect &b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    return true;
}
