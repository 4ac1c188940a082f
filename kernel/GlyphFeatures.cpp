#include "kernel/GlyphFeatures.h"

#include <algorithm>
#include <cmath>

namespace glyph {
namespace {

constexpr float kSqrt2 = 1.41421356f;

// Separable resampling taps from a source span onto `outCount` samples with a
// triangle filter widened when shrinking, so small text is not aliased.
void BuildTaps(int srcStart, int srcCount, int outCount, std::vector<int> &start,
               std::vector<int> &count, std::vector<float> &taps, int tapStride) {
    const float scale = float(srcCount) / float(outCount);
    const float radius = std::max(1.0f, scale);
    start.assign(outCount, 0);
    count.assign(outCount, 0);
    taps.assign(size_t(outCount) * tapStride, 0.0f);
    for (int o = 0; o < outCount; ++o) {
        const float centre = (o + 0.5f) * scale - 0.5f;
        int lo = int(std::floor(centre - radius)) + 1;
        int hi = int(std::ceil(centre + radius)) - 1;
        lo = std::max(lo, 0);
        hi = std::min(hi, srcCount - 1);
        if (hi - lo + 1 > tapStride) hi = lo + tapStride - 1;
        float sum = 0.0f;
        float *w = &taps[size_t(o) * tapStride];
        for (int s = lo; s <= hi; ++s) {
            const float weight = std::max(0.0f, 1.0f - std::fabs(s - centre) / radius);
            w[s - lo] = weight;
            sum += weight;
        }
        if (sum <= 0.0f) {  // centre outside the span: take the nearest pixel
            lo = hi = std::clamp(int(std::lround(centre)), 0, srcCount - 1);
            w[0] = 1.0f;
            sum = 1.0f;
        }
        for (int s = lo; s <= hi; ++s) w[s - lo] /= sum;
        start[o] = srcStart + lo;
        count[o] = hi - lo + 1;
    }
}

// Room for the widest filter of a resampling: a triangle of radius r spans
// at most 2r + 1 source samples. Sized to the filter rather than to the
// largest image, so that clearing the taps costs little.
int TapStride(int srcCount, int outCount) {
    const float radius = std::max(1.0f, float(srcCount) / float(outCount));
    return int(std::ceil(2.0f * radius)) + 2;
}

}  // namespace

GlyphFeatureExtractor::GlyphFeatureExtractor()
    : ink_(size_t(kMaxImageSide) * kMaxImageSide),
      plane_(size_t(kPlaneSize) * kPlaneSize),
      directions_(size_t(kDirections) * kPlaneSize * kPlaneSize),
      zoneWeights_(size_t(kZones) * kPlaneSize),
      pooledRows_(size_t(kPlaneSize) * kZones) {
    const float spacing = float(kPlaneSize) / kZones;
    const float sigma = spacing * kSqrt2 / 3.14159265f;
    for (int z = 0; z < kZones; ++z) {
        const float centre = (z + 0.5f) * spacing - 0.5f;
        for (int x = 0; x < kPlaneSize; ++x) {
            const float d = (x - centre) / sigma;
            zoneWeights_[size_t(z) * kPlaneSize + x] = d * d > 18.0f ? 0.0f : std::exp(-0.5f * d * d);
        }
        // Only the taps within reach of the zone's Gaussian are summed.
        zoneFirst_[z] = kPlaneSize;
        zoneEnd_[z] = 0;
        for (int x = 0; x < kPlaneSize; ++x)
            if (zoneWeights_[size_t(z) * kPlaneSize + x] != 0.0f) {
                zoneFirst_[z] = std::min(zoneFirst_[z], x);
                zoneEnd_[z] = x + 1;
            }
    }
}

bool GlyphFeatureExtractor::BuildInkMap(const uint8_t *image, int height, int width) {
    int histogram[256] = {0};
    const int count = height * width;
    for (int i = 0; i < count; ++i) ++histogram[image[i]];
    // Robust dark and light levels: 2nd and 98th percentiles.
    const int tail = count / 50;
    int lo = 0, hi = 255, seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen > tail) { lo = v; break; }
    }
    seen = 0;
    for (int v = 255; v >= 0; --v) {
        seen += histogram[v];
        if (seen > tail) { hi = v; break; }
    }
    if (hi - lo < 32) {
        // Flat box: a solid dark box is ink through and through (a tight crop
        // of a dash or a dot), a flat light one holds nothing.
        if ((hi + lo) / 2 >= 128) return false;
        std::fill(ink_.begin(), ink_.begin() + count, 1.0f);
        return true;
    }
    const float inv = 1.0f / float(hi - lo);
    for (int i = 0; i < count; ++i) {
        const float v = (hi - int(image[i])) * inv;
        ink_[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    if (height >= 3 && width >= 3 && NoiseLevel(image, height, width, lo, hi) > 0.02f * float(hi - lo)) SmoothInk(height, width);
    return true;
}

// Robust estimate of pixel noise from differences of neighbouring light
// (ground) pixels; stroke edges are left out, so clean small text reads 0.
float GlyphFeatureExtractor::NoiseLevel(const uint8_t *image, int height, int width, int lo, int hi) {
    const int ground = hi - (hi - lo) / 3;
    int histogram[256] = {0};
    int pairs = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = image + size_t(y) * width;
        for (int x = 0; x + 1 < width; ++x) {
            if (row[x] < ground || row[x + 1] < ground) continue;
            ++histogram[std::abs(int(row[x + 1]) - int(row[x]))];
            ++pairs;
        }
    }
    if (pairs < 8) return 0.0f;
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen * 2 >= pairs) return 1.4826f * float(v) / 1.41421356f;
    }
    return 0.0f;
}

