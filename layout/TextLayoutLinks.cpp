// Node stage of the text layout: refinement of the character boxes (round
// marks, split characters, stacked strokes), nearest-neighbour links and
// their costs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/TextLayout.h"

namespace {

// One entry per box edge on the axis being swept; node indexes nodes_, coordinate is left/top or
// right/bottom, and kind tells leading from trailing.
struct EdgeEntry {
    int node;
    int coordinate;
    int kind;  // 0 leading edge, 1 trailing edge
};

// Leading edges sort before trailing edges at one coordinate, so boxes that
// touch with zero gap never become neighbours along that axis.
void SortEdges(std::vector<EdgeEntry> &edges) {
    std::sort(edges.begin(), edges.end(), [](const EdgeEntry &a, const EdgeEntry &b) {
        if (a.coordinate != b.coordinate) return a.coordinate < b.coordinate;
        if (a.kind != b.kind) return a.kind < b.kind;
        // The final tie-break on node index makes the order fully determined when several edges
        // share a coordinate and kind.
        return a.node < b.node;
    });
}

}  // namespace

// Replaces all nodes with fresh LayoutNodes, one per component and in the same order, so indices
// into nodes_ match indices into boxes.
void CTextLayout::SetNodes(const std::vector<ConnectedComponent> &boxes) {
    nodes_.clear();
    nodes_.reserve(boxes.size());
    for (const ConnectedComponent &k : boxes) {
        LayoutNode n;
        // Assigning through the base reference copies only the ConnectedComponent part; links,
        // score and state keep LayoutNode's defaults.
        static_cast<ConnectedComponent &>(n) = k;
        nodes_.push_back(std::move(n));
    }
}

// A sweep over sorted edges: each trailing edge looks forward for the first leading edge of a box
// that overlaps it across the axis (right/down link), and each leading edge looks backward for the
// first such trailing edge (left/up link). The linking node is also recorded in the target's from*
// list. Because of the edge order, every gap stored is at least 1.
void CTextLayout::BuildNeighbourLinks(bool bothAxes) {
    for (LayoutNode &n : nodes_) {
        n.score = static_cast<int>(100 * CharLikeness(n));
        // Links and back-reference lists are reset first because the sweep only overwrites links
        // it finds and only appends to the from* lists.
        for (NeighbourLink &l : n.links) l = NeighbourLink();
        n.fromRight.clear();
        n.fromLeft.clear();
        n.fromBelow.clear();
        n.fromAbove.clear();
    }
    // Unless bothAxes is set, odd textDirections_ values sweep X only and even ones sweep Y only;
    // 3 sweeps both, since it passes the doY test by its explicit case.
    const bool doX = bothAxes || textDirections_ == 3 || (textDirections_ & 1);
    const bool doY = bothAxes || textDirections_ == 3 || !(textDirections_ & 1);
    const int count = static_cast<int>(nodes_.size());
    std::vector<EdgeEntry> edges;
    edges.reserve(static_cast<size_t>(count) * 2);

    for (int axis = 0; axis < 2; ++axis) {
        const bool xAxis = axis == 0;
        if ((xAxis && !doX) || (!xAxis && !doY)) continue;
        edges.clear();
        for (int i = 0; i < count; ++i) {
            const LayoutNode &n = nodes_[i];
            edges.push_back({i, xAxis ? n.left : n.top, 0});
            edges.push_back({i, xAxis ? n.right : n.bottom, 1});
        }
        SortEdges(edges);
        // Boxes overlap across the axis when their spans meet (touching counts).
        auto across = [&](const LayoutNode &a, const LayoutNode &b) {
            return xAxis ? (a.bottom >= b.top && b.bottom >= a.top)
                         : (a.right >= b.left && b.right >= a.left);
        };
        const int total = static_cast<int>(edges.size());
        for (int k = 0; k < total; ++k) {
            const int d = edges[k].node;
            LayoutNode &nd = nodes_[d];
            if (edges[k].kind == 1) {
                // The forward scan is capped at kMaxEdgeScan entries, and skipped trailing edges
                // count toward the cap, so a neighbour further along in edge order is never found.
                const int end = std::min(total, k + 1 + kMaxEdgeScan);
                for (int s = k + 1; s < end; ++s) {
                    if (edges[s].kind != 0) continue;
                    const int p = edges[s].node;
                    if (p == d || !across(nd, nodes_[p])) continue;
                    NeighbourLink &l = nd.links[xAxis ? kLinkRight : kLinkDown];
                    l.neighbour = p;
                    l.gap = xAxis ? nodes_[p].left - nd.right : nodes_[p].top - nd.bottom;
                    (xAxis ? nodes_[p].fromLeft : nodes_[p].fromAbove).push_back(d);
                    // Only the first qualifying box is kept, so each node gets at most one link
                    // per direction.
                    break;
                }
            } else {
                // The lower bound of -1 lets the backward scan reach index 0 but not go past it.
                const int begin = std::max(-1, k - 1 - kMaxEdgeScan);
                for (int s = k - 1; s > begin; --s) {
                    if (edges[s].kind != 1) continue;
                    const int h = edges[s].node;
                    if (h == d || !across(nd, nodes_[h])) continue;
                    NeighbourLink &l = nd.links[xAxis ? kLinkLeft : kLinkUp];
                    l.neighbour = h;
                    l.gap = xAxis ? nd.left - nodes_[h].right : nd.top - nodes_[h].bottom;
                    (xAxis ? nodes_[h].fromRight : nodes_[h].fromBelow).push_back(d);
                    break;
                }
            }
        }
    }
}

