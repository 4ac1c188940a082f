/*
 * Rectangle operations, 1-bit to gray conversion and whole-factor resizing of raw images. Each
 * copying form refuses a destination that is its own source, as well as an empty or unsupported
 * image, and clips the area to the image first. The in-place forms either work on the image
 * directly or, where the size or depth changes, hand the copying form to ReplaceWithResult.
 */
#include "image/BasicOperations.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "image/PixelOps.h"

namespace {

bool Usable(const CRawImage &image) {
    return !image.IsEmpty() && IsSupportedDepth(image.bitsPerPixel);
}

// The part of `area` that lies on the image; empty when none does.
PixelRect ClampToImage(const CRawImage &image, const PixelRect &area) {
    return area.Intersection(PixelRect{0, 0, image.width, image.height});
}

// 1-bit pixels flip their bit; gray and colour bytes become 255 minus their value, each channel
// alike.
void InvertPixels(CRawImage &img, const PixelRect &area) {
    const PixelRect r = ClampToImage(img, area);
    if (r.IsEmpty()) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t *row = img.rows[y];
        if (img.bitsPerPixel == 1) {
            for (int x = r.left; x < r.right; ++x) row[x >> 3] ^= BitMask(x);
        } else {
            int bpp = BytesPerPixel(img.bitsPerPixel);
            for (int i = r.left * bpp; i < r.right * bpp; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
        }
    }
}

// ink holds red in its low byte, green next and blue in bits 16..23. Each is stored complemented
// in blue, green, red byte order, so ink 0 paints white and 0xFFFFFF black. Gray takes the
// complemented low byte; a 1-bit pixel is set when ink's lowest bit is 1 and cleared otherwise.
void PaintPixels(CRawImage &img, const PixelRect &area, int ink) {
    const PixelRect r = ClampToImage(img, area);
    if (r.IsEmpty()) return;
    if (img.bitsPerPixel == 1) {
        bool black = (ink & 1) != 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) img.SetBit(x, y, black);
    } else if (img.bitsPerPixel == 8) {
        uint8_t v = static_cast<uint8_t>(~ink & 0xFF);
        for (int y = r.top; y < r.bottom; ++y)
            std::memset(img.rows[y] + r.left, v, static_cast<size_t>(r.Width()));
    } else {
        uint8_t b = static_cast<uint8_t>(~(ink >> 16) & 0xFF);
        uint8_t g = static_cast<uint8_t>(~(ink >> 8) & 0xFF);
        uint8_t red = static_cast<uint8_t>(~ink & 0xFF);
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t *p = img.rows[y] + r.left * 3;
            for (int x = r.left; x < r.right; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = red;
            }
        }
    }
}

}  // namespace

bool Crop(const CRawImage &src, CRawImage &dst, const PixelRect &area) {
    if (&src == &dst || !Usable(src)) return false;
    const PixelRect r = ClampToImage(src, area);
    if (r.IsEmpty()) return false;
    const int left = r.left, top = r.top, w = r.Width(), h = r.Height();
    if (!CreateLike(dst, src, w, h, src.bitsPerPixel)) return false;
    if (src.bitsPerPixel == 1) {
        // 1-bit rows are copied from bit offset `left`, since the crop need not start on a byte
        // boundary.
        for (int y = 0; y < h; ++y) CopyBits(src.rows[top + y], left, dst.rows[y], 0, w);
    } else {
        int bpp = BytesPerPixel(src.bitsPerPixel);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst.rows[y], src.rows[top + y] + static_cast<size_t>(left) * bpp,
                        static_cast<size_t>(w) * bpp);
    }
    return true;
}

bool CropInPlace(CRawImage &image, const PixelRect &area) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return Crop(src, dst, area);
    });
}

bool Invert(const CRawImage &src, CRawImage &dst, const PixelRect &area) {
    // dst starts as a full copy, so pixels outside the area keep their values.
    if (&src == &dst || !Usable(src) || !dst.CopyFrom(src)) return false;
    InvertPixels(dst, area);
    return true;
}

bool InvertInPlace(CRawImage &image, const PixelRect &area) {
    if (!Usable(image)) return false;
    InvertPixels(image, area);
    return true;
}

bool InvertInPlace(CRawImage &image) {
    return InvertInPlace(image, PixelRect{0, 0, image.width, image.height});
}

