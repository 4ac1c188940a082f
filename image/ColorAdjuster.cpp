/*
 * Stretches gray or colour images through a 256-entry table built from a gray-level histogram:
 * BuildTable picks the cut points, then ApplyTable maps every byte through the table, into a new
 * image for ProcessTo or over the source for ProcessInPlace. Any mode other than 0 is refused.
 */
#include "image/ColorAdjuster.h"

#include <cstring>

#include "image/PixelOps.h"

bool CColorAdjuster::BuildTable(uint8_t table[256]) const {
    const CRawImage &src = source_;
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
    // A 1000 x 1000 image gives a limit of 3921; when no level from 1 to 254 builds past it, low
    // stays 0 and high stays 255.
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
    // With low 20 and high 220, level 120 maps to 127; levels outside the cut points are bounded
    // by ClampByte.
    for (int v = 0; v < 256; ++v) table[v] = ClampByte((v - low) * 255 / (high - low));
    return true;
}

void CColorAdjuster::ApplyTable(const uint8_t table[256], const CRawImage &from, CRawImage &to) const {
    // In colour every channel byte goes through the same luminance-based table.
    const int n = from.width * BytesPerPixel(from.bitsPerPixel);
    for (int y = 0; y < from.height; ++y) {
        const uint8_t *s = from.rows[y];
        uint8_t *d = to.rows[y];
        for (int i = 0; i < n; ++i) d[i] = table[s[i]];
    }
}

bool CColorAdjuster::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    if (mode_ != 0 || src.IsEmpty() || (src.bitsPerPixel != 8 && src.bitsPerPixel != 24))
        return false;
    uint8_t table[256];
    if (!BuildTable(table)) return false;
    if (!CreateLike(dst, src, src.width, src.height, src.bitsPerPixel)) return false;
    ApplyTable(table, src, dst);
    return true;
}

bool CColorAdjuster::ProcessInPlace() {
    CRawImage &src = source_;
    if (mode_ != 0 || src.IsEmpty() || (src.bitsPerPixel != 8 && src.bitsPerPixel != 24))
        return false;
    uint8_t table[256];
    if (!BuildTable(table)) return false;
    ApplyTable(table, src, src);
    return true;
}