// Measures misalignment of two linked boxes as the largest of the differences of their two edges
// and centres across the link. For horizontal links only, when the smallest difference is under
// half the largest and one box is more than twice as tall as the other, the smallest is used if
// the widths are nearly equal. For example, with wr 30 and wq 29, min(3, 2) is 2 and the
// difference 1 is below it, so smallest wins. Widths under 10 give a threshold of 0, so largest is
// returned.
double CTextLayout::AlignmentOffset(int direction, const LayoutNode &r, const LayoutNode &q) const {
    if (direction == kLinkLeft || direction == kLinkRight) {
        const int a = std::abs(r.top - q.top), b = std::abs(r.bottom - q.bottom);
        const int c = std::abs((r.top + r.bottom) / 2 - (q.top + q.bottom) / 2);
        const int largest = std::max(a, std::max(b, c)), smallest = std::min(a, std::min(b, c));
        const int hr = r.Height(), hq = q.Height();
        if (2 * smallest < largest && 2 * std::min(hr, hq) < std::max(hr, hq)) {
            const int wr = r.Width(), wq = q.Width();
            return std::abs(wr - wq) < std::min(wr / 10, 2) ? smallest : largest;
        }
        return largest;
    }
    const int a = std::abs(r.left - q.left), b = std::abs(r.right - q.right);
    const int c = std::abs((r.left + r.right) / 2 - (q.left + q.right) / 2);
    return std::max(a, std::max(b, c));
}

