// Records that layout hands to the rest of the system.
#pragma once

#include <cstdint>
#include <vector>

// (left, top, right, bottom) in pixels of the preprocessed card; right and
// bottom lie one past the last pixel.
struct LayoutRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

enum TextPolarity : uint8_t {
    kPolarityDarkOnLight = 1,
    kPolarityMerged = 2,
    kPolarityLightOnDark = 3
};

struct TextLine {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Fragments that the same-line join put together into this line.
    std::vector<LayoutRect> segments;
    bool selected = false;  // scratch mark of the polarity reconciliation
    uint8_t polarity = kPolarityDarkOnLight;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
