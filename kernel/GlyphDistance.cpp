/*
 * Provides the classifier's three inner loops twice, once in scalar code and once with AVX2 and
 * FMA enabled per function, and publishes each set as a DistanceLoops table. Coarse distances sum
 * squared query differences against prototypes interleaved eight to a block. The quantised
 * difference returns the exact squared norm and rescales each difference onto int16 steps set by
 * the largest absolute difference. Axis dots then multiply int8 axes by those steps in exact
 * integer arithmetic. The AVX2 loops hand leftover blocks, axes or elements to the portable ones,
 * and the table is chosen once at run time from a processor check.
 */
#include "kernel/GlyphDistance.h"

#include <algorithm>
#include <cmath>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// This only means the compiler can emit AVX2; whether the processor runs it is checked later in
// Avx2DistanceLoops.
#define GLYPH_HAVE_AVX2 1
#include <immintrin.h>
#endif

namespace glyph {
namespace {

// The clamp keeps a value that rounding pushed past the step range inside ±kDifferenceSteps, which
// also keeps the int16 cast in range.
int16_t ToStep(float value) {
    // Round half to even, as the vector conversion does, so both versions agree.
    const float rounded = std::nearbyint(value);
    return int16_t(std::clamp(rounded, -float(kDifferenceSteps), float(kDifferenceSteps)));
}

// Eight accumulators, one per lane, so each block yields eight outputs; out receives blockCount *
// 8 values, padding lanes included.
void CoarseDistancesPortable(const float *blocks, const float *query, int dims, size_t blockCount, float *out) {
    for (size_t b = 0; b < blockCount; ++b) {
        const float *block = blocks + b * size_t(dims) * 8;
        float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < dims; ++k) {
            const float q = query[k];
            for (int l = 0; l < 8; ++l) {
                const float d = q - block[k * 8 + l];
                acc[l] += d * d;
            }
        }
        for (int l = 0; l < 8; ++l) out[b * 8 + l] = acc[l];
    }
}

// Needs two passes because the scale depends on the peak. Example: differences {0.5, -2.0} give
// peak 2, toSteps 8191.5, steps {4096, -16383}, step 2/16383 and return value 4.25.
float QuantisedDifferencePortable(const float *a, const float *b, int n, int16_t *difference, float *step) {
    float squared = 0.0f, peak = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float d = a[i] - b[i];
        squared += d * d;
        peak = std::max(peak, std::fabs(d));
    }
    if (!(peak > 0.0f)) {
        std::fill(difference, difference + n, int16_t(0));
        *step = 0.0f;
        return squared;
    }
    const float toSteps = float(kDifferenceSteps) / peak;
    for (int i = 0; i < n; ++i) difference[i] = ToStep((a[i] - b[i]) * toSteps);
    *step = peak / float(kDifferenceSteps);
    return squared;
}

// Axes are row-major, axis j starting at j * n; sums stay in int32, so the result is exact.
void AxisDotsPortable(const int8_t *axes, const int16_t *difference, int n, int axisCount, int32_t *out) {
    for (int j = 0; j < axisCount; ++j) {
        const int8_t *axis = axes + size_t(j) * n;
        int32_t sum = 0;
        for (int k = 0; k < n; ++k) sum += int32_t(axis[k]) * difference[k];
        out[j] = sum;
    }
}

#ifdef GLYPH_HAVE_AVX2

#define GLYPH_AVX2 __attribute__((target("avx2,fma")))

// Folds the high 128 bits onto the low, then the upper pair onto the lower, then the odd lane onto
// lane 0.
GLYPH_AVX2 inline float HorizontalSum(__m256 v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

GLYPH_AVX2 inline float HorizontalMax(__m256 v) {
    __m128 s = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_max_ps(s, _mm_movehl_ps(s, s));
    s = _mm_max_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Same folding for eight int32 lanes, using two shuffles in place of movehl and movehdup.
GLYPH_AVX2 inline int32_t HorizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(s);
}

// Two blocks at a time, even and odd dims apart: four independent sums keep
// the multiply-add unit busy instead of waiting on one chain.
GLYPH_AVX2 void CoarseDistancesAvx2(const float *blocks, const float *query, int dims, size_t blockCount, float *out) {
    const size_t stride = size_t(dims) * 8;
    size_t b = 0;
    // A pair of blocks per pass; an odd last block is left to the portable loop below.
    for (; b + 2 <= blockCount; b += 2) {
        const float *p0 = blocks + b * stride, *p1 = p0 + stride;
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), c0 = _mm256_setzero_ps(),
               c1 = _mm256_setzero_ps();
        int k = 0;
        // a0/c0 take even dims and a1/c1 odd dims, so each block has two independent chains.
        for (; k + 2 <= dims; k += 2) {
            const __m256 q0 = _mm256_broadcast_ss(query + k), q1 = _mm256_broadcast_ss(query + k + 1);
            const __m256 d00 = _mm256_sub_ps(q0, _mm256_loadu_ps(p0 + k * 8));
            const __m256 d01 = _mm256_sub_ps(q1, _mm256_loadu_ps(p0 + k * 8 + 8));
            const __m256 d10 = _mm256_sub_ps(q0, _mm256_loadu_ps(p1 + k * 8));
            const __m256 d11 = _mm256_sub_ps(q1, _mm256_loadu_ps(p1 + k * 8 + 8));
            a0 = _mm256_fmadd_ps(d00, d00, a0);
            a1 = _mm256_fmadd_ps(d01, d01, a1);
            c0 = _mm256_fmadd_ps(d10, d10, c0);
            c1 = _mm256_fmadd_ps(d11, d11, c1);
        }
        // At most one dim is left when dims is odd; it goes into the even accumulators.
        for (; k < dims; ++k) {
            const __m256 q = _mm256_broadcast_ss(query + k);
            const __m256 d0 = _mm256_sub_ps(q, _mm256_loadu_ps(p0 + k * 8));
            const __m256 d1 = _mm256_sub_ps(q, _mm256_loadu_ps(p1 + k * 8));
            a0 = _mm256_fmadd_ps(d0, d0, a0);
            c0 = _mm256_fmadd_ps(d1, d1, c0);
        }
        // Adding the even and odd sums gives the same totals as the portable loop, up to rounding
        // order.
        _mm256_storeu_ps(out + b * 8, _mm256_add_ps(a0, a1));
        _mm256_storeu_ps(out + b * 8 + 8, _mm256_add_ps(c0, c1));
    }
    // Passes the remaining block with out offset to its slot, so lane positions match the blocks.
    if (b < blockCount) CoarseDistancesPortable(blocks + b * stride, query, dims, blockCount - b, out + b * 8);
}