// [1 2 1] smoothing of the ink map, for noisy crops only: clean thin strokes
// keep their full darkness.
void GlyphFeatureExtractor::SmoothInk(int height, int width) {
    rowPass_.resize(size_t(height) * width);
    for (int y = 0; y < height; ++y) {
        const float *src = &ink_[size_t(y) * width];
        float *dst = &rowPass_[size_t(y) * width];
        for (int x = 0; x < width; ++x) {
            const float left = src[x > 0 ? x - 1 : x], right = src[x + 1 < width ? x + 1 : x];
            dst[x] = 0.25f * left + 0.5f * src[x] + 0.25f * right;
        }
    }
    for (int y = 0; y < height; ++y) {
        const float *up = &rowPass_[size_t(y > 0 ? y - 1 : y) * width];
        const float *mid = &rowPass_[size_t(y) * width];
        const float *down = &rowPass_[size_t(y + 1 < height ? y + 1 : y) * width];
        float *dst = &ink_[size_t(y) * width];
        for (int x = 0; x < width; ++x) dst[x] = 0.25f * up[x] + 0.5f * mid[x] + 0.25f * down[x];
    }
}

void GlyphFeatureExtractor::Normalise(int x0, int y0, int boxWidth, int boxHeight) {
    // Aspect-ratio-adaptive mapping: the long side fills the plane, the short
    // side keeps a compressed share of its ratio.
    const int inner = kPlaneSize - 2 * kPlaneMargin;
    const float ratio = float(std::min(boxWidth, boxHeight)) / float(std::max(boxWidth, boxHeight));
    const float mapped = std::sqrt(std::sin(1.57079633f * ratio));
    int outW = inner, outH = inner;
    if (boxWidth >= boxHeight) outH = std::max(1, int(std::lround(inner * mapped)));
    else outW = std::max(1, int(std::lround(inner * mapped)));
    const int offX = (kPlaneSize - outW) / 2, offY = (kPlaneSize - outH) / 2;

    std::fill(plane_.begin(), plane_.end(), 0.0f);
    // Horizontal pass: box rows onto outW columns.
    int stride = TapStride(boxWidth, outW);
    BuildTaps(x0, boxWidth, outW, tapStart_, tapCount_, taps_, stride);
    rowPass_.resize(size_t(boxHeight) * outW);
    for (int y = 0; y < boxHeight; ++y) {
        const float *src = &ink_[size_t(y0 + y) * inkWidth_];
        float *dst = &rowPass_[size_t(y) * outW];
        for (int o = 0; o < outW; ++o) {
            const float *w = &taps_[size_t(o) * stride];
            const float *s = src + tapStart_[o];
            float acc = 0.0f;
            for (int k = 0; k < tapCount_[o]; ++k) acc += w[k] * s[k];
            dst[o] = acc;
        }
    }
    // Vertical pass: outH rows into the plane.
    stride = TapStride(boxHeight, outH);
    BuildTaps(0, boxHeight, outH, tapStart_, tapCount_, taps_, stride);
    for (int o = 0; o < outH; ++o) {
        const float *w = &taps_[size_t(o) * stride];
        float *dst = &plane_[size_t(offY + o) * kPlaneSize + offX];
        for (int k = 0; k < tapCount_[o]; ++k) {
            const float *src = &rowPass_[size_t(tapStart_[o] + k) * outW];
            const float wk = w[k];
            for (int x = 0; x < outW; ++x) dst[x] += wk * src[x];
        }
    }
}

