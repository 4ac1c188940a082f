// Small pixel and row helpers shared by the raster type and the image
// operations. Nothing here knows the raster type itself.
#pragma once

#include <cstdint>

// Bit mask for column x of a 1-bit row (most significant bit leftmost).
inline uint8_t BitMask(int x) { return static_cast<uint8_t>(0x80u >> (x & 7)); }

// Bytes per pixel for 8 and 24 bits, 0 for 1 bit.
inline int BytesPerPixel(int bitsPerPixel) { return bitsPerPixel / 8; }

inline bool IsSupportedDepth(int bitsPerPixel) {
    return bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24;
}

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Copies `count` bits from src (starting at bit srcX) to dst (starting at
// bit dstX); a set source bit sets the destination bit, a clear one clears it.
void CopyBits(const uint8_t *src, int srcX, uint8_t *dst, int dstX, int count);
// Same, but only sets bits (black already in dst stays black).
void OrBits(const uint8_t *src, int srcX, uint8_t *dst, int dstX, int count);

// floor(sum / n) for sum >= 0 without a per-pixel integer division: the
// half-unit offset keeps the rounded product on the right side of the
// integer while n and sum stay moderate (otherwise it divides).
class CExactDivider {
public:
    explicit CExactDivider(int64_t n) : n_(n > 0 ? n : 1), inverse_(1.0 / static_cast<double>(n_)) {}
    int64_t operator()(int64_t sum) const {
        if (n_ >= 1000000 || sum >= (int64_t{1} << 32)) return sum / n_;
        return static_cast<int64_t>((static_cast<double>(sum) + 0.5) * inverse_);
    }

private:
    int64_t n_;
    double inverse_;
};

// Sets the 1-bit output of every column whose value is below its limit
// (per column, or one limit for the row); bits already set stay set.
void MarkBelow(const uint8_t *values, const uint8_t *limits, int width, uint8_t *out);
void MarkBelow(const uint8_t *values, int limit, int width, uint8_t *out);
