// Component stage of the text layout: run-length labelling, character-size
// statistics, merging pieces of one character, and the box scores.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "image/ComponentLabeller.h"
#include "layout/TextLayout.h"

// Copies the scaled line bounds. Stacked-part joining stays on for every template except the Latin
// one.
CTextLayout::CTextLayout(const LayoutConfig &config, int templateId)
    : maxLineWidth_(config.maxLineWidth), maxLineHeight_(config.maxLineHeight),
      minLineWidth_(config.minLineWidth), minLineHeight_(config.minLineHeight),
      joinsStackedCharParts_(!IsLatinTemplate(templateId)) {}

void CTextLayout::ExtractComponents(const CRawImage &image) {
    components_.clear();
    oversized_.clear();
    const int width = image.width, height = image.height;
    // Merge reach grows with the image but is capped at 2 pixels. A 500-pixel-wide image gives
    // hGap_ 1, while 1000 pixels would give 3 and is capped to 2.
    hGap_ = std::min(2, static_cast<int>(static_cast<int64_t>(width) * 30 / 10000));
    vGap_ = std::min(2, static_cast<int>(static_cast<int64_t>(height) * 60 / 10000));
    // Pieces smaller than 5 pixels a side or 10 in area, or larger than the maximum line height,
    // are kept out of components_. The large ones are kept apart in oversized_.
    minComponentSide_ = 5;
    minComponentArea_ = 10;
    maxComponentSide_ = maxLineHeight_;

    ComponentLimits limits;
    limits.minSide = minComponentSide_;
    limits.minArea = minComponentArea_;
    limits.maxSide = maxComponentSide_;
    limits.maxLabels = ComponentLimits::kNoLabelCap;
    std::vector<LabelledComponent> kept, oversized;
    // Isolated specks of one or two pixels are binarisation noise, not ink.
    if (!LabelComponents(image, limits, kept, &oversized, IsIsolatedSpeck)) return;
    for (const LabelledComponent &c : kept)
        components_.push_back(ConnectedComponent{c.box, c.pixelCount, kStateAbsorbed});
    for (const LabelledComponent &c : oversized)
        oversized_.push_back(ConnectedComponent{c.box, c.pixelCount, kStateRejected});
}

void CTextLayout::EstimateCharSize() {
    std::vector<int> sizes;
    sizes.reserve(components_.size());
    for (const ConnectedComponent &k : components_) sizes.push_back(std::max(k.Width(), k.Height()));
    EstimateCharSizeFromSizes(sizes);
}

// Builds a histogram of box sizes below maxComponentSide_ and skips any larger size. With one
// distinct size, or with no sizes at all, charMin_, charMax_ and charSize_ all take that one
// value, or 0 when there are none.
void CTextLayout::EstimateCharSizeFromSizes(const std::vector<int> &sizes) {
    sizePeaks_.clear();
    int largest = 0;
    for (int s : sizes) largest = std::max(largest, s);
    const int n = std::max(0, std::min(largest + 1, maxComponentSide_));
    std::vector<int> hist(static_cast<size_t>(n), 0);
    for (int s : sizes)
        if (s >= 0 && s < n) ++hist[s];

    charMin_ = 0;
    charMax_ = 0;
    for (int i = 0; i < n; ++i)
        if (hist[i]) {
            charMin_ = i;
            break;
        }
    for (int i = n - 1; i >= 0; --i)
        if (hist[i]) {
            charMax_ = i;
            break;
        }

    if (charMin_ == charMax_) {
        charSize_ = charMin_;
        sizePeaks_.push_back(charMin_);
    } else {
        std::vector<int> mark(static_cast<size_t>(n), 0);
        // Marks each bin as rising (+1) or falling (-1) from its neighbours. A peak is a bin with
        // a rising bin before it and a falling bin after it. The first peak replaces the smallest
        // size as charMin_.
        for (int i = minComponentSide_ + 1; i <= n - 2; ++i) {
            if (i < 1) continue;
            if (hist[i + 1] < hist[i - 1] && hist[i - 1] >= hist[i])
                mark[i] = -1;
            else if (hist[i - 1] < hist[i + 1] && hist[i + 1] >= hist[i])
                mark[i] = 1;
        }
        for (int j = 1; j <= n - 2; ++j)
            if (mark[j - 1] == 1 && mark[j + 1] == -1) sizePeaks_.push_back(j);
        if (!sizePeaks_.empty()) charMin_ = sizePeaks_.front();

        // Finds the most frequent size and a runner-up whose count is strictly lower, searching
        // only between minComponentSide_+3 and the histogram's end minus 3.
        int best = 0, runnerUp = 0;  // counts
        int bestAt = -1, runnerAt = -1;
        const int limit = std::min(maxComponentSide_, n) - 3;
        for (int k = minComponentSide_ + 3; k < limit; ++k) {
            if (hist[k] > best) {
                runnerUp = best;
                runnerAt = bestAt;
                best = hist[k];
                bestAt = k;
            } else if (hist[k] > runnerUp && hist[k] < best) {
                runnerUp = hist[k];
                runnerAt = k;
            }
        }
        charSize_ = bestAt;
        // When the mode is the first peak and a runner-up about twice its size has more than half
        // its count, the runner-up wins. For example, mode 12 with count 40 and runner-up 23 with
        // count 25: 20 < 25 and |24-23| < 5, so charSize_ becomes 23.
        if (charSize_ == charMin_ && runnerAt != charSize_ && best / 2 < runnerUp &&
            std::abs(2 * charSize_ - runnerAt) < 5)
            charSize_ = runnerAt;
        // A strong runner-up just above the mode averages with it. Mode 20 and runner-up 23 give
        // 21.
        if (charSize_ < runnerAt && runnerAt < charSize_ + 5 && best / 2 < runnerUp)
            charSize_ = (runnerAt + charSize_) / 2;
    }
    // The bounds always span at least half to twice the character size.
    charMin_ = std::min(charMin_, charSize_ / 2);
    charMax_ = std::max(charMax_, 2 * charSize_);
}