GLYPH_AVX2 float QuantisedDifferenceAvx2(const float *a, const float *b, int n, int16_t *difference, float *step) {
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    __m256 squared8 = _mm256_setzero_ps(), peak8 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i));
        squared8 = _mm256_fmadd_ps(d, d, squared8);
        // andnot with the sign bit clears it, giving |d| lane by lane; starting peak8 at zero
        // keeps the peak non-negative.
        peak8 = _mm256_max_ps(peak8, _mm256_andnot_ps(signBit, d));
    }
    // Elements past the last multiple of eight are folded in with scalar code after the lanes are
    // reduced.
    float squared = HorizontalSum(squared8), peak = HorizontalMax(peak8);
    for (int t = i; t < n; ++t) {
        const float d = a[t] - b[t];
        squared += d * d;
        peak = std::max(peak, std::fabs(d));
    }
    // A zero peak means every difference is zero, and dividing by it below would fail.
    if (!(peak > 0.0f)) {
        std::fill(difference, difference + n, int16_t(0));
        *step = 0.0f;
        return squared;
    }
    const float toSteps = float(kDifferenceSteps) / peak;
    const __m256 scale = _mm256_set1_ps(toSteps), hi = _mm256_set1_ps(float(kDifferenceSteps)),
                 lo = _mm256_set1_ps(-float(kDifferenceSteps));
    i = 0;
    // Sixteen per pass because packs joins two eight-float results into one vector of sixteen
    // int16.
    for (; i + 16 <= n; i += 16) {
        __m256 d0 = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)), scale);
        __m256 d1 = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8)), scale);
        // Clamping before conversion matches ToStep, so both versions store the same steps.
        d0 = _mm256_min_ps(_mm256_max_ps(d0, lo), hi);
        d1 = _mm256_min_ps(_mm256_max_ps(d1, lo), hi);
        // cvtps rounds half to even; packs interleaves the 128-bit halves,
        // which the permute puts back in order.
        const __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(d0), _mm256_cvtps_epi32(d1));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(difference + i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    // Elements past the last multiple of sixteen go through ToStep with the same scale, so they
    // round like the vector lanes.
    for (; i < n; ++i) difference[i] = ToStep((a[i] - b[i]) * toSteps);
    *step = peak / float(kDifferenceSteps);
    return squared;
}

// Sixteen int8 axis values widened to int16 meet sixteen differences in one
// multiply-add of pairs; two axes at a time for independent sums.
GLYPH_AVX2 void AxisDotsAvx2(const int8_t *axes, const int16_t *difference, int n, int axisCount, int32_t *out) {
    // n rounded down to a multiple of 16; the rest is summed in scalar code.
    const int whole = n & ~15;
    int j = 0;
    for (; j + 2 <= axisCount; j += 2) {
        const int8_t *x0 = axes + size_t(j) * n, *x1 = x0 + n;
        __m256i s0 = _mm256_setzero_si256(), s1 = _mm256_setzero_si256();
        for (int k = 0; k < whole; k += 16) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(difference + k));
            const __m256i w0 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x0 + k)));
            const __m256i w1 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x1 + k)));
            // madd multiplies int16 pairs and adds neighbours into int32; each product is at most
            // 127 × 16383, so a pair cannot overflow.
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(w0, d));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(w1, d));
        }
        int32_t t0 = HorizontalSum(s0), t1 = HorizontalSum(s1);
        for (int k = whole; k < n; ++k) {
            t0 += int32_t(x0[k]) * difference[k];
            t1 += int32_t(x1[k]) * difference[k];
        }
        out[j] = t0;
        out[j + 1] = t1;
    }
    // An odd last axis is handed to the portable loop at its offset.
    if (j < axisCount) AxisDotsPortable(axes + size_t(j) * n, difference, n, axisCount - j, out + j);
}

#endif  // GLYPH_HAVE_AVX2

}  // namespace

// The function-local static is built on first call and shared after that.
const DistanceLoops &PortableDistanceLoops() {
    static const DistanceLoops loops = {"portable", CoarseDistancesPortable, QuantisedDifferencePortable,
                                        AxisDotsPortable};
    return loops;
}

const DistanceLoops *Avx2DistanceLoops() {
#ifdef GLYPH_HAVE_AVX2
    // Both features are checked once and cached; a processor lacking either gets null and the
    // portable loops.
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    static const DistanceLoops loops = {"avx2", CoarseDistancesAvx2, QuantisedDifferenceAvx2, AxisDotsAvx2};
    return usable ? &loops : nullptr;
#else
    return nullptr;
#endif
}

const DistanceLoops &FastestDistanceLoops() {
    const DistanceLoops *avx2 = Avx2DistanceLoops();
    return avx2 ? *avx2 : PortableDistanceLoops();
}

}  // namespace glyph
