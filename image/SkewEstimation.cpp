/*
 * Estimates the skew of text lines in a 1-bit image. Components are labelled with no label cap and
 * kept as character boxes when their sides fall in 6..40 by 6..50. A row profile of the boxes,
 * weighted towards each box's middle and smoothed by a 3-row median, marks bands of rows above
 * 0.5. The boxes touching each band are sorted by left edge and split into chains by Follows. The
 * longest chains give the slope whose arctangent is returned.
 */
#include "image/SkewEstimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/ComponentLabeller.h"

namespace {

constexpr int kMaxCharWidth = 40;
constexpr int kMaxCharHeight = 50;

double CentreX(const PixelRect &b) { return (b.left + b.right) / 2.0; }
double CentreY(const PixelRect &b) { return (b.top + b.bottom) / 2.0; }

// b continues a line that ends with `last`.
bool Follows(const PixelRect &last, const PixelRect &b) {
    // The tolerance is a fifth of the smaller height. For heights 20 and 22, f is 4, so the
    // heights may differ by under 4 and the centres by under 4 rows, and the gap must be under 1.2
    // times the previous box's height.
    const double f = std::min(last.Height(), b.Height()) / 5.0;
    return std::abs(b.Height() - last.Height()) < f && std::fabs(CentreY(b) - CentreY(last)) < f &&
           b.left - last.right < 1.2 * last.Height();
}

// The character boxes, in the order of their first run. A box's bottom is
// one past its last row but at most height - 1: a character on the last row
// loses that row, as the estimate has always measured it.
std::vector<PixelRect> CharacterBoxes(const CRawImage &binary) {
    std::vector<PixelRect> boxes;
    ComponentLimits everything;
    everything.maxLabels = ComponentLimits::kNoLabelCap;
    std::vector<LabelledComponent> found;
    if (!LabelComponents(binary, everything, found)) return boxes;
    for (const LabelledComponent &c : found) {
        PixelRect box = c.box;
        box.bottom = std::min(box.bottom, binary.height - 1);
        const int w = box.Width(), h = box.Height();
        if (h <= kMaxCharHeight && w <= kMaxCharWidth && h > 5 && w > 5) boxes.push_back(box);
    }
    return boxes;
}

}  // namespace

double EstimateSkew(const CRawImage &binary) {
    if (binary.IsEmpty() || binary.bitsPerPixel != 1) return 0.0;
    const std::vector<PixelRect> boxes = CharacterBoxes(binary);
    if (boxes.size() < 5) return 0.0;

    // Row profile weighted towards the middle rows of each character.
    const int height = binary.height;
    std::vector<double> profile(height, 0.0), smooth(height, 0.0);
    for (const PixelRect &b : boxes) {
        const int h = b.Height();
        for (int y = b.top; y < b.bottom; ++y)
            profile[y] += 1.0 - std::fabs(h - 2.0 * (y - b.top)) / h;
    }
    smooth = profile;
    for (int y = 1; y < height - 1; ++y) {
        double a = profile[y - 1], m = profile[y], c = profile[y + 1];
        // Median of three neighbouring rows; the first and last rows keep their raw values.
        smooth[y] = std::max(std::min(a, m), std::min(std::max(a, m), c));
    }

    // Bands of rows above 0.5; the boxes of each band chained left to right.
    std::vector<std::vector<const PixelRect *>> lines;
    std::vector<const PixelRect *> band;
    for (int y = 0; y < height; ++y) {
        if (!(smooth[y] > 0.5)) continue;
        const int bandTop = y;
        while (y < height && smooth[y] > 0.5) ++y;
        const int bandBottom = y;  // one past
        band.clear();
        for (const PixelRect &b : boxes)
            if (b.top < bandBottom && b.bottom > bandTop) band.push_back(&b);
        std::stable_sort(band.begin(), band.end(),
                         [](const PixelRect *a, const PixelRect *b) { return a->left < b->left; });
        std::vector<const PixelRect *> line;
        for (const PixelRect *b : band) {
            if (!line.empty() && !Follows(*line.back(), *b)) {
                lines.push_back(line);
                line.clear();
            }
            line.push_back(b);
        }
        // A box that overlaps two bands is chained in each. A band with no boxes adds an empty
        // chain, which is removed below.
        lines.push_back(line);
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto &l) { return l.empty(); }),
                lines.end());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.size() > b.size(); });
    if (lines.empty() || lines.front().size() < 5) return 0.0;

    if (lines.size() < 3) {
        const PixelRect &first = *lines.front().front(), &last = *lines.front().back();
        // Rising lines put the last box higher, that is at a smaller centre y, so the slope comes
        // out positive. The divisor is at least 1, so centres that share an x do not divide by
        // zero.
        return std::atan((CentreY(first) - CentreY(last)) / std::max(1.0, CentreX(last) - CentreX(first)));
    }
    double slopes[3];
    for (int i = 0; i < 3; ++i) {
        const PixelRect &first = *lines[i].front(), &last = *lines[i].back();
        // With three or more chains the bottom edges are compared, and the median of the three
        // slopes ignores one stray chain.
        slopes[i] = (first.bottom - last.bottom) / std::max(1.0, CentreX(last) - CentreX(first));
    }
    std::sort(slopes, slopes + 3);
    return std::atan(slopes[1]);
}
