/*
 * Moves and sets bits in packed 1-bit rows, with the most significant bit leftmost, and turns
 * per-pixel comparisons into such rows. Positions are bit indexes counted from the start of each
 * buffer.
 */
#include "image/PixelOps.h"

void CopyBits(const uint8_t *src, int srcX, uint8_t *dst, int dstX, int count) {
    if (count <= 0) return;
    if ((srcX & 7) == 0 && (dstX & 7) == 0) {
        // Byte-aligned: whole bytes, then the partial tail.
        const uint8_t *s = src + (srcX >> 3);
        uint8_t *d = dst + (dstX >> 3);
        int whole = count >> 3;
        for (int i = 0; i < whole; ++i) d[i] = s[i];
        int rest = count & 7;
        if (rest) {
            // The mask keeps the top rest bits. For rest 3, 0xFF00 >> 3 is 0x1FE0, which casts to
            // 0xE0. The other bits of that last destination byte stay untouched.
            uint8_t mask = static_cast<uint8_t>(0xFF00u >> rest);
            d[whole] = static_cast<uint8_t>((d[whole] & ~mask) | (s[whole] & mask));
        }
        return;
    }
    // Starts that are not byte-aligned fall back to one bit at a time.
    for (int i = 0; i < count; ++i) {
        int sx = srcX + i, dx = dstX + i;
        if (src[sx >> 3] & BitMask(sx)) dst[dx >> 3] |= BitMask(dx);
        else dst[dx >> 3] &= static_cast<uint8_t>(~BitMask(dx));
    }
}

void OrBits(const uint8_t *src, int srcX, uint8_t *dst, int dstX, int count) {
    for (int i = 0; i < count; ++i) {
        int sx = srcX + i, dx = dstX + i;
        if (src[sx >> 3] & BitMask(sx)) dst[dx >> 3] |= BitMask(dx);
    }
}

namespace {
// Packs eight comparisons into one output byte without branches.
template <typename Below>
void PackBits(int width, uint8_t *out, Below below) {
    for (int x0 = 0; x0 < width; x0 += 8) {
        const int n = width - x0 < 8 ? width - x0 : 8;
        unsigned bits = 0;
        // Bit 7 - i matches BitMask, so the leftmost column lands in the high bit. For width 10,
        // the second byte gets only its top two bits.
        for (int i = 0; i < n; ++i) bits |= static_cast<unsigned>(below(x0 + i)) << (7 - i);
        // Bits are ORed in, so the output row must start cleared, and marks already set survive.
        out[x0 >> 3] |= static_cast<uint8_t>(bits);
    }
}
}  // namespace

void MarkBelow(const uint8_t *values, const uint8_t *limits, int width, uint8_t *out) {
    PackBits(width, out, [=](int x) { return values[x] < limits[x]; });
}

void MarkBelow(const uint8_t *values, int limit, int width, uint8_t *out) {
    PackBits(width, out, [=](int x) { return values[x] < limit; });
}
