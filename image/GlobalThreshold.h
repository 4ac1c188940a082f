// Gray-to-binary methods with one threshold for the whole image (methods
// 0, 1, 5 and 7), and the background flattening that methods 3 and 7 share.
// Each method reads the gray rows (which it may modify: callers pass a copy)
// and sets black bits in the 1-bit output rows, which start white.
#pragma once

#include <cstdint>

// 256-bin histogram of a gray plane.
void GrayHistogram(uint8_t *const *gray, int width, int height, int64_t hist[256]);

// Brightens everything above a background-derived level h to the bright
// level; returns h (at least 128).
int FlattenBackground(uint8_t *const *gray, int width, int height);

// Sets black every pixel whose value is below `threshold`.
void ThresholdBelow(uint8_t *const *gray, int width, int height, int threshold, uint8_t *const *out);

// Method 0: threshold walked in from the far end of the histogram towards its mode.
class CHistogramModeThreshold {
public:
    void Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
};

// Method 1: valley between the two peaks of a smoothed histogram; false when
// the histogram never becomes bimodal (output left white).
class CHistogramValleyThreshold {
public:
    [[nodiscard]] bool Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
};

// Method 5: picks between the Otsu level and the least-fuzzy level by their
// fuzziness and dark share, or takes their mean; false for a single-level image.
class CFuzzyThreshold {
public:
    [[nodiscard]] bool Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
};

// Method 7: background flattening, then Otsu.
class COtsuThreshold {
public:
    void Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
    // Otsu level of a histogram: ties keep 128, then the first larger value.
    static int Level(const int64_t hist[256]);
};
