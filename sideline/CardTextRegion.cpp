#include "sideline/CardTextRegion.h"

#include <algorithm>
#include <numeric>

#include "image/BasicOperations.h"
#include "image/ComponentLabeller.h"
#include "image/GrayToBinary.h"
#include "image/TrueColorToGray.h"

namespace {

// Size limits in pixels: the largest ink piece that can be a character, the
// widest gap between neighbours of one group, and the thickness and length
// a group needs to count as text. A group must also be clearly longer than
// thick: a lone character or a square logo says nothing about which way the
// text runs.
constexpr int kMaxPieceSide = 250;
constexpr int kMaxLinkGap = 20;
constexpr int kMinGroupThickness = 10;
constexpr int kMinGroupLength = 40;
constexpr int kMinGroupElongationPercent = 150;
// Pieces smaller than this are specks of noise.
constexpr int kMinPieceSide = 3;
// Enough pieces for any card; noise beyond it is not worth grouping.
constexpr size_t kMaxPieces = 20000;

int Find(std::vector<int> &parent, int a) {
    while (parent[a] != a) {
        parent[a] = parent[parent[a]];
        a = parent[a];
    }
    return a;
}

int Overlap(int a0, int a1, int b0, int b1) { return std::min(a1, b1) - std::max(a0, b0); }

// Two pieces belong to one group when they sit side by side or one above
// the other, overlapping by half the smaller across the gap, with a gap
// small against their size: letters and ideographs of one line join, lines
// usually stay apart.
bool Linked(const PixelRect &a, const PixelRect &b) {
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    const int wa = a.right - a.left, wb = b.right - b.left;
    const int gapX = std::max(a.left, b.left) - std::min(a.right, b.right);
    const int gapY = std::max(a.top, b.top) - std::min(a.bottom, b.bottom);
    if (Overlap(a.top, a.bottom, b.top, b.bottom) * 2 >= std::min(ha, hb)) {
        const int limit = std::min(kMaxLinkGap, std::max(ha, hb) * 3 / 10 + 1);
        if (gapX <= limit) return true;
    }
    if (Overlap(a.left, a.right, b.left, b.right) * 2 >= std::min(wa, wb)) {
        const int limit = std::min(kMaxLinkGap, std::max(wa, wb) * 3 / 10 + 1);
        if (gapY <= limit) return true;
    }
    return false;
}

}  // namespace

bool FindCardText(const CRawImage &binary, CardTextRegion &region) {
    region = CardTextRegion{};
    if (binary.IsEmpty() || binary.bitsPerPixel != 1) return false;
    ComponentLimits limits;
    limits.maxLabels = kMaxPieces;
    std::vector<PixelRect> pieces;
    for (const LabelledComponent &c : FindComponents(binary, limits)) {
        const int w = c.box.Width(), h = c.box.Height();
        if (std::max(w, h) < kMinPieceSide || w > kMaxPieceSide || h > kMaxPieceSide) continue;
        pieces.push_back(c.box);
    }
    if (pieces.empty()) return false;
    std::sort(pieces.begin(), pieces.end(),
              [](const PixelRect &a, const PixelRect &b) { return a.left < b.left; });

    const int n = static_cast<int>(pieces.size());
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n && pieces[j].left <= pieces[i].right + kMaxLinkGap; ++j) {
            if (!Linked(pieces[i], pieces[j])) continue;
            const int a = Find(parent, i), b = Find(parent, j);
            if (a != b) parent[b] = a;
        }
    }
    std::vector<PixelRect> box(static_cast<size_t>(n));
    std::vector<int> members(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int r = Find(parent, i);
        const PixelRect &p = pieces[static_cast<size_t>(i)];
        PixelRect &g = box[static_cast<size_t>(r)];
        if (members[static_cast<size_t>(r)]++ == 0) g = p;
        else g.Unite(p);
    }

    double sumW = 0, sumH = 0;
    for (int i = 0; i < n; ++i) {
        if (members[static_cast<size_t>(i)] == 0) continue;
        const PixelRect &g = box[static_cast<size_t>(i)];
        const int w = g.Width(), h = g.Height();
        if (std::min(w, h) < kMinGroupThickness || std::max(w, h) < kMinGroupLength ||
            std::max(w, h) * 100 < std::min(w, h) * kMinGroupElongationPercent)
            continue;
        region.groups.push_back(g);
        sumW += w;
        sumH += h;
        if (w * 10 > h * 12) ++region.horizontal;
        else ++region.others;
        // Groups that touch the crop's border are mostly desk or the card's
        // own edge; they do not say where the text is.
        if (g.left <= 0 || g.top <= 0 || g.right >= binary.width || g.bottom >= binary.height)
            continue;
        if (!region.hasExtent) {
            region.extent = g;
            region.hasExtent = true;
        } else {
            region.extent.Unite(g);
        }
    }
    if (region.groups.empty()) return false;
    region.meanWidth = sumW / region.groups.size();
    region.meanHeight = sumH / region.groups.size();
    return true;
}

bool CGuideTextFinder::Find(const CRawImage &frame, const PixelRect &guide,
                            CardTextRegion &region) {
    region = CardTextRegion{};
    if (frame.IsEmpty() || (frame.bitsPerPixel != 8 && frame.bitsPerPixel != 24)) return false;
    if (!Crop(frame, crop_, guide)) return false;
    const CRawImage *gray = &crop_;
    if (crop_.bitsPerPixel == 24) {
        if (!ColorToGray(crop_, gray_, kGrayRedChannel)) return false;
        gray = &gray_;
    }
    if (!GrayToBinary(*gray, binary_, kBinaryBlockContrast) || binary_.IsEmpty() ||
        binary_.bitsPerPixel != 1)
        return false;
    return FindCardText(binary_, region);
}
