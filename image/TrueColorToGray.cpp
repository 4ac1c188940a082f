/*
 * Converts 24-bit pixels to 8-bit gray by one of sixteen numbered formulas, or by a default
 * weighting. ColorToGray refuses aliased, empty or non-24-bit input and creates an 8-bit dst of
 * the same size. It then passes a lambda for the chosen method to ConvertRows, which hands over
 * each pixel's three bytes as b, g, r in memory order. ColorToGrayInPlace wraps the same call in
 * ReplaceWithResult.
 */
#include "image/TrueColorToGray.h"

#include <algorithm>
#include <cmath>

#include "image/PixelOps.h"

namespace {

// Applies `f(b, g, r)` to every pixel; the functor is inlined per method.
template <typename F>
void ConvertRows(const CRawImage &src, CRawImage &dst, F f) {
    for (int y = 0; y < src.height; ++y) {
        const uint8_t *s = src.rows[y];
        uint8_t *d = dst.rows[y];
        // The lambda's int result is narrowed to uint8_t with no clamping, so each formula has to
        // keep itself within 0..255.
        for (int x = 0; x < src.width; ++x, s += 3) d[x] = static_cast<uint8_t>(f(s[0], s[1], s[2]));
    }
}

// Keeps one dominant channel, flattens the rest: u is the dominance measure.
inline int Dominance(int u, int b, int g, int r) {
    if (u > 160) return 255;
    // Each term is truncated on its own: r = g = b = 100 gives 30 + 59 + 11 = 100.
    if (u > 0) return 30 * r / 100 + 59 * g / 100 + 11 * b / 100;
    return 0;
}

// Shared by methods 0 and 14: keep a strong key channel, else a green-heavy mix.
inline int GreenMix(int b, int g, int r) { return ClampByte((10 * g - 2 * r + 3 * b) / 10); }

}  // namespace

bool ColorToGray(const CRawImage &src, CRawImage &dst, GrayMethod method) {
    // Source and destination must differ, because dst is recreated before src is read.
    if (&src == &dst || src.IsEmpty() || src.bitsPerPixel != 24) return false;
    if (!CreateLike(dst, src, src.width, src.height, 8)) return false;
    switch (static_cast<int>(method)) {
        case 0:
            ConvertRows(src, dst, [](int b, int g, int r) {
                return (r - b > 20 && r - g > 20) ? r : GreenMix(b, g, r);
            });
            break;
        case 1: ConvertRows(src, dst, [](int, int, int r) { return r; }); break;
        case 2: ConvertRows(src, dst, [](int, int g, int) { return g; }); break;
        case 3: ConvertRows(src, dst, [](int b, int, int) { return b; }); break;
        case 4: {
            // running carries over from pixel to pixel and from row to row in scan order. So where
            // red is below the larger of blue and green, the output is the largest such value seen
            // anywhere earlier in the image.
            int running = 0;
            ConvertRows(src, dst, [&running](int b, int g, int r) {
                const int hi = std::max(b, g), lo = std::min(b, g);
                running = std::max(running, hi);
                return r >= hi ? lo : running;
            });
            break;
        }
        case 5:
            // Red dominance: r = 200 with g = b = 50 gives u = 500, so 255. Any pixel with r = g =
            // b gives u = 0, so 0.
            ConvertRows(src, dst, [](int b, int g, int r) { return Dominance(3 * r - g - b, b, g, r); });
            break;
        case 6:
            ConvertRows(src, dst, [](int b, int g, int r) { return Dominance(3 * g - b - r, b, g, r); });
            break;
        case 7:
            ConvertRows(src, dst, [](int b, int g, int r) { return Dominance(3 * b - g - r, b, g, r); });
            break;
        case 8:
            ConvertRows(src, dst, [](int b, int g, int r) {
                const int u = 3 * b - g - r;
                if (u > 160) return 255;
                if (u <= 0) return 0;
                // Green clearly above the mean of blue and red maps to the near-white 245.
                if (b + r < 2 * g - 5) return 245;
                return 59 * g / 100 + 11 * b / 100 + 15 * r / 50;
            });
            break;
        case 9:
            ConvertRows(src, dst, [](int b, int g, int r) {
                // A tie between blue and red takes the blue test.
                return b >= r ? Dominance(3 * b - g - r, b, g, r) : Dominance(3 * r - g - b, b, g, r);
            });
            break;
        case 10:
            ConvertRows(src, dst, [](int b, int g, int r) {
                // Pure white becomes 245 rather than 255.
                if (b == 255 && g == 255 && r == 255) return 245;
                return static_cast<int>(0.114 * b + 0.587 * g + 0.299 * r);
            });
            break;
        case 11: ConvertRows(src, dst, [](int b, int g, int r) { return std::min({b, g, r}); }); break;
        case 12:
            ConvertRows(src, dst, [](int b, int g, int r) { return ClampByte((3 * b + 10 * g - 2 * r) / 10); });
            break;
        case 13:
            // Keeps only dark, unsaturated pixels (black ink); everything else white.
            ConvertRows(src, dst, [](int b, int g, int r) {
                const float m = static_cast<float>(b + g + r) / 3.0f;
                const float db = b - m, dg = g - m, dr = r - m;
                // s is the population standard deviation of the three channels, so gray pixels
                // have s near 0.
                const float s = std::sqrt((dr * dr + dg * dg + db * db) / 3.0f);
                if (s <= 45.0f && r <= 90 && g <= 110 && b <= 110)
                    return static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
                return 255;
            });
            break;
        case 14:
            ConvertRows(src, dst, [](int b, int g, int r) {
                return (b - g > 20 && b - r > 20) ? r : GreenMix(b, g, r);
            });
            break;
        case 15:
            // The weights sum to 128, so white gives (128 * 255) >> 7 = 255.
            ConvertRows(src, dst, [](int b, int g, int r) { return (75 * g + 15 * r + 38 * b) >> 7; });
            break;
        default:
            // -1, anything above 15 and (by choice) any other negative value.
            ConvertRows(src, dst, [](int b, int g, int r) { return (150 * g + 77 * r + 29 * b) >> 8; });
            break;
    }
    return true;
}

bool ColorToGrayInPlace(CRawImage &image, GrayMethod method) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return ColorToGray(src, dst, method);
    });
}
