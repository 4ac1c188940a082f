/*
 * Window-based methods: local mean, Niblack, and two methods that compare a large and a small
 * window mean. Each reads clipped or mirrored window sums from CWindowSum row by row and sets bits
 * in output rows that start white. Images or windows too small fall back to one global level: the
 * gray mean, or a Niblack level over the whole image. HalfSizes derives the card method's window
 * half sizes from the image size before its Run builds sums.
 */
#include "image/LocalThreshold.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "image/GlobalThreshold.h"
#include "image/PixelOps.h"
#include "image/WindowSum.h"

int GrayMean(uint8_t *const *gray, int width, int height) {
    int64_t sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += gray[y][x];
    const int64_t n = static_cast<int64_t>(width) * height;
    // The mean is truncated, and 0 for an empty plane.
    return n ? static_cast<int>(sum / n) : 0;
}

bool CLocalMeanThreshold::Run(uint8_t *const *gray, int width, int height, uint8_t *const *out) {
    if (width <= 0 || height <= 0) return false;
    const int r = radius_;
    CWindowSum sums(gray, width, height, r, r, r, r, WindowBorder::Clip);
    std::vector<int64_t> s(width);
    for (int y = 0; y < height; ++y) {
        sums.SumsForRow(y, s.data());
        // Clipped rows: y = 2 with r = 4 spans rows 0..6, so border means divide by the true pixel
        // count.
        const int rows = std::min(y + r, height - 1) - std::max(y - r, 0) + 1;
        for (int x = 0; x < width; ++x) {
            const int cols = std::min(x + r, width - 1) - std::max(x - r, 0) + 1;
            const double mean = static_cast<double>(s[x]) / (rows * cols);
            if (gray[y][x] < mean - offset_) out[y][x >> 3] |= BitMask(x);
        }
    }
    return true;
}

namespace {
// 8-bit Niblack threshold from window sums of v and v*v/256 over n pixels.
inline int NiblackLevel(int64_t sum, int64_t sumSq, const CExactDivider &divide, int cap) {
    // sumSq holds v*v/256 per pixel, so times 256 it approximates the sum of squares, and variance
    // is that mean minus m squared. m = 180 with variance 400 gives 180 - 4 = 176 before the cap.
    const int64_t m = divide(sum);
    const int64_t variance = divide(sumSq * 256) - m * m;
    const double deviation = std::sqrt(std::fabs(static_cast<double>(variance)));
    const int t = static_cast<uint8_t>(m - static_cast<int64_t>(0.2 * deviation));
    return std::min(cap, t);
}
}  // namespace

void CNiblackThreshold::Run(uint8_t *const *gray, int width, int height, uint8_t *const *out) {
    if (width <= 0 || height <= 0) return;
    // The returned level h caps every Niblack threshold computed below.
    const int cap = FlattenBackground(gray, width, height);
    if (width < 8 || height < 8) {
        ThresholdBelow(gray, width, height, 128, out);
        return;
    }
    // The half window is 7 from 17 columns up. Narrower images get (width - 1) / 2 - 1, so width
    // 12 gives 4, and the height can shrink it the same way.
    int r = width >= 17 ? 7 : (width - 1) / 2 - 1;
    if (height - 1 < 2 * r + 2) r = (height - 1) / 2 - 1;
    // The last column and row take no part and stay white.
    const int w = width - 1, h = height - 1;
    // A half window under 3, or fewer than 500 pixels in the used area, gets one Niblack level
    // over the whole w x h area.
    if (r < 3 || static_cast<int64_t>(w) * h < 500) {
        int64_t sum = 0, sumSq = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                sum += gray[y][x];
                sumSq += gray[y][x] * gray[y][x] / 256;
            }
        const CExactDivider divide(static_cast<int64_t>(w) * h);
        ThresholdBelow(gray, w, h, NiblackLevel(sum, sumSq, divide, cap), out);
        return;
    }
    // Only centres r to w - 1 - r are evaluated, so every window is full and one divider for (2r +
    // 1)^2 serves all.
    const CExactDivider divide(static_cast<int64_t>(2 * r + 1) * (2 * r + 1));
    CWindowSum sums(gray, w, h, r, r, r, r, WindowBorder::Clip);
    CWindowSum squares(gray, w, h, r, r, r, r, WindowBorder::Clip, WindowValue::SquareOver256);
    std::vector<int64_t> s(w), q(w);
    std::vector<uint8_t> level(w);
    int levelRow = -1;
    for (int y = 0; y < h; ++y) {
        // Border pixels take the threshold of the nearest full window.
        const int cy = std::min(std::max(y, r), h - 1 - r);
        // Thresholds are recomputed only when the clamped centre row changes, so the first r + 1
        // rows share row r's levels.
        if (cy != levelRow) {
            sums.SumsForRow(cy, s.data());
            squares.SumsForRow(cy, q.data());
            for (int x = r; x < w - r; ++x) level[x] = static_cast<uint8_t>(NiblackLevel(s[x], q[x], divide, cap));
            // Edge columns copy the level of the nearest full window.
            for (int x = 0; x < r; ++x) level[x] = level[r];
            for (int x = w - r; x < w; ++x) level[x] = level[w - 1 - r];
            levelRow = cy;
        }
        MarkBelow(gray[y], level.data(), w, out[y]);
    }
}