int CTextLayout::ClassifyBox(int w, int h) const {
    // Only height decides rejection. With charMax_ 30 the limit is 40, unless maxComponentSide_ is
    // smaller.
    if (h > std::min(maxComponentSide_, charMax_ * 4 / 3)) return kStateRejected;
    if ((h >= charMin_ && w >= charMin_) || static_cast<int64_t>(w) * h >= minComponentArea_)
        return kStateCharPart;
    return kStateSmallPart;
}

void CTextLayout::ClassifyComponents() {
    for (ConnectedComponent &k : components_) k.state = ClassifyBox(k.Width(), k.Height());
}

namespace {

void RemoveState(std::vector<ConnectedComponent> &v, int state) {
    v.erase(std::remove_if(v.begin(), v.end(),
                           [state](const ConnectedComponent &k) { return k.state == state; }),
            v.end());
}

// Gives the short side over the long side, so 1 means square. It is 0 for a box with no extent.
double SideRatio(int w, int h) {
    int lo = std::min(w, h), hi = std::max(w, h);
    return hi > 0 ? static_cast<double>(lo) / hi : 0.0;
}

}  // namespace

// Merges close pieces of one character repeatedly, with the statistics taken before merging.
// Absorbed boxes are only removed between passes, so indices stay valid within a pass.
void CTextLayout::MergeComponents() {
    EstimateCharSize();
    ClassifyComponents();
    const int heightLimit = std::min(maxComponentSide_, charMax_ * 4 / 3);

    // Each productive pass removes at least one box; the cap only matters for
    // pathological inputs where merges trickle in one per pass.
    constexpr int kMaxPasses = 64;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool merged = false;
        const size_t count = components_.size();
        for (size_t i = 0; i < count; ++i) {
            ConnectedComponent &a = components_[i];
            if (a.state == kStateRejected || a.state == kStateAbsorbed) continue;
            for (size_t j = i + 1; j < count; ++j) {
                ConnectedComponent &b = components_[j];
                // The early break expects components in order of their top edge.
                if (b.top > a.bottom + vGap_) break;
                if (b.state == kStateRejected || b.state == kStateAbsorbed) continue;
                if (!(b.left <= a.right + hGap_ && a.left <= b.right + hGap_ &&
                      b.top <= a.bottom + vGap_ && a.top <= b.bottom + vGap_))
                    continue;
                const int wa = a.Width(), ha = a.Height(), wb = b.Width(), hb = b.Height();
                const double mh = std::min(ha, hb) / 2.5, mw = std::min(wa, wb) / 2.5;
                // Boxes side by side must share at least min height/2.5 of their rows. Boxes one
                // above the other must share that fraction of the smaller width in columns.
                const bool apartX = a.right < b.left || b.right < a.left;
                const bool apartY = a.bottom < b.top || b.bottom < a.top;
                if (apartX && (b.top + mh > a.bottom || b.bottom < a.top + mh)) continue;
                if (apartY && (b.left + mw > a.right || b.right < a.left + mw)) continue;

                const PixelRect u = UnionOf(a, b);
                const int uw = u.Width(), uh = u.Height();
                const bool intersect = a.Intersects(b);
                const int largestSide = std::max(std::max(wa, ha), std::max(wb, hb));
                // Separated, non-tiny pieces merge only into a squarish union. The union must be
                // at least as square as the less square piece. If one piece is nearly square (X <
                // 0.15), the union must be within min(2X, 0.2) of square. For example, pieces at
                // 0.9 and 0.6 with a union at 0.75 are refused, because 0.25 > 0.2.
                if (!intersect && (wa + wb < uw || ha + hb < uh) && 2 * largestSide > charSize_) {
                    const double R = SideRatio(uw, uh);
                    if (R <= 0.5) continue;
                    if (R <= 0.8) {
                        const double ra = SideRatio(wa, ha), rb = SideRatio(wb, hb);
                        if (R < std::min(ra, rb)) continue;
                        const double X = std::min(std::fabs(ra - 1), std::fabs(rb - 1));
                        if (X < 0.15 && std::fabs(R - 1) > std::min(2 * X, 0.2)) continue;
                    }
                }
                // A union that is too tall or too small ends the scan for a in this pass, not just
                // for this pair.
                if (uh > heightLimit) break;
                if ((uh < charMin_ || uw < charMin_) &&
                    static_cast<int64_t>(uh) * uw < minComponentArea_)
                    break;
                // a grows in place and now counts as a character part, even if it was a small
                // part. b is left to be erased after the pass.
                a.Unite(b);
                a.pixelCount += b.pixelCount;
                a.state = kStateCharPart;
                b.state = kStateAbsorbed;
                merged = true;
            }
        }
        if (!merged) break;
        RemoveState(components_, kStateAbsorbed);
        RemoveState(components_, kStateRejected);
    }
    // The merged boxes are reclassified against the pre-merge bounds. The statistics are then
    // re-estimated from the surviving boxes.
    ClassifyComponents();
    RemoveState(components_, kStateRejected);
    EstimateCharSize();
}

