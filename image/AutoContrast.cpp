/*
 * Stretches contrast through one lookup table. BuildTable takes a histogram (gray values, or the
 * luma of 24-bit pixels), finds the clipped ends and maps them over 0..255. ApplyTable passes
 * every byte through the table, which treats each colour channel alike.
 */
#include "image/AutoContrast.h"

#include <cstring>

#include "image/PixelOps.h"

namespace {

// Fills the 256-entry stretch table; false when the image has no spread.
bool BuildTable(const CRawImage &src, uint8_t table[256]) {
    int64_t hist[256] = {0};
    if (src.bitsPerPixel == 8) {
        for (int y = 0; y < src.height; ++y) {
            const uint8_t *s = src.rows[y];
            for (int x = 0; x < src.width; ++x) ++hist[s[x]];
        }
    } else {
        for (int y = 0; y < src.height; ++y) {
            const uint8_t *s = src.rows[y];
            for (int x = 0; x < src.width; ++x, s += 3)
                ++hist[static_cast<int>(0.299 * s[2] + 0.587 * s[1] + 0.114 * s[0])];
        }
    }
    // Clip 1/255 of the pixels at each end, ignoring pure black and white.
    const int64_t limit = static_cast<int64_t>(src.width) * src.height / 255;
    // If no value in 1..254 passes the limit, low and high stay 0 and 255 and the table leaves
    // values unchanged. 100 x 51 pixels give a limit of 20, and low is the first value whose
    // running count exceeds 20.
    int low = 0, high = 255;
    int64_t count = 0;
    for (int c = 1; c <= 254; ++c) {
        count += hist[c];
        if (count > limit) {
            low = c;
            break;
        }
    }
    count = 0;
    for (int c = 254; c >= 1; --c) {
        count += hist[c];
        if (count > limit) {
            high = c;
            break;
        }
    }
    if (low >= high) return false;
    // With low 20 and high 220, value 120 maps to 100 * 255 / 200 = 127.
    for (int v = 0; v < 256; ++v) table[v] = ClampByte((v - low) * 255 / (high - low));
    return true;
}

// `from` and `to` may be the same image, as the in-place form uses it.
void ApplyTable(const uint8_t table[256], const CRawImage &from, CRawImage &to) {
    const int n = from.width * BytesPerPixel(from.bitsPerPixel);
    for (int y = 0; y < from.height; ++y) {
        const uint8_t *s = from.rows[y];
        uint8_t *d = to.rows[y];
        for (int i = 0; i < n; ++i) d[i] = table[s[i]];
    }
}

bool Stretchable(const CRawImage &image) {
    return !image.IsEmpty() && (image.bitsPerPixel == 8 || image.bitsPerPixel == 24);
}

}  // namespace

bool AutoContrast(const CRawImage &src, CRawImage &dst) {
    if (&src == &dst || !Stretchable(src)) return false;
    uint8_t table[256];
    if (!BuildTable(src, table)) return false;
    if (!CreateLike(dst, src, src.width, src.height, src.bitsPerPixel)) return false;
    ApplyTable(table, src, dst);
    return true;
}

bool AutoContrastInPlace(CRawImage &image) {
    if (!Stretchable(image)) return false;
    uint8_t table[256];
    if (!BuildTable(image, table)) return false;
    ApplyTable(table, image, image);
    return true;
}
