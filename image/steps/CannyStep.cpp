// Canny edge map: Gaussian smoothing (sigma 1), Sobel gradient, non-maximum
// suppression and hysteresis with thresholds taken from the magnitude
// histogram of the surviving candidates.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/steps/ProcessStep.h"

namespace {

constexpr long long kMaxCannyPixels = 40000000;

// Separable Gaussian, sigma 1, radius 3, in fixed point (sum 1024).
void Smooth(const CRawImage &src, std::vector<int> &out) {
    static const int kKernel[7] = {5, 55, 247, 410, 247, 55, 5};
    const int w = src.width, h = src.height;
    std::vector<int> tmp(static_cast<size_t>(w) * h);
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = src.rows[y];
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int k = -3; k <= 3; ++k) sum += kKernel[k + 3] * row[std::clamp(x + k, 0, w - 1)];
            tmp[static_cast<size_t>(y) * w + x] = sum;
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long long sum = 0;
            for (int k = -3; k <= 3; ++k)
                sum += static_cast<long long>(kKernel[k + 3]) *
                       tmp[static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
            out[static_cast<size_t>(y) * w + x] = static_cast<int>(sum >> 10);  // still x1024
        }
}

}  // namespace

int CKXCanny::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 8 || image.width < 10 || image.height < 10)
        return 1;
    // The working planes take about 14 bytes a pixel; refuse what would need gigabytes.
    if (static_cast<long long>(image.width) * image.height > kMaxCannyPixels) return 1;
    const int w = image.width, h = image.height;
    std::vector<int> smooth;
    Smooth(image, smooth);
    auto at = [&](int x, int y) { return smooth[static_cast<size_t>(y) * w + x]; };

    // Sobel gradient; magnitude kept at smoothed scale / 1024.
    std::vector<int> gx(static_cast<size_t>(w) * h, 0), gy(gx.size(), 0), mag(gx.size(), 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const int dx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const int dy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const size_t i = static_cast<size_t>(y) * w + x;
            gx[i] = dx;
            gy[i] = dy;
            mag[i] = static_cast<int>(std::hypot(static_cast<double>(dx), dy) / 1024.0);
        }

    // Non-maximum suppression along the quantised gradient direction.
    std::vector<uint8_t> candidate(gx.size(), 0);
    int maxMag = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int m = mag[i];
            if (m == 0) continue;
            const double angle = std::atan2(static_cast<double>(gy[i]), gx[i]);
            int sector = static_cast<int>(std::lround(angle / (M_PI / 4.0))) & 3;
            int ox = 1, oy = 0;
            if (sector == 1) { ox = 1; oy = 1; }
            else if (sector == 2) { ox = 0; oy = 1; }
            else if (sector == 3) { ox = -1; oy = 1; }
            const int a = mag[static_cast<size_t>(y + oy) * w + x + ox];
            const int b = mag[static_cast<size_t>(y - oy) * w + x - ox];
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
    const int low = static_cast<int>(high * std::clamp(lowRatio, 0.0, 1.0) + 0.5);

    // Hysteresis: grow from strong candidates through weak ones.
    std::vector<uint8_t> edge(candidate.size(), 0);
    std::vector<size_t> stack;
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