bool PaintRect(const CRawImage &src, CRawImage &dst, const PixelRect &area, int ink) {
    if (&src == &dst || !Usable(src) || !dst.CopyFrom(src)) return false;
    PaintPixels(dst, area, ink);
    return true;
}

bool PaintRectInPlace(CRawImage &image, const PixelRect &area, int ink) {
    if (!Usable(image)) return false;
    PaintPixels(image, area, ink);
    return true;
}

bool KeepOnlyRect(const CRawImage &src, CRawImage &dst, const PixelRect &area) {
    if (&src == &dst || !Usable(src)) return false;
    if (!CreateLike(dst, src, src.width, src.height, src.bitsPerPixel)) return false;
    // Gray and colour backgrounds are filled with 255 across the full row stride; an area off the
    // image leaves only that background.
    if (src.bitsPerPixel != 1)
        std::memset(dst.pixels, 255, static_cast<size_t>(dst.rowStride) * dst.height);
    const PixelRect r = ClampToImage(src, area);
    if (r.IsEmpty()) return true;
    for (int y = r.top; y < r.bottom; ++y) {
        if (src.bitsPerPixel == 1) {
            CopyBits(src.rows[y], r.left, dst.rows[y], r.left, r.Width());
        } else {
            int bpp = BytesPerPixel(src.bitsPerPixel);
            std::memcpy(dst.rows[y] + r.left * bpp, src.rows[y] + r.left * bpp,
                        static_cast<size_t>(r.Width()) * bpp);
        }
    }
    return true;
}

bool KeepOnlyRectInPlace(CRawImage &image, const PixelRect &area) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return KeepOnlyRect(src, dst, area);
    });
}

// Only 1-bit sources are accepted; the result is 8-bit and the same size.
bool BinaryToGray(const CRawImage &src, CRawImage &dst) {
    if (&src == &dst || src.IsEmpty() || src.bitsPerPixel != 1) return false;
    if (!CreateLike(dst, src, src.width, src.height, 8)) return false;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t *s = src.rows[y];
        uint8_t *d = dst.rows[y];
        // A set bit becomes 0 and a clear one 255.
        for (int x = 0; x < src.width; ++x) d[x] = (s[x >> 3] & BitMask(x)) ? 0 : 255;
    }
    return true;
}

bool BinaryToGrayInPlace(CRawImage &image) {
    return ReplaceWithResult(image, [](const CRawImage &src, CRawImage &dst) {
        return BinaryToGray(src, dst);
    });
}

// A 1-bit source yields an 8-bit gray result; other depths keep their depth.
bool Shrink(const CRawImage &src, CRawImage &dst, int factor) {
    const int f = factor;
    if (&src == &dst || !Usable(src) || f < 1) return false;
    if (f == 1) return dst.CopyFrom(src);
    // Integer division drops the last width % f columns and the last height % f rows.
    int w = src.width / f, h = src.height / f;
    if (w <= 0 || h <= 0) return false;
    int outDepth = src.bitsPerPixel == 1 ? 8 : src.bitsPerPixel;
    if (!dst.Create(w, h, outDepth, src.xDpi)) return false;
    dst.xDpi = dst.yDpi = src.xDpi;
    const int64_t area = static_cast<int64_t>(f) * f;
    if (src.bitsPerPixel == 1) {
        // f <= width and height, so f * f fits; the weight is truncated first.
        const int64_t perBlack = 255 / area;
        std::vector<int64_t> count(w);
        for (int y = 0; y < h; ++y) {
            std::fill(count.begin(), count.end(), 0);
            for (int dy = 0; dy < f; ++dy) {
                const uint8_t *s = src.rows[y * f + dy];
                for (int x = 0; x < w * f; ++x)
                    if (s[x >> 3] & BitMask(x)) ++count[x / f];
            }
            uint8_t *d = dst.rows[y];
            // With f = 3, perBlack is 28, so a block with all nine pixels black becomes 255 - 252
            // = 3 and an empty block 255.
            for (int x = 0; x < w; ++x) d[x] = ClampByte(static_cast<int>(255 - perBlack * count[x]));
        }
        return true;
    }
    const int channels = BytesPerPixel(src.bitsPerPixel);
    std::vector<int64_t> sum(static_cast<size_t>(w) * channels);
    for (int y = 0; y < h; ++y) {
        std::fill(sum.begin(), sum.end(), 0);
        for (int dy = 0; dy < f; ++dy) {
            const uint8_t *s = src.rows[y * f + dy];
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < f; ++k)
                    for (int c = 0; c < channels; ++c)
                        sum[x * channels + c] += s[(x * f + k) * channels + c];
        }
        uint8_t *d = dst.rows[y];
        // Each channel is the truncated mean of its f x f block.
        for (int i = 0; i < w * channels; ++i) d[i] = static_cast<uint8_t>(sum[i] / area);
    }
    return true;
}