// Gives each link an offset and a cost, drops links whose gap exceeds the size normaliser N, then
// keeps the cheapest link and cuts the others relative to its cost. A final pass keeps only links
// that are mutual.
void CTextLayout::PruneLinks() {
    const int count = static_cast<int>(nodes_.size());
    auto isFlat = [](const LayoutNode &n) {
        // A box counts as flat when it is a small part or at least three times wider than tall
        // (integer division); the height floor of 1 avoids division by zero.
        return n.state == kStateSmallPart || n.Width() / std::max(n.Height(), 1) >= 3;
    };
    for (int r = 0; r < count; ++r) {
        LayoutNode &nr = nodes_[r];
        // The cheapest link is chosen among links present on entry, so a link just dropped for a
        // large gap can still set costN.
        bool had[4] = {false, false, false, false};
        for (int i = 0; i < 4; ++i) {
            NeighbourLink &link = nr.links[i];
            if (link.neighbour < 0) continue;
            had[i] = true;
            const LayoutNode &nq = nodes_[link.neighbour];
            link.offset = static_cast<int>(AlignmentOffset(i, nr, nq));
            const bool horizontal = i == kLinkLeft || i == kLinkRight;
            const bool flatR = isFlat(nr), flatQ = isFlat(nq);
            // Extent is the box size across the link (height for horizontal links, width for
            // vertical ones), but a flat box uses its longer side.
            const int extentR = flatR ? std::max(nr.Width(), nr.Height())
                                      : (horizontal ? nr.Height() : nr.Width());
            const int extentQ = flatQ ? std::max(nq.Width(), nq.Height())
                                      : (horizontal ? nq.Height() : nq.Width());
            const int L = std::max(extentR, extentQ), M = std::min(extentR, extentQ);
            int N = charMin_;
            // Example: extents 30 and 20 with charMin_ 10 give N = 25; if the smaller extent is
            // below charMin_, N stays at charMin_.
            if (M >= charMin_) N = (L + M) / 2;
            // Two flat boxes of almost the same size get N raised by 20%, or by 50% when a flat
            // box is far from square across the link, so their links cost less. For example, 25
            // becomes 30 or 37.
            if (flatR && flatQ && std::abs(nr.Width() - nq.Width()) < 2 &&
                std::abs(nr.Height() - nq.Height()) < 2) {
                const bool upright = 3 * nr.Height() >= nr.Width() || !horizontal;
                const bool wide = 3 * nr.Width() >= nr.Height() || horizontal;
                N = upright && wide ? N * 120 / 100 : N * 150 / 100;
            }
            N = std::max(N, 1);  // charMin may be 0 on odd pages
            // Example: offset 2, gap 5 and extent difference 10 with N 25 cost (4 + 7.5 + 20) / 25
            // = 1.26. With gap at least 1 and N at least 1, cost is always positive.
            link.cost = static_cast<float>((2.0 * link.offset + 1.5 * link.gap + 2.0 * (L - M)) / N);
            if (link.gap > N) link.neighbour = -1;
        }
        int cheapest = -1;
        for (int i = 0; i < 4; ++i)
            if (had[i] && (cheapest < 0 || nr.links[i].cost < nr.links[cheapest].cost)) cheapest = i;
        if (cheapest < 0) continue;
        const float costN = nr.links[cheapest].cost;
        // If even the cheapest link costs more than 2, the node loses all its links.
        if (costN > 2.0f) {
            for (NeighbourLink &l : nr.links) l.neighbour = -1;
            continue;
        }
        const int opposite = OppositeDirection(cheapest);
        // By default the opposite link survives up to twice costN (or up to 1), and with rp 0 a
        // perpendicular link survives only at cost 0.5 or less. In mixed direction mode these
        // limits loosen to ro 4 and rp 2 when some perpendicular link is cheaper than the opposite
        // one.
        float ro = 2.0f, rp = 0.0f;
        if (textDirections_ == 3) {
            // A missing opposite link counts as infinitely costly, so any surviving perpendicular
            // link triggers the looser ratios.
            const float costO = nr.links[opposite].neighbour >= 0 ? nr.links[opposite].cost : 1e30f;
            for (int j = 0; j < 4; ++j)
                if (j != cheapest && j != opposite && nr.links[j].neighbour >= 0 &&
                    nr.links[j].cost < costO) {
                    ro = 4.0f;
                    rp = 2.0f;
                }
        }
        for (int j = 0; j < 4; ++j) {
            NeighbourLink &l = nr.links[j];
            if (j == cheapest || l.neighbour < 0) continue;
            const float c = l.cost;
            bool cut;
            if (j == opposite)
                cut = (c > ro * costN && c > 1.0f) || c > 3.0f;
            else
                cut = (c > rp * costN && c > 0.5f) || c > 1.5f;
            if (cut) l.neighbour = -1;
        }
    }
    // A link survives only when its target still links back that way.
    std::vector<uint8_t> hasLink(static_cast<size_t>(count) * 4, 0);
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < 4; ++i) hasLink[r * 4 + i] = nodes_[r].links[i].neighbour >= 0;
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < 4; ++i) {
            NeighbourLink &l = nodes_[r].links[i];
            if (l.neighbour >= 0 && !hasLink[l.neighbour * 4 + OppositeDirection(i)])
                l.neighbour = -1;
        }
}

