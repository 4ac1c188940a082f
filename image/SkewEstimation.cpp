#include "image/SkewEstimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
double CentreX(const ConnectComponent &b) { return (b.box.left + b.box.right) / 2.0; }
double CentreY(const ConnectComponent &b) { return (b.box.top + b.box.bottom) / 2.0; }
int Height(const ConnectComponent &b) { return b.box.Height(); }

// b continues a line that ends with `last`.
bool Follows(const ConnectComponent &last, const ConnectComponent &b) {
    const double f = std::min(Height(last), Height(b)) / 5.0;
    return std::abs(Height(b) - Height(last)) < f && std::fabs(CentreY(b) - CentreY(last)) < f &&
           b.box.left - last.box.right < 1.2 * Height(last);
}
}  // namespace

double CSkewEstimation::Estimate(const CRawImage &binary) {
    boxes_.clear();
    CConnectAnalyzer analyzer(binary);
    if (!analyzer.Analyze()) return 0.0;
    for (const ConnectComponent &c : analyzer.Components()) {
        const int w = c.box.Width(), h = c.box.Height();
        if (h <= maxCharHeight && w <= maxCharWidth && h > 5 && w > 5) boxes_.push_back(c);
    }
    if (boxes_.size() < 5) return 0.0;

    // Row profile weighted towards the middle rows of each character.
    const int height = binary.height;
    std::vector<double> profile(height, 0.0), smooth(height, 0.0);
    for (const ConnectComponent &b : boxes_) {
        const int h = Height(b);
        for (int y = b.box.top; y < b.box.bottom; ++y)
            profile[y] += 1.0 - std::fabs(h - 2.0 * (y - b.box.top)) / h;
    }
    smooth = profile;
    for (int y = 1; y < height - 1; ++y) {
        double a = profile[y - 1], m = profile[y], c = profile[y + 1];
        smooth[y] = std::max(std::min(a, m), std::min(std::max(a, m), c));
    }

    // Bands of rows above 0.5; the boxes of each band chained left to right.
    std::vector<std::vector<const ConnectComponent *>> lines;
    std::vector<const ConnectComponent *> band;
    for (int y = 0; y < height; ++y) {
        if (!(smooth[y] > 0.5)) continue;
        const int bandTop = y;
        while (y < height && smooth[y] > 0.5) ++y;
        const int bandBottom = y;  // one past
        band.clear();
        for (const ConnectComponent &b : boxes_)
            if (b.box.top < bandBottom && b.box.bottom > bandTop) band.push_back(&b);
        std::stable_sort(band.begin(), band.end(),
                         [](const ConnectComponent *a, const ConnectComponent *b) {
                             return a->box.left < b->box.left;
                         });
        std::vector<const ConnectComponent *> line;
        for (const ConnectComponent *b : band) {
            if (!line.empty() && !Follows(*line.back(), *b)) {
                lines.push_back(line);
                line.clear();
            }
            line.push_back(b);
        }
        lines.push_back(line);
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto &l) { return l.empty(); }),
                lines.end());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.size() > b.size(); });
    if (lines.empty() || lines.front().size() < 5) return 0.0;

    if (lines.size() < 3) {
        const ConnectComponent &first = *lines.front().front(), &last = *lines.front().back();
        return std::atan((CentreY(first) - CentreY(last)) / std::max(1.0, CentreX(last) - CentreX(first)));
    }
    double slopes[3];
    for (int i = 0; i < 3; ++i) {
        const ConnectComponent &first = *lines[i].front(), &last = *lines[i].back();
        slopes[i] =
            (first.box.bottom - last.box.bottom) / std::max(1.0, CentreX(last) - CentreX(first));
    }
    std::sort(slopes, slopes + 3);
    return std::atan(slopes[1]);
}