bool ShrinkInPlace(CRawImage &image, int factor) {
    // Factor 1 leaves the image as it is and succeeds for any non-empty image.
    if (factor == 1) return !image.IsEmpty();
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return Shrink(src, dst, factor);
    });
}

namespace {

bool Enlargeable(const CRawImage &image) {
    return !image.IsEmpty() && (image.bitsPerPixel == 8 || image.bitsPerPixel == 24);
}

// Enlargement by a whole factor of at least 2.
bool EnlargeBy(const CRawImage &src, CRawImage &dst, int k) {
    int64_t w64 = static_cast<int64_t>(src.width) * k, h64 = static_cast<int64_t>(src.height) * k;
    // Sides above INT_MAX / 4 are refused before the narrowing to int.
    if (w64 > INT_MAX / 4 || h64 > INT_MAX / 4) return false;
    const int w = static_cast<int>(w64), h = static_cast<int>(h64);
    if (!dst.Create(w, h, src.bitsPerPixel, 300)) return false;
    // The result is always marked 300 dpi, whatever the source's resolution.
    dst.xDpi = dst.yDpi = 300;
    const int ch = BytesPerPixel(src.bitsPerPixel);
    // Column tables: source column, its right neighbour and the weight.
    std::vector<int> x0(w), x1(w), wx(w);
    for (int x = 0; x < w; ++x) {
        x0[x] = x / k;
        x1[x] = std::min(x0[x] + 1, src.width - 1);
        // Weights are in 2048ths. With k = 4, output column 5 reads source columns 1 and 2, with
        // weight 512 on column 2; the last source column pairs with itself.
        wx[x] = (x % k) * 2048 / k;
    }
    for (int y = 0; y < h; ++y) {
        const int sy = y / k, wy = (y % k) * 2048 / k;
        const uint8_t *r0 = src.rows[sy];
        const uint8_t *r1 = src.rows[std::min(sy + 1, src.height - 1)];
        uint8_t *d = dst.rows[y];
        for (int x = 0; x < w; ++x) {
            // The four products are the bilinear weights and sum to 2048 * 2048 = 2^22, which the
            // shift by 22 divides back out.
            const int a = (2048 - wx[x]) * (2048 - wy), b = wx[x] * (2048 - wy);
            const int c = (2048 - wx[x]) * wy, e = wx[x] * wy;
            const int i0 = x0[x] * ch, i1 = x1[x] * ch;
            for (int j = 0; j < ch; ++j) {
                // At most 255 * 2^22: fits 32 bits.
                const int v = r0[i0 + j] * a + r0[i1 + j] * b + r1[i0 + j] * c + r1[i1 + j] * e;
                d[x * ch + j] = static_cast<uint8_t>(std::min(v >> 22, 255));
            }
        }
    }
    return true;
}

}  // namespace

bool Enlarge(const CRawImage &src, CRawImage &dst, double factor) {
    if (&src == &dst || !Enlargeable(src)) return false;
    // Only the integral part counts; NaN and huge factors are refused.
    if (!(factor >= 2.0)) return dst.CopyFrom(src);
    // Factors from 2 up to 65536 are truncated, so 2.9 enlarges by 2.
    if (factor > 65536.0) return false;
    return EnlargeBy(src, dst, static_cast<int>(factor));
}

bool EnlargeInPlace(CRawImage &image, double factor) {
    if (!Enlargeable(image)) return false;
    // A factor below 2 leaves the image untouched and succeeds.
    if (!(factor >= 2.0)) return true;
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return Enlarge(src, dst, factor);
    });
}
