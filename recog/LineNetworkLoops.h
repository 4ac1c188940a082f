// The inner loops of the Latin line reader's network: weighted sums of rows.
// A portable version and an AVX2 version picked once at run time when the
// processor has it. Both sum the taps of an output in the same order; the AVX2
// version fuses multiply and add, so scores may differ in the last bits, never
// by enough to change what a line reads as (the tests check the text).
#pragma once

#include <cstddef>

struct LineNetworkLoops {
    const char *name;
    // For every output channel o and position p < n:
    //   out[o * outStride + p] = bias[o] + sum over q < tapCount of
    //                            weights[o * tapCount + q] * taps[q][p]
    // then max(0, .) when `relu`. Each tap is a row of at least n readable
    // floats; out must not overlap them.
    void (*weightedRows)(const float *const *taps, int tapCount, const float *weights,
                         const float *bias, int outChannels, int n, bool relu, float *out,
                         size_t outStride);
};

const LineNetworkLoops &PortableLineNetworkLoops();
// The AVX2 loops, or null when the processor or the compiler lacks them.
const LineNetworkLoops *Avx2LineNetworkLoops();
// What the reader uses: AVX2 where it runs, the portable loops elsewhere.
const LineNetworkLoops &BestLineNetworkLoops();
