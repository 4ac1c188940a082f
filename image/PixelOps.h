// Small row helpers shared by the processors.
#pragma once

#include <cstdint>

#include "image/RawImage.h"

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

// Creates dst with the given size and depth and the resolution of `like`.
int CreateLike(CRawImage &dst, const CRawImage &like, int width, int height, int bitsPerPixel);
