/*
 * Computes the network's main inner sum: for each output channel, its bias plus each tap row times
 * that channel's weight for the tap, optionally clipped at zero by ReLU. The portable loop handles
 * any processor, and the AVX2 loop works through blocks of four channels and sixteen positions,
 * with a scalar tail for leftover channels. Avx2LineNetworkLoops checks the processor once and
 * returns null when AVX2 or FMA is missing. BestLineNetworkLoops prefers the AVX2 table and
 * otherwise falls back to the portable one.
 */
#include "recog/LineNetworkLoops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Only x86 builds with GCC or Clang get the AVX2 path, because it relies on their target attribute
// and __builtin_cpu_supports.
#define LINE_NETWORK_HAVE_AVX2 1
#include <immintrin.h>
#endif

namespace {

// Four output channels at a time share every load of a tap row.
constexpr int kChannelBlock = 4;

// Per channel, the row starts at the bias and adds the taps in ascending q, so each position sums
// in the same order as the AVX2 path.
void WeightedRowsPortable(const float *const *taps, int tapCount, const float *weights,
                          const float *bias, int outChannels, int n, bool relu, float *out,
                          size_t outStride) {
    for (int o = 0; o < outChannels; ++o) {
        float *row = out + size_t(o) * outStride;
        std::fill(row, row + n, bias[o]);
        const float *w = weights + size_t(o) * tapCount;
        for (int q = 0; q < tapCount; ++q) {
            const float wq = w[q];
            const float *src = taps[q];
            for (int p = 0; p < n; ++p) row[p] += wq * src[p];
        }
        if (relu)
            for (int p = 0; p < n; ++p) row[p] = std::max(row[p], 0.0f);
    }
}

#ifdef LINE_NETWORK_HAVE_AVX2
// Only these functions are compiled for AVX2 and FMA, so they must run only after the runtime
// check in Avx2LineNetworkLoops has passed.
#define LINE_NETWORK_AVX2 __attribute__((target("avx2,fma")))

// Up to sixteen positions of four channels: eight accumulators, enough to
// hide the latency of the fused multiply-adds. A block shorter than sixteen
// reads and writes through masks, so no row is read past its end.
LINE_NETWORK_AVX2 void Block4x16(const float *const *taps, int tapCount, const float *weights,
                                 const float *bias, int p, int count, bool relu, float *out,
                                 size_t outStride) {
    // Eight all-ones lanes followed by sixteen zeros: loading eight lanes from kLanes + 8 - k
    // enables the first k. For count 11, first is 8 and second is 3, so maskA enables all eight
    // lanes and maskB enables lanes 0 to 2; for count 5, maskB starts at kLanes + 8 and is all
    // zeros.
    alignas(32) static const int32_t kLanes[24] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0,
                                                   0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0};
    const int first = count < 8 ? count : 8, second = count - first;
    const __m256i maskA = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kLanes + 8 - first));
    const __m256i maskB = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kLanes + 8 - second));
    __m256 acc[kChannelBlock][2];
    for (int r = 0; r < kChannelBlock; ++r) acc[r][0] = acc[r][1] = _mm256_set1_ps(bias[r]);
    // A full block uses plain unaligned loads and skips the masks.
    if (count == 16) {
        for (int q = 0; q < tapCount; ++q) {
            const __m256 a = _mm256_loadu_ps(taps[q] + p);
            const __m256 b = _mm256_loadu_ps(taps[q] + p + 8);
            for (int r = 0; r < kChannelBlock; ++r) {
                // Weight of channel r of this block for tap q, broadcast to every lane.
                const __m256 w = _mm256_broadcast_ss(weights + size_t(r) * tapCount + q);
                acc[r][0] = _mm256_fmadd_ps(w, a, acc[r][0]);
                acc[r][1] = _mm256_fmadd_ps(w, b, acc[r][1]);
            }
        }
    } else {
        for (int q = 0; q < tapCount; ++q) {
            const __m256 a = _mm256_maskload_ps(taps[q] + p, maskA);
            const __m256 b = _mm256_maskload_ps(taps[q] + p + 8, maskB);
            for (int r = 0; r < kChannelBlock; ++r) {
                const __m256 w = _mm256_broadcast_ss(weights + size_t(r) * tapCount + q);
                acc[r][0] = _mm256_fmadd_ps(w, a, acc[r][0]);
                acc[r][1] = _mm256_fmadd_ps(w, b, acc[r][1]);
            }
        }
    }
    const __m256 zero = _mm256_setzero_ps();
    for (int r = 0; r < kChannelBlock; ++r) {
        if (relu) {
            acc[r][0] = _mm256_max_ps(acc[r][0], zero);
            acc[r][1] = _mm256_max_ps(acc[r][1], zero);
        }
        // Masked stores leave positions at or past n untouched, even though the output row's
        // stride may be wider.
        _mm256_maskstore_ps(out + size_t(r) * outStride + p, maskA, acc[r][0]);
        _mm256_maskstore_ps(out + size_t(r) * outStride + p + 8, maskB, acc[r][1]);
    }
}

LINE_NETWORK_AVX2 void WeightedRowsAvx2(const float *const *taps, int tapCount,
                                        const float *weights, const float *bias, int outChannels,
                                        int n, bool relu, float *out, size_t outStride) {
    int o = 0;
    // Each group of four channels covers every position in steps of sixteen; the last step gets
    // count n - p, from 1 to 16.
    for (; o + kChannelBlock <= outChannels; o += kChannelBlock)
        for (int p = 0; p < n; p += 16)
            Block4x16(taps, tapCount, weights + size_t(o) * tapCount, bias + o, p,
                      n - p < 16 ? n - p : 16, relu, out + size_t(o) * outStride, outStride);
    // Channels left over by the blocks, one at a time.
    for (; o < outChannels; ++o) {
        const float *w = weights + size_t(o) * tapCount;
        float *row = out + size_t(o) * outStride;
        for (int p = 0; p < n; ++p) {
            float sum = bias[o];
            // std::fma is used so the leftover channels fuse multiply and add the same way the
            // vector blocks do.
            for (int q = 0; q < tapCount; ++q) sum = std::fma(w[q], taps[q][p], sum);
            row[p] = relu ? std::max(sum, 0.0f) : sum;
        }
    }
}
#endif  // LINE_NETWORK_HAVE_AVX2

}  // namespace

const LineNetworkLoops &PortableLineNetworkLoops() {
    static const LineNetworkLoops loops = {"portable", WeightedRowsPortable};
    return loops;
}

const LineNetworkLoops *Avx2LineNetworkLoops() {
#ifdef LINE_NETWORK_HAVE_AVX2
    // Static locals are initialised once on first call, so the CPU query runs only once.
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    static const LineNetworkLoops loops = {"avx2", WeightedRowsAvx2};
    return usable ? &loops : nullptr;
#else
    return nullptr;
#endif
}

const LineNetworkLoops &BestLineNetworkLoops() {
    const LineNetworkLoops *avx2 = Avx2LineNetworkLoops();
    return avx2 ? *avx2 : PortableLineNetworkLoops();
}
