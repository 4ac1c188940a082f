/*
 * Rectangle, depth-change and resampling processors that work on the source_ image held by
 * CImageProcessor. Each ProcessTo refuses an empty source or an unsupported depth, clamps its
 * bounds, then builds dst with CreateLike or Create and copies pixels into it. CReverser, and
 * CEraseRect when inside_ is non-zero, change the source itself and then copy it whole to dst, so
 * the source is changed too. The other ProcessTo paths leave the source as it is.
 */
#include "image/BasicProcessors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "image/PixelOps.h"

// Bounds are half-open and clamped to the image: on a 10-pixel-wide source, left -5 and right 20
// become 0 and 10, giving width 10. No overlap at all is refused rather than giving an empty
// image.
bool CCropper::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    if (src.IsEmpty() || !IsSupportedDepth(src.bitsPerPixel)) return false;
    int left = std::max(left_, 0), top = std::max(top_, 0);
    int right = std::min(right_, src.width), bottom = std::min(bottom_, src.height);
    if (right <= left || bottom <= top) return false;
    int w = right - left, h = bottom - top;
    if (!CreateLike(dst, src, w, h, src.bitsPerPixel)) return false;
    if (src.bitsPerPixel == 1) {
        // 1-bit rows go through CopyBits because left need not fall on a byte boundary.
        for (int y = 0; y < h; ++y) CopyBits(src.rows[top + y], left, dst.rows[y], 0, w);
    } else {
        int bpp = BytesPerPixel(src.bitsPerPixel);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst.rows[y], src.rows[top + y] + static_cast<size_t>(left) * bpp,
                        static_cast<size_t>(w) * bpp);
    }
    return true;
}

namespace {
// Half-open bounds clamped to the image; an area that misses the image returns without touching
// anything. Only the exact 0,0,0,0 tuple means the whole image, so 0,0,0,5 is an empty area.
void InvertRect(CRawImage &img, int left, int top, int right, int bottom) {
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        right = img.width;
        bottom = img.height;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, img.width);
    bottom = std::min(bottom, img.height);
    if (right <= left || bottom <= top) return;
    for (int y = top; y < bottom; ++y) {
        uint8_t *row = img.rows[y];
        if (img.bitsPerPixel == 1) {
            for (int x = left; x < right; ++x) row[x >> 3] ^= BitMask(x);
        } else {
            int bpp = BytesPerPixel(img.bitsPerPixel);
            // Runs over bytes, so each colour channel is inverted on its own.
            for (int i = left * bpp; i < right * bpp; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
        }
    }
}
}  // namespace

bool CReverser::ProcessInPlace() {
    if (source_.IsEmpty() || !IsSupportedDepth(source_.bitsPerPixel)) return false;
    InvertRect(source_, left_, top_, right_, bottom_);
    return true;
}

// Inverts the source before copying, so source and dst both end up inverted.
bool CReverser::ProcessTo(CRawImage &dst) {
    if (!ProcessInPlace()) return false;
    return dst.CopyFrom(source_);
}