void GlyphFeatureExtractor::Pool(float *features) {
    // Sobel gradient split onto the two neighbouring of eight directions.
    std::fill(directions_.begin(), directions_.end(), 0.0f);
    const size_t planeArea = size_t(kPlaneSize) * kPlaneSize;
    for (int y = 1; y < kPlaneSize - 1; ++y) {
        const float *up = &plane_[size_t(y - 1) * kPlaneSize];
        const float *mid = up + kPlaneSize;
        const float *down = mid + kPlaneSize;
        for (int x = 1; x < kPlaneSize - 1; ++x) {
            const float gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
            const float gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
            const float ax = std::fabs(gx), ay = std::fabs(gy);
            if (ax + ay < 1e-6f) continue;
            int axis, diagonal;
            float axisPart, diagonalPart;
            if (ax >= ay) {
                axis = gx >= 0 ? 0 : 4;
                axisPart = ax - ay;
                diagonalPart = ay * kSqrt2;
            } else {
                axis = gy >= 0 ? 2 : 6;
                axisPart = ay - ax;
                diagonalPart = ax * kSqrt2;
            }
            if (gx >= 0) diagonal = gy >= 0 ? 1 : 7;
            else diagonal = gy >= 0 ? 3 : 5;
            const size_t at = size_t(y) * kPlaneSize + x;
            directions_[axis * planeArea + at] += axisPart;
            directions_[diagonal * planeArea + at] += diagonalPart;
        }
    }
    // Gaussian pooling onto the zone grid, rows then columns.
    for (int d = 0; d < kDirections; ++d) {
        const float *plane = &directions_[d * planeArea];
        for (int y = 0; y < kPlaneSize; ++y) {
            const float *row = plane + size_t(y) * kPlaneSize;
            for (int zx = 0; zx < kZones; ++zx) {
                const float *w = &zoneWeights_[size_t(zx) * kPlaneSize];
                float acc = 0.0f;
                for (int x = zoneFirst_[zx]; x < zoneEnd_[zx]; ++x) acc += w[x] * row[x];
                pooledRows_[size_t(y) * kZones + zx] = acc;
            }
        }
        float *out = features + d * kZones * kZones;
        for (int zy = 0; zy < kZones; ++zy) {
            const float *w = &zoneWeights_[size_t(zy) * kPlaneSize];
            for (int zx = 0; zx < kZones; ++zx) {
                float acc = 0.0f;
                for (int y = zoneFirst_[zy]; y < zoneEnd_[zy]; ++y) acc += w[y] * pooledRows_[size_t(y) * kZones + zx];
                // Square root evens out the spread of strong and weak strokes.
                out[zy * kZones + zx] = std::sqrt(acc);
            }
        }
    }
}

bool GlyphFeatureExtractor::HasInkNeighbour(int x, int y, int height, int width) const {
    for (int dy = -1; dy <= 1; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= height) continue;
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx;
            if ((dx == 0 && dy == 0) || xx < 0 || xx >= width) continue;
            if (ink_[size_t(yy) * width + xx] >= 0.5f) return true;
        }
    }
    return false;
}

bool GlyphFeatureExtractor::Extract(const uint8_t *image, int height, int width, float *features) {
    if (image == nullptr || features == nullptr || height < 1 || width < 1 || height > kMaxImageSide ||
        width > kMaxImageSide)
        return false;
    inkWidth_ = width;
    if (!BuildInkMap(image, height, width)) return false;

    // Ink box over pixels past half ink that touch another one, so that lone
    // noise specks do not widen it; a box of lone pixels (a tiny dot) keeps them.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int pass = 0; pass < 2 && x1 < 0; ++pass) {
        for (int y = 0; y < height; ++y) {
            const float *row = &ink_[size_t(y) * width];
            for (int x = 0; x < width; ++x) {
                if (row[x] < 0.5f) continue;
                if (pass == 0 && !HasInkNeighbour(x, y, height, width)) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return false;
    const int boxWidth = x1 - x0 + 1, boxHeight = y1 - y0 + 1;
    Normalise(x0, y0, boxWidth, boxHeight);
    Pool(features);

    float inkSum = 0.0f;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) inkSum += ink_[size_t(y) * width + x];
    const float logAspect = std::clamp(std::log(float(boxWidth) / float(boxHeight)), -4.0f, 4.0f);
    float *shape = features + kGradientDims;
    shape[0] = logAspect;
    shape[1] = std::fabs(logAspect);
    shape[2] = inkSum / float(boxWidth * boxHeight);
    shape[3] = float(std::min(boxWidth, boxHeight)) / float(std::max(boxWidth, boxHeight));
    return true;
}

}  // namespace glyph