// Accepts a near-square box, between 1/40 and 1/10 of the image height, that is followed closely
// by a smaller box on its right and has no comparable box just to its left, then confirms the
// shape with a ring test on the bitmap. For example, aspect 20×20 gives 100 and passes, while
// 22×20 gives 110 and fails.
bool CTextLayout::IsRoundMark(int index) const {
    const LayoutNode &n = nodes_[index];
    const int w = n.Width(), h = n.Height();
    if (h <= 0 || w <= 0) return false;
    if (!(h > imageHeight_ / 40 && h < imageHeight_ / 10)) return false;
    const int aspect = 100 * w / h;
    if (aspect < 91 || aspect > 109) return false;

    // fromLeft holds nodes that took this one as their right neighbour; the one with the largest
    // right edge is the closest.
    int left = -1, right = -1;
    for (int k : n.fromLeft)
        if (left < 0 || nodes_[k].right > nodes_[left].right) left = k;
    for (int k : n.fromRight)
        if (right < 0 || nodes_[k].left < nodes_[right].left) right = k;
    if (left >= 0) {
        const LayoutNode &l = nodes_[left];
        // A left box is tolerated only when it is far away (gap over h and the mark beyond the
        // first sixth of the page width) or under a fifth of the mark's height.
        const bool farAway = n.left - l.right > h && n.left > imageWidth_ / 6;
        if (!farAway && !(5 * l.Height() < h)) return false;
    }
    if (right < 0) return false;
    const LayoutNode &rn = nodes_[right];
    const int gapR = rn.left - n.right;
    // The right box must lie within 5h and be more than 2 pixels shorter, and also either under
    // two thirds of h or separated by more than half its own height.
    if (!(gapR < 5 * h && rn.Height() + 2 < h)) return false;
    if (!(3 * rn.Height() < 2 * h || rn.Height() / 2 < gapR)) return false;

    // Ring test on the box's pixels.
    if (!binary_ || n.right > binary_->width || n.bottom > binary_->height) return false;
    const int r = std::min(w, h) / 2, cx = w / 2, cy = h / 2;
    // The ring is a band around radius r-2 from the box centre, the inner disc has radius r-5, and
    // the frame is the band 1–2 pixels inside the box edges. For example, r = 10 gives ringR 64,
    // so squared distances 57 to 71 count as ring.
    const int ringR = (r - 2) * (r - 2), innerR = (r - 5) * (r - 5);
    int ringAll = 0, ringInk = 0, inAll = 0, inInk = 0, frameAll = 0, frameInk = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = binary_->rows[n.top + y];
        for (int x = 0; x < w; ++x) {
            const int px = n.left + x;
            const bool ink = (row[px >> 3] & BitMask(px)) != 0;
            const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
            if (std::abs(d2 - ringR) < 8) {
                ++ringAll;
                ringInk += ink;
            }
            if (r > 5 && d2 < innerR) {
                ++inAll;
                inInk += ink;
            }
            const bool frameRow = (y == 1 || y == 2 || y == h - 3 || y == h - 2) && x >= 1 && x <= w - 2;
            const bool frameCol = (x == 1 || x == 2 || x == w - 3 || x == w - 2) && y >= 1 && y <= h - 2;
            if (frameRow || frameCol) {
                ++frameAll;
                frameInk += ink;
            }
        }
    }
    // Integer percentages; a group with no pixels counts as 0%, which fails every threshold that
    // needs it.
    const int pRing = ringAll ? 100 * ringInk / ringAll : 0;
    const int pIn = inAll ? 100 * inInk / inAll : 0;
    const int pFrame = frameAll ? 100 * frameInk / frameAll : 0;
    return pRing == 100 || (pRing > 90 && pIn > 25) || (pFrame > 90 && pIn > 25);
}

