#include "image/MedianFilter.h"

#include <algorithm>
#include <vector>

#include "image/PixelOps.h"

namespace {
inline void Sort2(uint8_t &a, uint8_t &b) {
    if (a > b) std::swap(a, b);
}
inline uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}
}  // namespace

bool MedianFilter(const CRawImage &src, CRawImage &dst) {
    if (&src == &dst || src.IsEmpty() || (src.bitsPerPixel != 8 && src.bitsPerPixel != 24))
        return false;
    if (!CreateLike(dst, src, src.width, src.height, src.bitsPerPixel)) return false;
    if (src.width < 3 || src.height < 3) return true;
    const int ch = BytesPerPixel(src.bitsPerPixel);
    const int n = src.width * ch;
    // Each column of three is sorted once and shared by three windows; the
    // median of nine is then the median of (max of lows, median of mids,
    // min of highs) over three neighbouring columns.
    std::vector<uint8_t> lo(n), mid(n), hi(n);
    for (int y = 1; y < src.height - 1; ++y) {
        const uint8_t *a = src.rows[y - 1], *b = src.rows[y], *c = src.rows[y + 1];
        for (int i = 0; i < n; ++i) {
            uint8_t p = a[i], q = b[i], r = c[i];
            Sort2(p, q);
            Sort2(q, r);
            Sort2(p, q);
            lo[i] = p;
            mid[i] = q;
            hi[i] = r;
        }
        uint8_t *d = dst.rows[y];
        for (int i = ch; i < n - ch; ++i) {
            const uint8_t maxLo = std::max({lo[i - ch], lo[i], lo[i + ch]});
            const uint8_t medMid = Median3(mid[i - ch], mid[i], mid[i + ch]);
            const uint8_t minHi = std::min({hi[i - ch], hi[i], hi[i + ch]});
            d[i] = Median3(maxLo, medMid, minHi);
        }
    }
    return true;
}

bool MedianFilterInPlace(CRawImage &image) {
    return ReplaceWithResult(image, [](const CRawImage &src, CRawImage &dst) {
        return MedianFilter(src, dst);
    });
}
