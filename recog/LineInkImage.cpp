#include "recog/LineInkImage.h"

#include <algorithm>
#include <cmath>

namespace {

// The darkest half percent is the ink, the 95th percentile the paper; a
// span of at least 48 levels keeps a blank crop from turning its noise into ink.
constexpr int kInkPerMille = 5;
constexpr int kPaperPercent = 95;
constexpr int kMinSpan = 48;

// Input pixels and weights of each output pixel of a resize along one axis.
struct Taps {
    int perOutput = 0;
    std::vector<int> index;     // n_out * perOutput, clamped into the input
    std::vector<float> weight;  // 0 for taps outside the input
};

// Output pixel i has its centre at c = (i + 0.5) * s, s = nIn / nOut; input
// pixel j (centre j + 0.5) weighs max(0, 1 - |j + 0.5 - c| / r), r = max(s, 1),
// and the weights of an output add up to 1.
Taps MakeTaps(int nIn, int nOut) {
    Taps taps;
    const double s = double(nIn) / nOut;
    const double r = std::max(s, 1.0);
    taps.perOutput = int(std::ceil(2 * r)) + 2;
    taps.index.resize(size_t(nOut) * taps.perOutput);
    taps.weight.resize(size_t(nOut) * taps.perOutput);
    std::vector<double> w(taps.perOutput);
    for (int i = 0; i < nOut; ++i) {
        const double centre = (i + 0.5) * s;
        const long first = long(std::floor(centre - r));
        double sum = 0;
        for (int k = 0; k < taps.perOutput; ++k) {
            const long j = first + k;
            w[k] = (j < 0 || j >= nIn) ? 0.0 : std::max(0.0, 1.0 - std::fabs(double(j) + 0.5 - centre) / r);
            sum += w[k];
        }
        for (int k = 0; k < taps.perOutput; ++k) {
            const long j = std::clamp<long>(first + k, 0, nIn - 1);
            taps.index[size_t(i) * taps.perOutput + k] = int(j);
            taps.weight[size_t(i) * taps.perOutput + k] = float(sum > 0 ? w[k] / sum : 0.0);
        }
    }
    return taps;
}

}  // namespace

int LineInkColumns(int width, int height, int targetHeight) {
    if (width <= 0 || height <= 0 || targetHeight <= 0) return 0;
    const long long columns = (2LL * width * targetHeight + height) / (2LL * height);
    return int(std::clamp<long long>(columns, 1, 1LL << 30));
}

int PrepareLineInk(const uint8_t *gray, int width, int height, size_t stride, int targetHeight,
                   std::vector<float> &ink) {
    ink.clear();
    const int columns = LineInkColumns(width, height, targetHeight);
    if (gray == nullptr || columns == 0) return 0;

    long long histogram[256] = {0};
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = gray + size_t(y) * stride;
        for (int x = 0; x < width; ++x) ++histogram[row[x]];
    }
    const long long n = static_cast<long long>(width) * height;
    int lo = -1, hi = -1;
    long long cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        if (lo < 0 && 1000 * cumulative >= kInkPerMille * n) lo = v;
        if (hi < 0 && 100 * cumulative >= kPaperPercent * n) hi = v;
    }
    const float span = float(std::max(hi - lo, kMinSpan));
    float table[256];
    for (int g = 0; g < 256; ++g) table[g] = std::clamp((float(hi) - float(g)) / span, 0.0f, 1.0f);

    // Rows first (height -> targetHeight), then columns.
    const Taps rowTaps = MakeTaps(height, targetHeight);
    std::vector<float> rows(size_t(targetHeight) * width, 0.0f);
    for (int i = 0; i < targetHeight; ++i) {
        float *out = rows.data() + size_t(i) * width;
        for (int k = 0; k < rowTaps.perOutput; ++k) {
            const float w = rowTaps.weight[size_t(i) * rowTaps.perOutput + k];
            if (w == 0.0f) continue;
            const uint8_t *src = gray + size_t(rowTaps.index[size_t(i) * rowTaps.perOutput + k]) * stride;
            for (int x = 0; x < width; ++x) out[x] += w * table[src[x]];
        }
    }
    const Taps columnTaps = MakeTaps(width, columns);
    ink.assign(size_t(targetHeight) * columns, 0.0f);
    for (int i = 0; i < targetHeight; ++i) {
        const float *src = rows.data() + size_t(i) * width;
        float *out = ink.data() + size_t(i) * columns;
        for (int x = 0; x < columns; ++x) {
            float sum = 0.0f;
            const size_t at = size_t(x) * columnTaps.perOutput;
            for (int k = 0; k < columnTaps.perOutput; ++k)
                sum += columnTaps.weight[at + k] * src[columnTaps.index[at + k]];
            out[x] = sum;
        }
    }
    return columns;
}
