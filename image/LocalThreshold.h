// Gray-to-binary methods with a threshold per pixel from window statistics
// (methods 2, 3, 9 and 10). Window sums are running sums, so the cost does
// not grow with the window. Gray rows may be modified (callers pass a copy);
// output rows are 1-bit and start white.
#pragma once

#include <cstdint>

// Method 2: black where the value lies `offset` below the mean of the
// (2 * radius + 1)^2 window (clipped at the borders).
class CLocalMeanThreshold {
public:
    CLocalMeanThreshold(int radius = 4, double offset = 20.0) : radius_(radius), offset_(offset) {}
    // False for an empty image.
    [[nodiscard]] bool Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);

private:
    int radius_;
    double offset_;
};

// Method 3: background flattening, then Niblack (k = -0.2) over a 15 x 15 window.
class CNiblackThreshold {
public:
    void Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
};

// Method 9: large and small window means for text-line images. An image too
// small for its windows, or no memory for them, leaves the output white.
class CTwoWindowsLineThreshold {
public:
    void Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
};

// Method 10: large and small window means for whole cards; the same holds.
class CTwoWindowsCardThreshold {
public:
    void Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
    // Window half-sizes chosen for an image; false for an empty image.
    static bool HalfSizes(int width, int height, int *large, int *small);
};

// Mean of all values (integer division), for the tiny-image fallbacks.
int GrayMean(uint8_t *const *gray, int width, int height);
