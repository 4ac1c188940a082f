/*
 * Single-threshold methods built on one 256-bin histogram: each picks a gray level from the
 * counts, and ThresholdBelow then sets black every pixel under it. FlattenBackground rewrites
 * bright pixels of the plane in place, so Otsu (and Niblack) see flattened values. The fuzzy
 * method weighs Otsu's level against the crispest split, using scoring helpers local to this file.
 */
#include "image/GlobalThreshold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/PixelOps.h"

void GrayHistogram(uint8_t *const *gray, int width, int height, int64_t hist[256]) {
    // Four interleaved counters per row avoid stalls on runs of equal values.
    uint32_t part[4][256] = {};
    std::fill(hist, hist + 256, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = gray[y];
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++part[0][row[x]];
            ++part[1][row[x + 1]];
            ++part[2][row[x + 2]];
            ++part[3][row[x + 3]];
        }
        for (; x < width; ++x) ++part[0][row[x]];
        // Flush before a 32-bit counter could overflow.
        if ((y & 1023) == 1023 || y == height - 1) {
            for (int i = 0; i < 256; ++i) {
                hist[i] += static_cast<int64_t>(part[0][i]) + part[1][i] + part[2][i] + part[3][i];
                part[0][i] = part[1][i] = part[2][i] = part[3][i] = 0;
            }
        }
    }
}

void ThresholdBelow(uint8_t *const *gray, int width, int height, int threshold, uint8_t *const *out) {
    for (int y = 0; y < height; ++y) MarkBelow(gray[y], threshold, width, out[y]);
}

int FlattenBackground(uint8_t *const *gray, int width, int height) {
    int64_t hist[256];
    GrayHistogram(gray, width, height, hist);
    const int64_t n = static_cast<int64_t>(width) * height;
    // An empty plane returns 128 and leaves the pixels untouched.
    if (n <= 0) return 128;

    // Dark level from the 2 % of pixels above level 100.
    int64_t count = 0, sum = 0;
    // The mean of the pixels counted is capped at 180. It falls back to 100 when 100 or fewer
    // pixels were met: 1,000,000 pixels stop once 20,000 are counted.
    for (int level = 100; level < 256; ++level) {
        count += hist[level];
        sum += level * hist[level];
        if (count * 50 >= n) break;
    }
    int64_t dark = count > 100 ? std::min<int64_t>(sum / count, 180) : 100;

    // Upper quartile bound, then the bright half below it.
    int upper = 255;
    count = 0;
    // The bound is one above the level where the brightest quarter is reached, then clamped to
    // 255: reaching a quarter at 230 gives 231.
    for (int level = 255; level >= 0; --level) {
        count += hist[level];
        if (count * 4 >= n) {
            upper = level + 1;
            break;
        }
    }
    upper = std::min(upper, 255);
    int lower = 0;
    count = sum = 0;
    // Counts down from the bound until half of all pixels are in, and bright is their mean. With
    // 100 or fewer counted it is the last level visited.
    for (int level = upper; level >= 0; --level) {
        count += hist[level];
        sum += level * hist[level];
        lower = level;
        if (count * 2 >= n) break;
    }
    const int64_t bright = count > 100 ? sum / count : lower;

    // The mean absolute distance from bright within [lower, upper] must stay under 5 levels for
    // the paper peak to count as tight.
    int64_t spreadSum = 0, spreadCount = 0;
    for (int level = lower; level <= upper; ++level) {
        spreadSum += std::llabs(level - bright) * hist[level];
        spreadCount += hist[level];
    }
    const int64_t d = dark, p = bright;
    const int64_t pd = p + d == 0 ? 1 : p + d;
    int64_t h;
    // d = 100 and p = 220 give 2pd/(p+d) = 137. The tight form is then (100 + 137 + 1320) / 8 =
    // 194 and the other (100 + 137 + 660) / 5 = 179.
    if (spreadCount > 100 && spreadSum < 5 * spreadCount) h = (d + 2 * p * d / pd + 6 * p) / 8;
    else h = (d + 2 * d * p / pd + 3 * p) / 5;
    // Because of this floor, pixels at 128 or darker are never rewritten.
    h = std::max<int64_t>(h, 128);

    const uint8_t fill = static_cast<uint8_t>(std::min<int64_t>(p, 255));
    for (int y = 0; y < height; ++y) {
        uint8_t *row = gray[y];
        for (int x = 0; x < width; ++x)
            if (row[x] > h) row[x] = fill;
    }
    return static_cast<int>(h);
}