void CTwoWindowsLineThreshold::Run(uint8_t *const *gray, int width, int height,
                                   uint8_t *const *out) {
    if (width <= 0 || height <= 0) return;
    // 100 rows give d = 37 and e = max(38 / 3 - 2, 2) = 10, before both are shrunk to fit the
    // image.
    int d = static_cast<int>(height / 2.7 + 0.5);
    int e = std::max((d + 1) / 3 - 2, 2);
    if (width < 2 * d + 2) d = width / 2 - 1;
    if (height < 2 * d + 2) {
        d = height / 2 - 1;
        if (d < e) e = d / 2;
    }
    // If shrinking leaves d below e, nothing is marked.
    if (d < e) return;
    // Small windows or images under 500 pixels use the gray mean as one global threshold.
    if (d < 5 || static_cast<int64_t>(width) * height < 500) {
        ThresholdBelow(gray, width, height, GrayMean(gray, width, height), out);
        return;
    }
    try {
        // Large window (2d - 1)^2 centred; small window 2e x 2e, one more
        // column and row after the pixel than before it.
        CWindowSum large(gray, width, height, d - 1, d - 1, d - 1, d - 1, WindowBorder::Mirror);
        CWindowSum small(gray, width, height, e - 1, e, e - 1, e, WindowBorder::Mirror);
        const CExactDivider largeMean(static_cast<int64_t>(2 * d - 1) * (2 * d - 1));
        const CExactDivider smallMean(static_cast<int64_t>(2 * e) * (2 * e));
        std::vector<int64_t> sl(width), ss(width);
        for (int y = 0; y < height; ++y) {
            large.SumsForRow(y, sl.data());
            small.SumsForRow(y, ss.data());
            const uint8_t *g = gray[y];
            uint8_t *o = out[y];
            for (int x = 0; x < width; ++x) {
                const int v = g[x];
                const int tL = static_cast<uint8_t>(largeMean(sl[x]) - 5);
                if (v > tL) continue;
                const int tS = static_cast<int>(smallMean(ss[x])) + 4;
                // The pixel is black when at most 4 above the small mean: a small mean of 60 marks
                // values up to 64.
                if (v <= tS) {
                    o[x >> 3] |= BitMask(x);
                    continue;
                }
                // Very dark pixels just above the small mean inside a flat dark
                // area continue a black run from the left.
                if (v - tS < 5 && v < 5) {
                    // lo and hi span the 5 x 5 neighbourhood clipped to the image. When it is
                    // flat, the pixel and up to three pixels left of it are set black.
                    int lo = 255, hi = 0;
                    for (int yy = std::max(y - 2, 0); yy <= std::min(y + 2, height - 1); ++yy)
                        for (int xx = std::max(x - 2, 0); xx <= std::min(x + 2, width - 1); ++xx) {
                            lo = std::min<int>(lo, gray[yy][xx]);
                            hi = std::max<int>(hi, gray[yy][xx]);
                        }
                    bool leftBlack = false;
                    for (int xx = std::max(x - 3, 0); xx < x; ++xx)
                        if (o[xx >> 3] & BitMask(xx)) leftBlack = true;
                    if (hi - lo < 20 && leftBlack) {
                        for (int xx = std::max(x - 3, 0); xx <= x; ++xx) o[xx >> 3] |= BitMask(xx);
                    }
                }
            }
        }
    } catch (const std::bad_alloc &) {
        // No memory for the windows: the output stays white.
    }
}