// Unlike the cropper and inverter, bounds here are inclusive: right is clamped to width - 1, so
// left 2 and right 2 paint one column. Any depth other than 1 or 8 bits is written as three bytes
// per pixel.
void CEraseRect::Paint() {
    CRawImage &img = source_;
    int left = std::max(left_, 0), top = std::max(top_, 0);
    int right = std::min(right_, img.width - 1), bottom = std::min(bottom_, img.height - 1);
    if (right < left || bottom < top) return;
    if (img.bitsPerPixel == 1) {
        bool black = (ink_ & 1) != 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) img.SetBit(x, y, black);
    } else if (img.bitsPerPixel == 8) {
        uint8_t v = static_cast<uint8_t>(~ink_ & 0xFF);
        for (int y = top; y <= bottom; ++y)
            std::memset(img.rows[y] + left, v, static_cast<size_t>(right - left + 1));
    } else {
        // Bytes are stored blue, green, red; ink 0x0000FF gives red 0, green 255, blue 255.
        uint8_t b = static_cast<uint8_t>(~(ink_ >> 16) & 0xFF);
        uint8_t g = static_cast<uint8_t>(~(ink_ >> 8) & 0xFF);
        uint8_t r = static_cast<uint8_t>(~ink_ & 0xFF);
        for (int y = top; y <= bottom; ++y) {
            uint8_t *p = img.rows[y] + left * 3;
            for (int x = left; x <= right; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
    }
}

bool CEraseRect::KeepOnly(CRawImage &dst) {
    const CRawImage &src = source_;
    if (!CreateLike(dst, src, src.width, src.height, src.bitsPerPixel)) return false;
    if (src.bitsPerPixel != 1)
        std::memset(dst.pixels, 255, static_cast<size_t>(dst.rowStride) * dst.height);
    // Same clamping as the painted case, but the copied span stops short of
    // right and bottom.
    int left = std::max(left_, 0), top = std::max(top_, 0);
    int right = std::min(right_, src.width - 1), bottom = std::min(bottom_, src.height - 1);
    // A rectangle that clamps to nothing, or to one column or row, still succeeds with no pixel
    // copied.
    if (right <= left || bottom <= top) return true;
    for (int y = top; y < bottom; ++y) {
        if (src.bitsPerPixel == 1) {
            CopyBits(src.rows[y], left, dst.rows[y], left, right - left);
        } else {
            int bpp = BytesPerPixel(src.bitsPerPixel);
            std::memcpy(dst.rows[y] + left * bpp, src.rows[y] + left * bpp,
                        static_cast<size_t>(right - left) * bpp);
        }
    }
    return true;
}

bool CEraseRect::ProcessTo(CRawImage &dst) {
    if (source_.IsEmpty() || !IsSupportedDepth(source_.bitsPerPixel)) return false;
    // Keep-only writes only into dst and leaves the source unchanged; painting changes the source
    // first.
    if (!inside_) return KeepOnly(dst);
    Paint();
    return dst.CopyFrom(source_);
}

bool CEraseRect::ProcessInPlace() {
    if (source_.IsEmpty() || !IsSupportedDepth(source_.bitsPerPixel)) return false;
    if (!inside_) return CImageProcessor::ProcessInPlace();
    Paint();
    return true;
}

bool CBinToGray::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    if (src.IsEmpty() || src.bitsPerPixel != 1) return false;
    if (!CreateLike(dst, src, src.width, src.height, 8)) return false;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t *s = src.rows[y];
        uint8_t *d = dst.rows[y];
        for (int x = 0; x < src.width; ++x) d[x] = (s[x >> 3] & BitMask(x)) ? 0 : 255;
    }
    return true;
}

bool CShrinker::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    const int f = factor_;
    if (src.IsEmpty() || !IsSupportedDepth(src.bitsPerPixel) || f < 1) return false;
    if (f == 1) return dst.CopyFrom(src);
    // Sizes truncate, so trailing pixels are dropped: width 10 with factor 3 gives 3 columns and
    // column 9 is ignored; a factor larger than either side gives 0 and is refused.
    int w = src.width / f, h = src.height / f;
    if (w <= 0 || h <= 0) return false;
    int outDepth = src.bitsPerPixel == 1 ? 8 : src.bitsPerPixel;
    if (!dst.Create(w, h, outDepth, src.xDpi)) return false;
    // Both axes take the source's horizontal resolution.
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
                // Counts black pixels per output column of the current output row; columns from w
                // * f on are skipped.
                for (int x = 0; x < w * f; ++x)
                    if (s[x >> 3] & BitMask(x)) ++count[x / f];
            }
            uint8_t *d = dst.rows[y];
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
        // Integer division truncates: a block of 10, 11, 11, 11 averages to 10.
        for (int i = 0; i < w * channels; ++i) d[i] = static_cast<uint8_t>(sum[i] / area);
    }
    return true;
}

bool CEnlarger::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    if (src.IsEmpty() || (src.bitsPerPixel != 8 && src.bitsPerPixel != 24)) return false;
    // factor_ is an int, so any fractional part is already gone; 1 or less copies unchanged.
    const int k = factor_;
    if (k <= 1) return dst.CopyFrom(src);
    int64_t w64 = static_cast<int64_t>(src.width) * k, h64 = static_cast<int64_t>(src.height) * k;
    if (w64 > INT_MAX / 4 || h64 > INT_MAX / 4) return false;
    const int w = static_cast<int>(w64), h = static_cast<int>(h64);
    if (!dst.Create(w, h, src.bitsPerPixel, 300)) return false;
    dst.xDpi = dst.yDpi = 300;
    const int ch = BytesPerPixel(src.bitsPerPixel);
    // Column tables: source column, its right neighbour and the weight.
    std::vector<int> x0(w), x1(w), wx(w);
    for (int x = 0; x < w; ++x) {
        x0[x] = x / k;
        x1[x] = std::min(x0[x] + 1, src.width - 1);
        // Weights are in 1/2048 units: with k 4, output column 5 reads source columns 1 and 2 with
        // weight 512. The last source column has no right neighbour and is paired with itself.
        wx[x] = (x % k) * 2048 / k;
    }
    for (int y = 0; y < h; ++y) {
        const int sy = y / k, wy = (y % k) * 2048 / k;
        const uint8_t *r0 = src.rows[sy];
        const uint8_t *r1 = src.rows[std::min(sy + 1, src.height - 1)];
        uint8_t *d = dst.rows[y];
        for (int x = 0; x < w; ++x) {
            // The four weights sum to 2048 squared, 2^22, so shifting by 22 turns the weighted sum
            // back into a truncated byte.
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
