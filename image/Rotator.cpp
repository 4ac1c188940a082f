/*
 * Turns images by quarter turns, and sends both rotation processors to that routine. QuarterTurn
 * checks the source and the mode, then sizes dst, swapping the sides for modes 1 and 3. It moves
 * pixels one source row at a time, with separate paths for 1-bit, 8-bit and 3-byte pixels. Each
 * ProcessTo checks its source and hands modes 1 to 3 to QuarterTurn. Otherwise it copies the
 * source unchanged when the slope or angle is below 1e-7 in magnitude.
 */
#include "image/Rotator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/PixelOps.h"

int QuarterTurn(const CRawImage &src, CRawImage &dst, int mode) {
    if (src.IsEmpty() || !IsSupportedDepth(src.bitsPerPixel)) return 0;
    if (mode < 1 || mode > 3) return 0;
    const int w = src.width, h = src.height;
    // For a 4x2 source, modes 1 and 3 give a 2x4 result and mode 2 keeps 4x2.
    const int outW = mode == 2 ? w : h, outH = mode == 2 ? h : w;
    if (!CreateLike(dst, src, outW, outH, src.bitsPerPixel)) return 0;
    if (mode == 2) {
        // Swap-free: each output row is a mirrored source row.
        for (int y = 0; y < h; ++y) {
            const uint8_t *s = src.rows[h - 1 - y];
            uint8_t *d = dst.rows[y];
            if (src.bitsPerPixel == 1) {
                // Only set source bits are written; clear bits are not touched in dst.
                for (int x = 0; x < w; ++x)
                    if (s[x >> 3] & BitMask(x)) dst.SetBit(w - 1 - x, y, true);
            } else {
                const int ch = BytesPerPixel(src.bitsPerPixel);
                for (int x = 0; x < w; ++x)
                    std::memcpy(d + (w - 1 - x) * ch, s + x * ch, ch);
            }
        }
        return 1;
    }
    // mode 1: (x, y) -> (h - 1 - y, x); mode 3: (x, y) -> (y, w - 1 - x).
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = src.rows[y];
        // Each source row becomes one output column. In mode 1 row y goes to column h - 1 - y, so
        // row 0 of a 2-row source lands in column 1; in mode 3 it goes to column y.
        const int dx = mode == 1 ? h - 1 - y : y;
        if (src.bitsPerPixel == 1) {
            for (int x = 0; x < w; ++x)
                if (s[x >> 3] & BitMask(x)) dst.SetBit(dx, mode == 1 ? x : w - 1 - x, true);
        } else if (src.bitsPerPixel == 8) {
            for (int x = 0; x < w; ++x) dst.rows[mode == 1 ? x : w - 1 - x][dx] = s[x];
        } else {
            for (int x = 0; x < w; ++x)
                std::memcpy(dst.rows[mode == 1 ? x : w - 1 - x] + dx * 3, s + x * 3, 3);
        }
    }
    return 1;
}

int CRotator::ProcessTo(CRawImage &dst) {
    if (source_.IsEmpty() || !IsSupportedDepth(source_.bitsPerPixel)) return 0;
    if (mode_ >= 1 && mode_ <= 3) return QuarterTurn(source_, dst, mode_);
    // The negated comparison also sends a NaN slope to the plain copy.
    if (!(std::fabs(slope_) >= 1e-7)) return dst.CopyFrom(source_);
    return 0;
}

int CRotateProcessor::ProcessTo(CRawImage &dst) {
    if (source_.IsEmpty() || !IsSupportedDepth(source_.bitsPerPixel)) return 0;
    if (mode_ >= 1 && mode_ <= 3) return QuarterTurn(source_, dst, mode_);
    if (!(std::fabs(angle_) >= 1e-7)) return dst.CopyFrom(source_);
    return 0;
}
