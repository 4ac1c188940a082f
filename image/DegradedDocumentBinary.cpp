/*
 * Binarises a gray plane in three passes over 41 x 41 clipped windows that share the index y *
 * width + x. A Sauvola pass marks preliminary ink. Window sums of paper-only values then give a
 * background under each ink pixel. A last pass sets black each pixel whose gap below its
 * background exceeds a threshold looked up by background level. Run rejects empty input and turns
 * allocation failure into false, and Binarize only sets bits, so the output rows must start white.
 */
#include "image/DegradedDocumentBinary.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "image/PixelOps.h"
#include "image/WindowSum.h"

bool CDegradedDocumentBinary::Run(uint8_t *const *gray, int width, int height,
                                  uint8_t *const *out) {
    if (width <= 0 || height <= 0 || gray == nullptr) return false;
    try {
        return Binarize(gray, width, height, out);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CDegradedDocumentBinary::Binarize(uint8_t *const *gray, int width, int height,
                                       uint8_t *const *out) {
    const int r = kHalfWindow;
    const size_t n = static_cast<size_t>(width) * height;

    // Large images look up integer roots for the common small variances.
    std::vector<int> rootTable;
    // Only images of at least 301 rows use the table, which holds floor(sqrt(i)): a variance of
    // 50.7 gives deviation 7 here, where std::sqrt would give 7.12.
    if (height >= 301) {
        rootTable.resize(16384);
        for (int i = 0; i < 16384; ++i) rootTable[i] = static_cast<int>(std::sqrt(static_cast<double>(i)));
    }

    // Reciprocals of every possible window area replace per-pixel divisions.
    const int maxArea = (2 * r + 1) * (2 * r + 1);
    // Indexed by the pixel count of a clipped window, 1 to 1681. Entry 0 stays 0, and
    // inverseLessOne gives the sample-variance divisor, which is 0 for a single pixel.
    std::vector<double> inverse(maxArea + 1, 0.0), inverseLessOne(maxArea + 1, 0.0);
    for (int a = 1; a <= maxArea; ++a) {
        inverse[a] = 1.0 / a;
        inverseLessOne[a] = a > 1 ? 1.0 / (a - 1) : 0.0;
    }

    // Preliminary foreground (Sauvola): 1 in `ink`.
    std::vector<uint8_t> ink(n, 0);
    {
        CWindowSum sums(gray, width, height, r, r, r, r, WindowBorder::Clip);
        CWindowSum sq(gray, width, height, r, r, r, r, WindowBorder::Clip, WindowValue::Square);
        std::vector<int64_t> s(width), q(width);
        std::vector<int> columns(width);
        // Columns covered by the clipped window at x: with r = 20 and width 100, x = 5 gives 25 -
        // 0 + 1 = 26.
        for (int x = 0; x < width; ++x) columns[x] = std::min(x + r, width - 1) - std::max(x - r, 0) + 1;
        for (int y = 0; y < height; ++y) {
            sums.SumsForRow(y, s.data());
            sq.SumsForRow(y, q.data());
            const int rows = std::min(y + r, height - 1) - std::max(y - r, 0) + 1;
            uint8_t *inkRow = &ink[static_cast<size_t>(y) * width];
            for (int x = 0; x < width; ++x) {
                const int count = rows * columns[x];
                const double sum = static_cast<double>(s[x]);
                const double mean = sum * inverse[count];
                double variance = (static_cast<double>(q[x]) - sum * mean) * inverseLessOne[count];
                if (variance < 0) variance = 0;
                double deviation;
                if (!rootTable.empty() && variance < 16384) deviation = rootTable[static_cast<int>(variance)];
                else deviation = std::sqrt(variance);
                // With mean 200 and deviation 0 the level is 200 * (1 - 0.2) = 160, so flat paper
                // marks only pixels darker than 160.
                const double level = mean * (1.0 + kSauvolaK * (deviation / kRange - 1.0));
                inkRow[x] = gray[y][x] < level ? 1 : 0;
            }
        }
    }

    // Background surface: paper keeps its value, ink takes the mean paper
    // value of its window (0 when the window holds no paper).
    std::vector<uint8_t> paperValue(n);
    std::vector<uint8_t *> valueRows(height), inkRows(height);
    int64_t paperSum = 0, paperCount = 0, inkCount = 0;
    for (int y = 0; y < height; ++y) {
        valueRows[y] = &paperValue[static_cast<size_t>(y) * width];
        inkRows[y] = &ink[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            const bool paper = !ink[i];
            paperValue[i] = paper ? gray[y][x] : 0;
            if (paper) {
                paperSum += gray[y][x];
                ++paperCount;
            } else {
                ++inkCount;
            }
        }
    }
    std::vector<uint8_t> background(n);
    int64_t gapSum = 0;
    {
        CWindowSum values(valueRows.data(), width, height, r, r, r, r, WindowBorder::Clip);
        // Ink flag 0 counts as paper.
        CWindowSum counts(inkRows.data(), width, height, r, r, r, r, WindowBorder::Clip, WindowValue::IsZero);
        std::vector<int64_t> s(width), c(width);
        for (int y = 0; y < height; ++y) {
            values.SumsForRow(y, s.data());
            counts.SumsForRow(y, c.data());
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                int b = gray[y][x];
                // The sum is divided by the paper count, not the window area, because ink pixels
                // added 0 to it: for example s = 601 and c = 3 give 200.
                if (ink[i]) b = c[x] ? static_cast<int>((static_cast<double>(s[x]) + 0.5) * inverse[c[x]]) : 0;
                background[i] = static_cast<uint8_t>(b);
                // Paper pixels add 0 here, so delta below is the mean background-minus-gray gap
                // over ink pixels. It can be negative where an ink window held no paper and b is
                // 0.
                gapSum += b - gray[y][x];
            }
        }
    }

    // Threshold per background level (sigmoid between q * delta * p2 and q * delta).
    const double delta = static_cast<double>(gapSum) / static_cast<double>(inkCount ? inkCount : 1);
    double paperMean = paperCount ? static_cast<double>(paperSum) / paperCount : 0.0;
    if (paperMean < 1e-8) paperMean = 1.0;
    int table[256];
    for (int b0 = 0; b0 < 256; ++b0) {
        // With p1 = 0.5 the exponent is -8 b0 / paperMean + 6, which crosses 0 at b0 = 0.75
        // paperMean. Dark backgrounds get about q delta p2 and bright ones about q delta.
        const double e = std::exp(-4.0 * b0 / (paperMean * (1.0 - kP1)) + 2.0 * (1.0 + kP1) / (1.0 - kP1));
        table[b0] = static_cast<int>(kQ * delta * ((1.0 - kP2) / (1.0 + e) + kP2));
    }
    for (int y = 0; y < height; ++y) {
        uint8_t *o = out[y];
        const uint8_t *bg = &background[static_cast<size_t>(y) * width];
        // For example, background 200 with table value 30 marks gray values up to 169.
        for (int x = 0; x < width; ++x)
            if (bg[x] - gray[y][x] > table[bg[x]]) o[x >> 3] |= BitMask(x);
    }
    return true;
}