// Merges the nearer neighbour along one axis into this node (on a tie the left or up side wins),
// marks it absorbed, and takes over its outward links. It returns true only when a merge happened.
bool CTextLayout::AbsorbNeighbour(int index, bool horizontal) {
    LayoutNode &n = nodes_[index];
    const int sideA = horizontal ? kLinkLeft : kLinkUp, sideB = horizontal ? kLinkRight : kLinkDown;
    const NeighbourLink &la = n.links[sideA], &lb = n.links[sideB];
    int side = -1;
    if (la.neighbour >= 0 && (lb.neighbour < 0 || la.gap <= lb.gap))
        side = sideA;
    else if (lb.neighbour >= 0)
        side = sideB;
    if (side < 0) return false;
    // The node on the other side serves as a reference width for the merged box.
    const int other = n.links[OppositeDirection(side)].neighbour;
    const int nbIndex = n.links[side].neighbour;
    if (nbIndex == index) return false;
    LayoutNode &nb = nodes_[nbIndex];
    const int gap = n.links[side].gap;
    if (nb.state == kStateAbsorbed || 2 * gap > charSize_) return false;

    if (horizontal) {
        // A horizontal merge needs strict vertical overlap (touching is not enough), and a box at
        // least three times taller than wide must also share a line band.
        if (n.Height() / std::max(n.Width(), 1) >= 3 && !SameLineBand(n, nb)) return false;
        if (nb.bottom <= n.top || nb.top >= n.bottom) return false;
    } else {
        if (!(n.right >= nb.left && nb.right >= n.left)) return false;
        const LayoutNode &upper = side == kLinkUp ? nb : n;
        const LayoutNode &lower = side == kLinkUp ? n : nb;
        // A vertical merge requires shared columns, an upper part at most half as tall as the
        // lower one, and a gap of at most a quarter of charSize_.
        if (2 * upper.Height() > lower.Height()) return false;
        if (4 * gap > charSize_) return false;
    }
    const PixelRect u = UnionOf(n, nb);
    bool accept = false;
    // Accepted at once if merging brings the width much closer to the reference box. For example,
    // with reference 20, node 8 and union 18, |18-20| = 2 is below |8-20|/2 = 6.
    if (other >= 0 && other != nbIndex) {
        const PixelRect &bo = nodes_[other];
        if (SameLineBand(u, bo) &&
            std::abs(u.Width() - bo.Width()) < std::abs(n.Width() - bo.Width()) / 2)
            accept = true;
    }
    if (!accept) {
        // Otherwise the union must look more like a character than the weaker part by over 0.01,
        // or for vertical merges score above 0.8; a vertical merge is refused if either part
        // already has nearly character height.
        const double base = std::min(CharLikeness(n), CharLikeness(nb));
        if (!horizontal && (HeightLikeness(n) >= 0.95 || HeightLikeness(nb) >= 0.95)) return false;
        const double cu = CharLikeness(u);
        accept = cu - base > 0.01 || (!horizontal && cu > 0.8);
    }
    if (!accept || u.Height() > maxComponentSide_) return false;

    n.Unite(nb);
    n.state = ClassifyBox(n.Width(), n.Height());
    n.pixelCount += nb.pixelCount;
    nb.state = kStateAbsorbed;
    // The node inherits nb's link on the far side, which is cleared if it points back to this
    // node. Each perpendicular link is replaced by nb's when this node has none or nb's is closer.
    n.links[side] = nb.links[side];
    if (n.links[side].neighbour == index) n.links[side] = NeighbourLink();
    for (int perp : {horizontal ? kLinkUp : kLinkLeft, horizontal ? kLinkDown : kLinkRight}) {
        const NeighbourLink &theirs = nb.links[perp];
        if (theirs.neighbour < 0 || theirs.neighbour == index) continue;
        if (n.links[perp].neighbour < 0 || theirs.gap < n.links[perp].gap) n.links[perp] = theirs;
    }
    return true;
}

void CTextLayout::ResolveStackedParts(int index, bool rightSide) {
    // Strokes of one character beside `index` (e.g. the two parts of a
    // character cut by a light horizontal stroke) are stacked boxes that all
    // see `index` as their neighbour on the same side.
    const LayoutNode &n = nodes_[index];
    // fromRight lists boxes whose left neighbour is this node, that is boxes on its right;
    // fromLeft lists those on its left.
    const std::vector<int> &refs = rightSide ? n.fromRight : n.fromLeft;
    if (refs.size() < 2) return;
    std::vector<int> parts;
    for (int k : refs)
        if (k != index && nodes_[k].state != kStateAbsorbed && nodes_[k].state != kStateRoundMark)
            parts.push_back(k);
    // Sorting by top lets each group grow downward one part at a time.
    std::sort(parts.begin(), parts.end(), [&](int a, int b) { return nodes_[a].top < nodes_[b].top; });
    const PixelRect anchor = n;
    size_t i = 0;
    // Parts are grouped greedily: each next part must overlap the group horizontally within 5
    // pixels of slack, start no higher than 2 pixels above its bottom, and lie within a third of
    // charSize_.
    while (i < parts.size()) {
        PixelRect u = nodes_[parts[i]];
        size_t j = i + 1;
        for (; j < parts.size(); ++j) {
            const LayoutNode &p = nodes_[parts[j]];
            const bool overlapX = u.HorizontalOverlap(p) >= -5;
            const bool below = p.top >= u.bottom - 2;  // one above the other
            // Strokes of one character lie closer than a third of a character.
            if (!overlapX || !below || 3 * (p.top - u.bottom) > std::max(charSize_, 3)) break;
            u.Unite(p);
        }
        // Accept the stack when it looks like one character standing right
        // beside the anchor: about the anchor's height, on its line, close to
        // it and not too wide.
        const int ah = anchor.Height();
        const int distance = rightSide ? u.left - anchor.right : anchor.left - u.right;
        // Example: with anchor height 20, the stack height must be 12 to 27. It must also have at
        // least two parts, be no wider than max(1.5·charSize_, 20)+2, and lie within
        // max(charSize_, 4) of the anchor.
        const bool sized = j - i >= 2 && u.Height() <= maxComponentSide_ &&
                           4 * u.Height() <= 5 * ah + 8 && 10 * u.Height() >= 6 * ah &&
                           u.Width() <= std::max(3 * charSize_ / 2, ah) + 2 &&
                           distance <= std::max(charSize_, 4);
        if (sized && SameLineBand(u, anchor)) {
            // The first part of the group takes the union box and all pixel counts; the remaining
            // parts are marked absorbed.
            LayoutNode &first = nodes_[parts[i]];
            for (size_t k = i + 1; k < j; ++k) {
                first.pixelCount += nodes_[parts[k]].pixelCount;
                nodes_[parts[k]].state = kStateAbsorbed;
            }
            first.Unite(u);  // u grew from first's own box
            first.state = ClassifyBox(first.Width(), first.Height());
        }
        // The next group starts after this one whether or not it was accepted.
        i = j;
    }
}