void CHistogramModeThreshold::Run(uint8_t *const *gray, int width, int height,
                                  uint8_t *const *out) {
    // Only pixels at least 100 from every edge are counted.
    int64_t hist[256] = {0};
    for (int y = 100; y < height - 100; ++y)
        for (int x = 100; x < width - 100; ++x) ++hist[gray[y][x]];
    int mode = 0;
    for (int level = 1; level < 256; ++level)
        if (hist[level] > hist[mode]) mode = level;
    // About 3 % of the counted area: 1200 x 800 gives 600000 / 33 = 18181.
    const int64_t limit = (static_cast<int64_t>(width) - 200) * (static_cast<int64_t>(height) - 200) / 33;
    // Dark background: walk down from white; otherwise up from black.
    const int step = mode < 100 ? -1 : 1;
    int level = mode < 100 ? 255 : 0;
    int64_t acc = 0;
    // The walk stops when the sum passes the limit or the level comes within 20 of the mode: with
    // mode 230 and step +1 it stops at 211 at the latest.
    for (;; level += step) {
        acc += hist[level];
        if (acc > limit || std::abs(mode - level) < 20) break;
    }
    ThresholdBelow(gray, width, height, level, out);
}

bool CHistogramValleyThreshold::Run(uint8_t *const *gray, int width, int height,
                                    uint8_t *const *out) {
    int64_t raw[256];
    GrayHistogram(gray, width, height, raw);
    double hist[256], next[256];
    for (int i = 0; i < 256; ++i) hist[i] = static_cast<double>(raw[i]);
    // Smooth until two peaks remain; the valley between them splits ink from paper.
    for (int pass = 0; pass < 10000; ++pass) {
        int peaks[3], found = 0;
        // A peak rises from its left neighbour and is not below its right one, so a plateau counts
        // once. Levels 0 and 255 never count, and the search stops at three.
        for (int i = 1; i < 255 && found < 3; ++i)
            if (hist[i] > hist[i - 1] && hist[i] >= hist[i + 1]) peaks[found++] = i;
        if (found < 2) {
            // Smoothing can merge the peaks at the ends: give up.
            if (pass > 0) return false;
        } else if (found == 2) {
            // The first lowest bin between the peaks wins, and threshold valley + 1 makes the
            // valley level itself black.
            int valley = peaks[0];
            for (int i = peaks[0]; i <= peaks[1]; ++i)
                if (hist[i] < hist[valley]) valley = i;
            ThresholdBelow(gray, width, height, valley + 1, out);
            return true;
        }
        // A three-tap mean in which the end bins stand in for their own missing neighbours.
        for (int i = 0; i < 256; ++i) {
            const double a = hist[std::max(i - 1, 0)], c = hist[std::min(i + 1, 255)];
            next[i] = (a + hist[i] + c) / 3.0;
        }
        std::copy(next, next + 256, hist);
    }
    // After 10000 passes without exactly two peaks the output stays white.
    return false;
}

