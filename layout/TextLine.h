// Records that layout hands to the rest of the system.
#pragma once

#include <cstdint>
#include <vector>

#include "image/PixelRect.h"

enum TextPolarity : uint8_t {
    kPolarityDarkOnLight = 1,
    kPolarityMerged = 2,
    kPolarityLightOnDark = 3
};

struct TextLine {
    // Pixels of the preprocessed card. Layout widens a line by margins that
    // stop at the last column and row (width - 1, height - 1).
    PixelRect rect;
    // Fragments that the same-line join put together into this line.
    std::vector<PixelRect> segments;
    bool selected = false;  // scratch mark of the polarity reconciliation
    uint8_t polarity = kPolarityDarkOnLight;
};
