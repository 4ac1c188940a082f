// Feature vector of one character image: gradient directions pooled over a
// size-normalised plane, plus a few box-shape values (a dash, a dot and a
// comma differ mostly in the shape of their box).
#pragma once

#include <cstdint>
#include <vector>

namespace glyph {

constexpr int kPlaneSize = 40;       // normalised plane side, pixels
constexpr int kPlaneMargin = 2;      // empty border so edges give gradients
constexpr int kZones = 8;            // pooling grid per side
constexpr int kDirections = 8;
constexpr int kGradientDims = kZones * kZones * kDirections;
constexpr int kShapeDims = 4;
constexpr int kFeatureDims = kGradientDims + kShapeDims;
constexpr int kMaxImageSide = 255;

class GlyphFeatureExtractor {
public:
    GlyphFeatureExtractor();

    // Writes kFeatureDims values. Returns false when the image holds no ink
    // (blank) or its size is outside 1..kMaxImageSide.
    bool Extract(const uint8_t *image, int height, int width, float *features);

private:
    bool BuildInkMap(const uint8_t *image, int height, int width);
    static float NoiseLevel(const uint8_t *image, int height, int width, int lo, int hi);
    void SmoothInk(int height, int width);
    bool HasInkNeighbour(int x, int y, int height, int width) const;
    void Normalise(int x0, int y0, int boxWidth, int boxHeight);
    void Pool(float *features);

    std::vector<float> ink_;          // height x width, 1 = ink
    std::vector<float> rowPass_;      // box height x normalised width
    std::vector<float> plane_;        // kPlaneSize^2
    std::vector<float> directions_;   // kDirections planes
    std::vector<float> zoneWeights_;  // kZones x kPlaneSize Gaussian weights
    std::vector<float> pooledRows_;   // kPlaneSize x kZones
    std::vector<int> tapStart_, tapCount_;
    std::vector<float> taps_;
    int inkWidth_ = 0;
    int zoneFirst_[kZones] = {}, zoneEnd_[kZones] = {};
};

}  // namespace glyph