double CTextLayout::CharLikeness(const PixelRect &box) const {
    const int w = box.Width(), h = box.Height();
    // d is the smallest relative distance of width or height to any size peak. With no positive
    // peak, d stays huge and the score is 0. Peak 20 and box 18x20 give d = 0 and a score of 0.3 +
    // 0.7·0.9 = 0.93.
    double d = 10000000.0;
    for (int g : sizePeaks_) {
        if (g <= 0) continue;
        d = std::min(d, std::fabs(static_cast<double>(h - g)) / g);
        d = std::min(d, std::fabs(static_cast<double>(w - g)) / g);
    }
    const double f = d > 1 ? 0.0 : 1.0 - d;
    const int hi = std::max(w, h);
    if (hi <= 0) return 0.0;
    return (static_cast<double>(std::min(w, h)) / hi * 0.7 + 0.3) * f;
}

double CTextLayout::HeightLikeness(const PixelRect &box) const {
    // Accepts both the character size and 1.2 times it as a perfect height. With charSize_ 20,
    // height 24 scores 1 and height 30 scores 0.75.
    const int c = charSize_, c12 = static_cast<int>(1.2 * charSize_);
    if (c <= 0 || c12 <= 0) return 0.0;
    const int h = box.Height();
    const double m = std::min(std::fabs(static_cast<double>(h - c)) / c,
                              std::fabs(static_cast<double>(h - c12)) / c12);
    return m > 1 ? 0.0 : 1.0 - m;
}

bool CTextLayout::SameLineBand(const PixelRect &a, const PixelRect &b) const {
    const int U = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
    const int dt = std::abs(a.top - b.top), db = std::abs(a.bottom - b.bottom);
    const int ov = a.VerticalOverlap(b);
    const int dc = std::abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2);
    const int hMin = std::min(a.Height(), b.Height()), hMax = std::max(a.Height(), b.Height());
    const int wMin = std::min(a.Width(), b.Width()), wMax = std::max(a.Width(), b.Width());
    const int unionWidth = UnionOf(a, b).Width();
    const int protrudeA = std::max(std::max(b.top - a.top, a.bottom - b.bottom), 0);
    const int protrudeB = std::max(std::max(a.top - b.top, b.bottom - a.bottom), 0);
    const int cs = charSize_;

    // Accepts boxes whose tops and bottoms nearly coincide, or that share most of their joint
    // rows, with centres only a few pixels apart.
    if (((U / 10.0 >= std::max(dt, db) || ov >= 0.87 * U) && dc < 7) ||
        (ov >= 7.0 * U / 10 && dc < 4))
        return true;
    // Accepts a box lying almost wholly in the other's rows when the pair is hardly taller or
    // wider than the larger box alone.
    if (hMin > 0 && static_cast<double>(ov) / hMin >= 0.9 && U <= 1.1 * hMax &&
        1.1 * wMax >= unionWidth)
        return true;
    // A narrow, short box is accepted whatever its vertical position.
    if (wMin <= (hMax > 83 ? hMax / 4 : 20) && hMin < std::min(2 * hMax / 3, 4 * cs / 5))
        return true;
    // A very tall box paired with a much shorter one off its centre is a different band.
    if (hMax >= 2 * cs && hMin < 0.7 * hMax && dc > 3) return false;
    const bool unevenHeights = hMax - hMin >= std::min(hMin / 4, 8) || ov < 3 * hMin / 4;
    const bool clearlyUneven = hMax - hMin > 4 || ov < hMin / 2 || hMax >= 2 * cs;
    const bool notStacked =
        ov != hMin || ov < 2 * cs || std::min(protrudeA, protrudeB) > 4 ||
        (hMax > 0 && static_cast<double>(ov) / hMax < 0.82 && (wMax >= 3 * cs || wMin <= 1.8 * cs));
    // Rejects only when the heights differ noticeably and clearly, and the pair is not one box
    // spanning exactly the other's rows. Any other pair is accepted.
    if (unevenHeights && clearlyUneven && notStacked) return false;
    return true;
}
