#include "image/BlockContrastBinary.h"

#include <algorithm>
#include <vector>

#include "image/PixelOps.h"

namespace {

// 7 x 7 Gaussian, K[|dy|][|dx|]; the full kernel sums to about 2^15 and the
// half with dx + dy even to about 2^14.
const int kKernel[4][4] = {
    {2113, 1807, 1056, 234},
    {1807, 1549, 915, 211},
    {1056, 915, 540, 117},
    {234, 211, 117, 23},
};

// Working rows for the smoothing of one image row.
struct SmoothBuffers {
    std::vector<int32_t> pair[4];  // pair[d][x] = row[y - d][x] + row[y + d][x] (pair[0]: row y)
    explicit SmoothBuffers(int width) {
        for (auto &p : pair) p.resize(width);
    }
};

// Smoothed values of row y (3 <= y <= height - 4) into g.
void SmoothRow(uint8_t *const *gray, int width, int y, SmoothBuffers &buf, int32_t *g) {
    // Rows y - d and y + d share kernel weights and column parity, so they
    // are added first; the interior uses only offsets with dx + dy even.
    int32_t *p0 = buf.pair[0].data(), *p1 = buf.pair[1].data();
    int32_t *p2 = buf.pair[2].data(), *p3 = buf.pair[3].data();
    const uint8_t *r0 = gray[y];
    const uint8_t *a1 = gray[y - 1], *b1 = gray[y + 1];
    const uint8_t *a2 = gray[y - 2], *b2 = gray[y + 2];
    const uint8_t *a3 = gray[y - 3], *b3 = gray[y + 3];
    for (int x = 0; x < width; ++x) {
        p0[x] = r0[x];
        p1[x] = a1[x] + b1[x];
        p2[x] = a2[x] + b2[x];
        p3[x] = a3[x] + b3[x];
    }
    const int x0 = 3, x1 = width - 4;
    const int k00 = kKernel[0][0], k02 = kKernel[0][2], k11 = kKernel[1][1], k13 = kKernel[1][3];
    const int k20 = kKernel[2][0], k22 = kKernel[2][2], k31 = kKernel[3][1], k33 = kKernel[3][3];
    for (int x = x0; x <= x1; ++x) {
        const int32_t sum = k00 * p0[x] + k02 * (p0[x - 2] + p0[x + 2]) +
                            k11 * (p1[x - 1] + p1[x + 1]) + k13 * (p1[x - 3] + p1[x + 3]) +
                            k20 * p2[x] + k22 * (p2[x - 2] + p2[x + 2]) +
                            k31 * (p3[x - 1] + p3[x + 1]) + k33 * (p3[x - 3] + p3[x + 3]);
        g[x] = sum >> 14;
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

void CBlockContrastBinary::Run(uint8_t *const *gray, int width, int height, uint8_t *const *out) {
    if (width <= 0 || height <= 0) return;
    const int bw = (width + 7) / 8, bh = (height + 7) / 8;
    std::vector<int32_t> lo(static_cast<size_t>(bw) * bh, 1 << 30), hi(lo.size(), -1);
    SmoothBuffers buffers(width);
    std::vector<int32_t> g(width);
    for (int y = 3; y <= height - 4; ++y) {
        SmoothRow(gray, width, y, buffers, g.data());
        int32_t *blo = &lo[static_cast<size_t>(y / 8) * bw];
        int32_t *bhi = &hi[static_cast<size_t>(y / 8) * bw];
        for (int bx = 0; bx < bw; ++bx) {
            const int end = std::min(bx * 8 + 8, width);
            int32_t mn = blo[bx], mx = bhi[bx];
            for (int x = bx * 8; x < end; ++x) {
                mn = std::min(mn, g[x]);
                mx = std::max(mx, g[x]);
            }
            blo[bx] = mn;
            bhi[bx] = mx;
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
    // The column sums carry one spare entry at each end for the edge columns.
    std::vector<int32_t> columnSum(width + 2), limit(width);
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t *a = gray[y - 1], *b = gray[y], *c = gray[y + 1];
        int32_t *v = columnSum.data() + 1;
        for (int x = 0; x < width; ++x) v[x] = a[x] + 2 * b[x] + c[x];
        v[-1] = v[0];
        v[width] = v[width - 1];
        const int32_t *blockRow = &level[static_cast<size_t>(y / 8) * bw];
        for (int x = 0; x < width; ++x) limit[x] = 16 * blockRow[x >> 3];
        uint8_t *o = out[y];
        for (int x0 = 0; x0 < width; x0 += 8) {
            uint8_t bits = 0;
            const int end = std::min(x0 + 8, width);
            for (int x = x0; x < end; ++x)
                if (v[x - 1] + 2 * v[x] + v[x + 1] < limit[x]) bits |= BitMask(x);
            o[x0 >> 3] |= bits;
        }
    }
}
