// The classifier's inner distance loops, in a portable version and a fast
// AVX2 version picked once at run time when the processor has it. Both give
// the same integer sums; float sums differ only in rounding order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glyph {

// Differences are quantised to this many steps either side of zero, so that
// an int8 axis times a quantised difference summed over the longest
// projection (kFeatureDims values) cannot overflow an int32.
constexpr int kDifferenceSteps = 16383;

struct DistanceLoops {
    const char *name;
    // Squared distances from the leading `dims` of `query` to prototypes kept
    // in blocks of eight, their dims interleaved (dim k of prototype l at
    // block[k * 8 + l]); one value per prototype into `out`.
    void (*coarseDistances)(const float *blocks, const float *query, int dims, size_t blockCount, float *out);
    // difference = a - b rounded onto kDifferenceSteps steps of *step each;
    // returns the squared norm of the exact difference. A zero difference
    // gives step 0 and all-zero steps.
    float (*quantisedDifference)(const float *a, const float *b, int n, int16_t *difference, float *step);
    // out[j] = sum over k of axes[j * n + k] * difference[k], exactly.
    void (*axisDots)(const int8_t *axes, const int16_t *difference, int n, int axisCount, int32_t *out);
};

const DistanceLoops &PortableDistanceLoops();
// The AVX2 loops, or null when the processor or the compiler lacks them.
const DistanceLoops *Avx2DistanceLoops();
// What the classifier uses: AVX2 where it runs, the portable loops elsewhere.
const DistanceLoops &FastestDistanceLoops();

}  // namespace glyph
