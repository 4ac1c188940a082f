#include "image/BlockContrastBinary.h"

#include <algorithm>
#include <vector>

#include "image/RawImage.h"

namespace {

// 7 x 7 Gaussian, K[|dy|][|dx|]; the full kernel sums to about 2^15 and the
// half with dx + dy even to about 2^14.
const int kKernel[4][4] = {
    {2113, 1807, 1056, 234},
    {1807, 1549, 915, 211},
    {1056, 915, 540, 117},
    {234, 211, 117, 23},
};

// Smoothed values of row y (3 <= y <= height - 4) into g.
void SmoothRow(uint8_t *const *gray, int width, int y, std::vector<int32_t> &acc, int32_t *g) {
    std::fill(acc.begin(), acc.end(), 0);
    // Interior: sparse kernel, row by row so the inner loop vectorises.
    const int x0 = 3, x1 = width - 4;
    if (x1 >= x0) {
        for (int dy = -3; dy <= 3; ++dy) {
            const uint8_t *row = gray[y + dy];
            const int ady = dy < 0 ? -dy : dy;
            for (int dx = -3; dx <= 3; ++dx) {
                if ((dx + dy) & 1) continue;
                const int k = kKernel[ady][dx < 0 ? -dx : dx];
                const uint8_t *src = row + dx;
                int32_t *a = acc.data();
                for (int x = x0; x <= x1; ++x) a[x] += k * src[x];
            }
        }
        for (int x = x0; x <= x1; ++x) g[x] = acc[x] >> 14;
    }
    // Three outer columns on each side: full kernel, columns clamped.
    for (int x = 0; x < width; ++x) {
        if (x >= x0 && x <= x1) {
            x = x1;
            continue;
        }
        int32_t sum = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            const uint8_t *row = gray[y + dy];
            const int ady = dy < 0 ? -dy : dy;
            for (int dx = -3; dx <= 3; ++dx) {
                const int sx = std::min(std::max(x + dx, 0), width - 1);
                sum += kKernel[ady][dx < 0 ? -dx : dx] * row[sx];
            }
        }
        g[x] = sum >> 15;
    }
}

}  // namespace

int CBlockContrastBinary::Run(uint8_t *const *gray, int width, int height, uint8_t *const *out) {
    if (width <= 0 || height <= 0) return 0;
    const int bw = (width + 7) / 8, bh = (height + 7) / 8;
    std::vector<int32_t> lo(static_cast<size_t>(bw) * bh, 1 << 30), hi(lo.size(), -1);
    std::vector<int32_t> acc(width), g(width);
    for (int y = 3; y <= height - 4; ++y) {
        SmoothRow(gray, width, y, acc, g.data());
        int32_t *blo = &lo[static_cast<size_t>(y / 8) * bw];
        int32_t *bhi = &hi[static_cast<size_t>(y / 8) * bw];
        for (int x = 0; x < width; ++x) {
            blo[x >> 3] = std::min(blo[x >> 3], g[x]);
            bhi[x >> 3] = std::max(bhi[x >> 3], g[x]);
        }
    }
    // 0 marks a block without enough contrast to set its own threshold.
    std::vector<int32_t> level(lo.size(), 0), next(lo.size());
    for (size_t i = 0; i < level.size(); ++i)
        if (hi[i] >= 0 && hi[i] - lo[i] > 40) level[i] = (lo[i] + hi[i]) / 2;

    // Two smoothing passes over every block, then fill the rest from their
    // neighbours until nothing changes.
    for (int pass = 0; pass < 100; ++pass) {
        const bool allBlocks = pass < 2;
        bool changed = false;
        next = level;
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                const size_t i = static_cast<size_t>(by) * bw + bx;
                if (!allBlocks && level[i] != 0) continue;
                int sum = 0, count = 0;
                for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
                    for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx) {
                        const int v = level[static_cast<size_t>(ny) * bw + nx];
                        if (v) {
                            sum += v;
                            ++count;
                        }
                    }
                if (count >= 2) {
                    next[i] = (sum + count / 2) / count;
                    changed = true;
                }
            }
        level.swap(next);
        if (!allBlocks && !changed) break;
    }
    for (int32_t &v : level)
        if (v == 0) v = 128;

    // Decision on the 1 2 1 / 2 4 2 / 1 2 1 sum; first and last rows stay white.
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t *a = gray[y - 1], *b = gray[y], *c = gray[y + 1];
        const int32_t *blockRow = &level[static_cast<size_t>(y / 8) * bw];
        uint8_t *o = out[y];
        for (int x = 0; x < width; ++x) {
            const int l = x > 0 ? x - 1 : 0, r = x < width - 1 ? x + 1 : width - 1;
            const int s = a[l] + 2 * a[x] + a[r] + 2 * (b[l] + 2 * b[x] + b[r]) + c[l] + 2 * c[x] + c[r];
            if (s < 16 * blockRow[x >> 3]) o[x >> 3] |= BitMask(x);
        }
    }
    return 1;
}
