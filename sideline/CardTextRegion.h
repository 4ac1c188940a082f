// The text of the card inside the guide frame: the guide crop made binary,
// its ink grouped into text lines, which way the lines run, and where the
// text lies.
#pragma once

#include <vector>

#include "image/PixelRect.h"
#include "image/RawImage.h"

struct CardTextRegion {
    std::vector<PixelRect> groups;  // qualifying text groups, crop pixels
    int horizontal = 0;  // groups more than 1.2 times as wide as high
    int others = 0;
    double meanWidth = 0, meanHeight = 0;
    PixelRect extent;  // union of the groups away from the crop's border
    bool hasExtent = false;

    // The text runs vertically when horizontal groups are not the majority.
    bool RunsVertically() const { return others >= horizontal; }
};

// Groups the black pixels of `binary` into text groups. False when no group
// qualifies as text.
bool FindCardText(const CRawImage &binary, CardTextRegion &region);

// The text of the guide frame of successive camera frames; keeps its working
// images from one frame to the next, as preview frames keep their size.
class CGuideTextFinder {
public:
    // Crops `guide` (frame pixels) out of an 8- or 24-bit frame,
    // makes it binary (colour frames by their red channel, which keeps dark
    // ink and drops most coloured print and desk tint; then block contrast)
    // and groups its text. False when the crop fails or holds no text.
    bool Find(const CRawImage &frame, const PixelRect &guide, CardTextRegion &region);
    const CRawImage &Binary() const { return binary_; }

private:
    CRawImage crop_, gray_, binary_;
};