// Scales with the longer side over 1200: 2400 x 1600 gives b = 40 and c = 16, with odd values made
// even.
bool CTwoWindowsCardThreshold::HalfSizes(int width, int height, int *large, int *small) {
    if (width <= 0 || height <= 0) return false;
    const float s = static_cast<float>(std::max(width, height)) / 1200.0f;
    int b = static_cast<int>(s * 20), c = static_cast<int>(s * 8);
    if (b & 1) --b;
    if (c & 1) --c;
    // Under 40 rows b is height / 2 and c is b / 3, and both then shrink to fit as in the line
    // method.
    if (height < 40) {
        b = height / 2;
        c = b / 3;
    }
    if (width < 2 * b + 2) b = width / 2 - 1;
    if (height < 2 * b + 2) {
        b = height / 2 - 1;
        if (b < c) c = b / 2;
    }
    *large = b;
    *small = c;
    return true;
}

void CTwoWindowsCardThreshold::Run(uint8_t *const *gray, int width, int height,
                                   uint8_t *const *out) {
    int b, c;
    if (!HalfSizes(width, height, &b, &c)) return;
    // A half size of 4 or less, or under 500 pixels, uses the gray mean as one global threshold.
    if (b <= 4 || static_cast<int64_t>(width) * height <= 499) {
        ThresholdBelow(gray, width, height, GrayMean(gray, width, height), out);
        return;
    }
    // The scaling can give c = 0, and raising it to 1 keeps the small window at least 2 x 2.
    c = std::max(c, 1);
    try {
        CWindowSum large(gray, width, height, b - 1, b - 1, b - 1, b - 1, WindowBorder::Mirror);
        CWindowSum small(gray, width, height, c - 1, c, c - 1, c, WindowBorder::Mirror);
        CWindowSum local(gray, width, height, 1, 1, 1, 1, WindowBorder::Mirror);
        const CExactDivider largeMean(static_cast<int64_t>(2 * b - 1) * (2 * b - 1));
        const CExactDivider smallMean(static_cast<int64_t>(2 * c) * (2 * c));
        std::vector<int64_t> sl(width), ss(width), s3(width);
        for (int y = 0; y < height; ++y) {
            large.SumsForRow(y, sl.data());
            small.SumsForRow(y, ss.data());
            local.SumsForRow(y, s3.data());
            const uint8_t *g = gray[y];
            uint8_t *o = out[y];
            for (int x = 0; x < width; ++x) {
                const int v = g[x];
                // A pixel stays white unless it is below the large mean minus 10 and the small
                // mean minus 6.
                if (v >= static_cast<uint8_t>(largeMean(sl[x]) - 10)) continue;
                const int64_t tS = smallMean(ss[x]) - 6;
                if (v >= tS) continue;
                // The centre counts four times among 12 samples: nine pixels of 50 with v = 50
                // give (450 + 150) / 12 = 50.
                if ((s3[x] + 3 * v) / 12 < tS) o[x >> 3] |= BitMask(x);
            }
        }
    } catch (const std::bad_alloc &) {
        // No memory for the windows: the output stays white.
    }
}
