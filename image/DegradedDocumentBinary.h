// Method 8: binarisation for degraded documents: Sauvola pre-binarisation,
// a background surface interpolated under the ink, and a threshold that
// adapts to the background level.
#pragma once

#include <cstdint>

class CDegradedDocumentBinary {
public:
    // False for an empty image or when memory runs out.
    [[nodiscard]] bool Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);

private:
    [[nodiscard]] bool Binarize(uint8_t *const *gray, int width, int height, uint8_t *const *out);
    static constexpr int kHalfWindow = 20;
    static constexpr double kSauvolaK = 0.2;
    static constexpr double kRange = 128.0;
    static constexpr double kP1 = 0.5;
    static constexpr double kP2 = 0.8;
    static constexpr double kQ = 0.7;
};