namespace {
// Mean membership of the pixels in their class for threshold t (Huang):
// 1 for perfectly crisp classes, towards 0.5 for fuzzy ones.
double Crispness(const int64_t hist[256], int t, int lowest, int highest) {
    // Weights each level by 1 / (1 + |i - m| / c), with c the occupied range: a range of 0..200
    // and level 50 in a class of mean 30 give 0.909.
    int64_t n0 = 0, n1 = 0;
    double s0 = 0, s1 = 0;
    for (int i = 0; i < 256; ++i) {
        if (i <= t) { n0 += hist[i]; s0 += static_cast<double>(i) * hist[i]; }
        else { n1 += hist[i]; s1 += static_cast<double>(i) * hist[i]; }
    }
    const double m0 = n0 ? s0 / n0 : 0, m1 = n1 ? s1 / n1 : 0;
    const double c = std::max(1, highest - lowest);
    double total = 0;
    int64_t n = 0;
    for (int i = lowest; i <= highest; ++i) {
        if (!hist[i]) continue;
        const double m = i <= t ? m0 : m1;
        total += hist[i] / (1.0 + std::fabs(i - m) / c);
        n += hist[i];
    }
    return n ? total / n : 0;
}

// Run passes threshold + 1, so this is the share that ThresholdBelow would mark black.
double DarkShare(const int64_t hist[256], int t) {
    int64_t dark = 0, n = 0;
    for (int i = 0; i < 256; ++i) {
        n += hist[i];
        if (i < t) dark += hist[i];
    }
    return n ? static_cast<double>(dark) / n : 0;
}
}  // namespace

int COtsuThreshold::Level(const int64_t hist[256]) {
    double total = 0, sumAll = 0;
    for (int i = 0; i < 256; ++i) {
        total += hist[i];
        sumAll += static_cast<double>(i) * hist[i];
    }
    double value[256];
    double n0 = 0, s0 = 0;
    for (int i = 0; i < 256; ++i) {
        n0 += hist[i];
        s0 += static_cast<double>(i) * hist[i];
        const double n1 = total - n0, s1 = sumAll - s0;
        const double mu0 = n0 > 0 ? s0 / n0 : 0, mu1 = n1 > 0 ? s1 / n1 : 0;
        // The score omits the division by the squared total, which does not move the maximum;
        // level i belongs to the dark class.
        value[i] = (mu0 - mu1) * (mu0 - mu1) * n0 * n1;
    }
    int best = 128;
    for (int i = 0; i < 256; ++i)
        if (value[i] > value[best]) best = i;
    return best;
}

bool CFuzzyThreshold::Run(uint8_t *const *gray, int width, int height, uint8_t *const *out) {
    int64_t hist[256];
    GrayHistogram(gray, width, height, hist);
    // These bound the occupied levels, and a single-level image fails with the output white.
    int lowest = 0, highest = 255;
    while (lowest < 255 && !hist[lowest]) ++lowest;
    while (highest > 0 && !hist[highest]) --highest;
    if (lowest >= highest) return false;
    const int otsu = COtsuThreshold::Level(hist);
    int leastFuzzy = lowest;
    double bestCrisp = -1;
    // t stays below highest so both classes are occupied, and the first t with the best score
    // wins.
    for (int t = lowest; t < highest; ++t) {
        const double c = Crispness(hist, t, lowest, highest);
        if (c > bestCrisp) {
            bestCrisp = c;
            leastFuzzy = t;
        }
    }
    // Prefer a crisp split that leaves ink in the minority (cards are mostly paper).
    int threshold;
    // Otsu needs crispness of at least 0.6 and the least-fuzzy level 0.55, each with at most 40 %
    // black. Otsu 120 and least-fuzzy 90, both rejected, give 105.
    if (Crispness(hist, otsu, lowest, highest) >= 0.6 && DarkShare(hist, otsu + 1) <= 0.4)
        threshold = otsu;
    else if (bestCrisp >= 0.55 && DarkShare(hist, leastFuzzy + 1) <= 0.4)
        threshold = leastFuzzy;
    else
        threshold = (otsu + leastFuzzy) / 2;
    ThresholdBelow(gray, width, height, threshold + 1, out);
    return true;
}

void COtsuThreshold::Run(uint8_t *const *gray, int width, int height, uint8_t *const *out) {
    // Flattening first means both the histogram and the marking use the rewritten values.
    FlattenBackground(gray, width, height);
    int64_t hist[256];
    GrayHistogram(gray, width, height, hist);
    ThresholdBelow(gray, width, height, Level(hist), out);
}