// Each surviving box absorbs later boxes that start above its bottom, share columns and overlap
// vertically by at least half the shorter height, rounded up. For example, heights 10 and 7 need
// an overlap of 4. The box grows as it absorbs, so later tests use the grown box.
void CTextLayout::MergeOverlappingNodes() {
    // Sorted by top so the scan for overlapping boxes can stop early.
    std::stable_sort(nodes_.begin(), nodes_.end(),
                     [](const LayoutNode &a, const LayoutNode &b) { return a.top < b.top; });
    const size_t count = nodes_.size();
    std::vector<uint8_t> removed(count, 0);
    for (size_t p = 0; p < count; ++p) {
        if (removed[p]) continue;
        LayoutNode &a = nodes_[p];
        for (size_t q = p + 1; q < count; ++q) {
            LayoutNode &b = nodes_[q];
            if (b.top >= a.bottom) break;
            if (removed[q]) continue;
            if (!(a.right >= b.left && b.right >= a.left)) continue;
            const int ov = a.VerticalOverlap(b);
            const int minH = std::min(a.Height(), b.Height());
            if (ov < (minH + 1) / 2) continue;
            a.Unite(b);
            a.pixelCount += b.pixelCount;
            removed[q] = 1;
        }
    }
    // Compaction keeps the top order of the survivors.
    size_t out = 0;
    for (size_t i = 0; i < count; ++i)
        if (!removed[i]) {
            if (out != i) nodes_[out] = std::move(nodes_[i]);
            ++out;
        }
    nodes_.resize(out);
}

// Builds links on both axes, then refines node by node, merging neighbours, stacking strokes and
// flagging round marks. It then drops absorbed, small and round-mark nodes, clears links, merges
// overlapping boxes and re-estimates the character size.
void CTextLayout::RefineNodes() {
    BuildNeighbourLinks(true);
    const int count = static_cast<int>(nodes_.size());
    const bool horizontalText = (textDirections_ & 1) != 0;
    for (int j = 0; j < count; ++j) {
        // Each successful absorb removes a node, so this loop is bounded.
        for (int round = 0; round <= count; ++round) {
            if (nodes_[j].state == kStateAbsorbed || nodes_[j].state == kStateRoundMark) break;
            if (IsRoundMark(j)) {
                nodes_[j].state = kStateRoundMark;
                break;
            }
            // Both merges are tried in every round, whichever one succeeds.
            const bool mergedH = AbsorbNeighbour(j, true);
            const bool mergedV = AbsorbNeighbour(j, false);
            // Stacked strokes are looked for beside horizontal text only; no
            // shipped template reads vertical text.
            if (horizontalText) {
                ResolveStackedParts(j, false);
                ResolveStackedParts(j, true);
            }
            // Another round runs only after a merge; resolving stacked parts alone does not repeat
            // it.
            if (!mergedH && !mergedV) break;
        }
    }
    // Removal waits until after the loop because the loop works through indices into nodes_.
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                                [](const LayoutNode &n) {
                                    return n.state == kStateAbsorbed || n.state == kStateSmallPart ||
                                           n.state == kStateRoundMark;
                                }),
                 nodes_.end());
    // After erasing, stored indices no longer match positions, so all links and back-references
    // are cleared.
    for (LayoutNode &n : nodes_) {
        for (NeighbourLink &l : n.links) l = NeighbourLink();
        n.fromRight.clear();
        n.fromLeft.clear();
        n.fromBelow.clear();
        n.fromAbove.clear();
    }
    MergeOverlappingNodes();
    std::vector<int> sizes;
    sizes.reserve(nodes_.size());
    // Each box contributes its longer side to the character size estimate.
    for (const LayoutNode &n : nodes_) sizes.push_back(std::max(n.Width(), n.Height()));
    EstimateCharSizeFromSizes(sizes);
}
