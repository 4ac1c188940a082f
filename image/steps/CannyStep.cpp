// Canny edge map: Gaussian smoothing (sigma 1), Sobel gradient, non-maximum
// suppression and hysteresis with thresholds taken from the magnitude
// histogram of the surviving candidates.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/steps/ProcessStep.h"

namespace {

// At about 14 bytes a pixel, this cap keeps the working planes near 560 MB at most.
constexpr long long kMaxCannyPixels = 40000000;

// Separable Gaussian, sigma 1, radius 3, in fixed point (sum 1024).
void Smooth(const CRawImage &src, std::vector<int> &out) {
    // The weights sum to 1024. After both passes the >> 10 leaves values at 1024 times the gray
    // level, at most 255 * 1024.
    static const int kKernel[7] = {5, 55, 247, 410, 247, 55, 5};
    const int w = src.width, h = src.height;
    std::vector<int> tmp(static_cast<size_t>(w) * h);
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = src.rows[y];
        int *t = &tmp[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            // Interior pixels skip the clamp. Within three pixels of a border, the border pixel is
            // repeated.
            if (x >= 3 && x < w - 3) {
                for (int k = -3; k <= 3; ++k) sum += kKernel[k + 3] * row[x + k];
            } else {
                for (int k = -3; k <= 3; ++k) sum += kKernel[k + 3] * row[std::clamp(x + k, 0, w - 1)];
            }
            t[x] = sum;
        }
    }
    for (int y = 0; y < h; ++y) {
        const int *r[7];
        for (int k = -3; k <= 3; ++k)
            r[k + 3] = &tmp[static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w];
        int *o = &out[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            long long sum = 0;
            for (int k = 0; k < 7; ++k) sum += static_cast<long long>(kKernel[k]) * r[k][x];
            o[x] = static_cast<int>(sum >> 10);  // still x1024
        }
    }
}

}  // namespace

int CKXCanny::Process(CRawImage &image) {
    // Needs 8-bit input of at least 10 x 10. On success the image is overwritten with a 0/255 edge
    // map and 0 is returned.
    if (image.IsEmpty() || image.bitsPerPixel != 8 || image.width < 10 || image.height < 10)
        return 1;
    // The working planes take about 14 bytes a pixel; refuse what would need gigabytes.
    if (static_cast<long long>(image.width) * image.height > kMaxCannyPixels) return 1;
    const int w = image.width, h = image.height;
    std::vector<int> smooth;
    Smooth(image, smooth);

    // Sobel gradient; magnitude kept at smoothed scale / 1024.
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<int> mag(n, 0);
    std::vector<uint8_t> sector(n, 0);
    // tan(22.5) and tan(67.5) in 1/1024 steps pick the direction sector
    // without trigonometry.
    constexpr long long kTan22 = 424, kTan67 = 2472;
    // Border pixels are never written, so their magnitude stays 0 and they never become
    // candidates.
    for (int y = 1; y < h - 1; ++y) {
        const int *up = &smooth[static_cast<size_t>(y - 1) * w];
        const int *mid = &smooth[static_cast<size_t>(y) * w];
        const int *down = &smooth[static_cast<size_t>(y + 1) * w];
        for (int x = 1; x < w - 1; ++x) {
            const long long dx = (up[x + 1] + 2LL * mid[x + 1] + down[x + 1]) -
                                 (up[x - 1] + 2LL * mid[x - 1] + down[x - 1]);
            const long long dy = (down[x - 1] + 2LL * down[x] + down[x + 1]) -
                                 (up[x - 1] + 2LL * up[x] + up[x + 1]);
            const size_t i = static_cast<size_t>(y) * w + x;
            // Dividing by 1024 undoes the smoothing scale, so magnitudes are on the gray scale.
            mag[i] = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) / 1024.0);
            const long long ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            uint8_t sct;
            // 424/1024 is about tan 22.5 degrees. With dx = 1000 and dy = 300, 300 * 1024 = 307200
            // is at most 1000 * 424 = 424000, giving sector 0.
            if (ay * 1024 <= ax * kTan22) sct = 0;        // gradient along x
            else if (ay * 1024 >= ax * kTan67) sct = 2;   // along y
            else sct = (dx > 0) == (dy > 0) ? 1 : 3;      // diagonals
            sector[i] = sct;
        }
    }

    // Non-maximum suppression along the quantised gradient direction.
    std::vector<uint8_t> candidate(n, 0);
    int maxMag = 0;
    // These are neighbour steps along each sector's gradient: (1,0), (1,1), (0,1) and (-1,1), each
    // also taken negated.
    static const int kOffX[4] = {1, 1, 0, -1}, kOffY[4] = {0, 1, 1, 1};
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int m = mag[i];
            if (m == 0) continue;
            const int ox = kOffX[sector[i]], oy = kOffY[sector[i]];
            const int a = mag[static_cast<size_t>(y + oy) * w + x + ox];
            const int b = mag[static_cast<size_t>(y - oy) * w + x - ox];
            // One comparison is strict and the other is not. Of two equal neighbours along the
            // gradient, only the one whose forward neighbour is smaller survives, so a plateau is
            // not kept twice.
            if (m > a && m >= b) {
                candidate[i] = 1;
                maxMag = std::max(maxMag, m);
            }
        }

    // High threshold: the magnitude below which highRatio of the candidates lie.
    std::vector<long long> hist(static_cast<size_t>(maxMag) + 1, 0);
    long long candidates = 0;
    for (size_t i = 0; i < candidate.size(); ++i)
        if (candidate[i]) {
            ++hist[mag[i]];
            ++candidates;
        }
    const double highRatioClamped = std::clamp(highRatio, 0.0, 1.0);
    // With 1000 candidates and highRatio 0.7, highCount is 700; high is the first magnitude whose
    // running count exceeds 700. If no count exceeds it, high stays at maxMag.
    const long long highCount = static_cast<long long>(candidates * highRatioClamped + 0.5);
    int high = maxMag;
    long long cumulative = 0;
    for (int m = 1; m <= maxMag; ++m) {
        cumulative += hist[m];
        if (cumulative > highCount) {
            high = m;
            break;
        }
    }
    // For example, high 40 with lowRatio 0.4 gives low 16.
    const int low = static_cast<int>(high * std::clamp(lowRatio, 0.0, 1.0) + 0.5);

    // Hysteresis: grow from strong candidates through weak ones.
    std::vector<uint8_t> edge(n, 0);
    std::vector<size_t> stack;
    // Each strong, unmarked candidate seeds a walk that uses an explicit stack rather than
    // recursion. The walk spreads through 8-connected candidates at or above low and marks each
    // pixel once.
    for (size_t i = 0; i < candidate.size(); ++i) {
        if (!candidate[i] || edge[i] || mag[i] < high) continue;
        edge[i] = 1;
        stack.push_back(i);
        while (!stack.empty()) {
            const size_t p = stack.back();
            stack.pop_back();
            const int px = static_cast<int>(p % w), py = static_cast<int>(p / w);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const size_t q = static_cast<size_t>(ny) * w + nx;
                    if (candidate[q] && !edge[q] && mag[q] >= low) {
                        edge[q] = 1;
                        stack.push_back(q);
                    }
                }
        }
    }
    for (int y = 0; y < h; ++y) {
        uint8_t *row = image.rows[y];
        for (int x = 0; x < w; ++x) row[x] = edge[static_cast<size_t>(y) * w + x] ? 255 : 0;
    }
    return 0;
}
