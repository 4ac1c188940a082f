// Line stage of the text layout: chains of linked boxes become line
// candidates, candidates are joined and split, survivors become text lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "layout/ByteTables.h"
#include "layout/TextLayout.h"

namespace {

constexpr int kJoinScanRange = 40;  // pixels above/below a candidate worth looking at
constexpr int kMaxJoinSweeps = 64;  // each productive sweep removes a candidate

// ---- Tuned thresholds of line-fragment joining -----------------------------

// A fragment of a line holds at most this many boxes; two pieces both larger
// are lines of their own.
constexpr int kMaxFragmentBoxes = 2;
// Aspect (width per height, in per cent) from which a candidate counts as
// wide rather than as one character.
constexpr int kWideAspect = 200;
// Width per height beyond which a fragment is flat (a stroke, a dash): its
// vertical gap to the seed is not limited.
constexpr double kFlatFragmentAspect = 2.99;
// Other fragments join only when their vertical gap is at most the sum of
// the two heights divided by this.
constexpr int kFragmentGapDivisor = 5;
// In minimum line widths: a wider piece of two boxes or more is no fragment.
constexpr double kMaxFragmentWidth = 1.85;
// Height likeness (HeightLikeness) above which a piece is of the body text's
// height; two such pieces a sixth of the tallest height apart are two lines.
constexpr double kLineHeightLikeness = 0.9;
constexpr int kApartLinesGapDivisor = 6;
// Two pieces near the body text's height (one clearly so), more than
// kApartPairMinGap pixels apart vertically and both further from the line
// than kApartPairDistance times the widest of the three, are a pair of lines
// of their own.
constexpr double kNearLineHeightLikeness = 0.8;
constexpr double kClearLineHeightLikeness = 0.92;
constexpr int kApartPairMinGap = 4;
constexpr double kApartPairDistance = 1.3;

bool BeyondScanRange(const LineCandidate &a, const LineCandidate &b) {
    return b.rect.top > a.rect.bottom + kJoinScanRange ||
           b.rect.bottom < a.rect.top - kJoinScanRange;
}

void AppendMembers(LineCandidate &target, LineCandidate &source) {
    for (int m : source.members) {
        if (target.members.size() >= LineCandidate::kMaxMembers) break;
        target.members.push_back(m);
    }
    source.members.clear();
}

void RemoveEmpty(std::vector<LineCandidate> &list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const LineCandidate &c) { return c.members.empty(); }),
               list.end());
}

struct EdgeEntry {
    int index;
    int coordinate;
    int kind;  // 0 leading, 1 trailing
};

void SortEdges(std::vector<EdgeEntry> &edges) {
    std::sort(edges.begin(), edges.end(), [](const EdgeEntry &a, const EdgeEntry &b) {
        if (a.coordinate != b.coordinate) return a.coordinate < b.coordinate;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.index < b.index;
    });
}

// Mode of a histogram after smoothing over five bins, with the runner-up
// tie-break of the character-size estimate. Equal smoothed counts go to the
// bin with the larger raw count: a box filter turns a single peak into a
// five-bin plateau whose first bin is not the peak. Returns -1 when empty.
int SmoothedMode(const std::vector<int> &hist) {
    const int n = static_cast<int>(hist.size());
    std::vector<int> smooth(hist.size(), 0);
    for (int i = 0; i < n; ++i)
        for (int k = std::max(0, i - 2); k <= std::min(n - 1, i + 2); ++k) smooth[i] += hist[k];
    int best = 0, runnerUp = 0, bestAt = -1, runnerAt = -1;
    for (int k = 0; k < n; ++k) {
        if (smooth[k] == best && best > 0 && hist[k] > hist[bestAt]) {
            bestAt = k;
        } else if (smooth[k] > best) {
            runnerUp = best;
            runnerAt = bestAt;
            best = smooth[k];
            bestAt = k;
        } else if (smooth[k] > runnerUp && smooth[k] < best) {
            runnerUp = smooth[k];
            runnerAt = k;
        }
    }
    if (bestAt >= 0 && bestAt < runnerAt && runnerAt < bestAt + 5 && best / 2 < runnerUp)
        bestAt = (runnerAt + bestAt) / 2;
    return bestAt;
}

struct Valley {
    int row;
    int value;
};

// Valleys of a row projection in rows [from, to]: plateaus of equal counts
// lower than both neighbours, reported at the plateau's middle so that a
// white band between two lines is cut in its centre.
std::vector<Valley> FindValleys(const std::vector<int> &proj, int from, int to) {
    std::vector<Valley> valleys;
    const int n = static_cast<int>(proj.size());
    int r = std::max(from, 1);
    to = std::min(to, n - 2);
    while (r <= to) {
        int end = r;
        while (end + 1 <= to && proj[end + 1] == proj[r]) ++end;
        if (proj[r - 1] > proj[r] && proj[end + 1] > proj[r]) valleys.push_back({(r + end) / 2, proj[r]});
        r = end + 1;
    }
    return valleys;
}

}  // namespace

std::vector<int> CTextLayout::CollectChain(int start, bool horizontal,
                                           const std::vector<uint8_t> &used) const {
    // Nodes already in a line are not collected again, so no box ends up in
    // two candidates through one-sided links.
    std::vector<int> chain{start};
    std::vector<uint8_t> listed(nodes_.size(), 0);
    listed[start] = 1;
    const int a = horizontal ? kLinkLeft : kLinkUp, b = horizontal ? kLinkRight : kLinkDown;
    for (size_t k = 0; k < chain.size(); ++k) {
        for (int side : {a, b}) {
            const int nb = nodes_[chain[k]].links[side].neighbour;
            if (nb < 0 || used[nb] || listed[nb]) continue;
            listed[nb] = 1;
            chain.push_back(nb);
        }
    }
    return chain;
}

bool CTextLayout::MakeCandidate(const std::vector<int> &chain, std::vector<LineCandidate> &out) {
    if (chain.empty()) return false;
    if (chain.size() == 1) {
        const LayoutNode &n = nodes_[chain[0]];
        const int w = n.Width(), h = n.Height();
        const int c = 100 * w / std::max(h, 1);
        const int cs = charSize_;
        const bool refuse = (c <= 25 || w <= cs) && (c <= 20 || h >= 1.1 * cs || h <= charMin_) &&
                            (h >= 3 * cs || w <= charMin_) && (h > cs || c >= 20) && n.score < 60;
        if (refuse) return false;
    }
    LineCandidate cand;
    cand.rect = nodes_[chain[0]];
    for (int k : chain) {
        const LayoutNode &n = nodes_[k];
        cand.rect.Unite(n);
        if (cand.members.size() < LineCandidate::kMaxMembers) cand.members.push_back(k);
    }
    out.push_back(std::move(cand));
    return true;
}

void CTextLayout::GroupLines() {
    hLines_.clear();
    vLines_.clear();
    const int count = static_cast<int>(nodes_.size());
    std::vector<uint8_t> usedH(count, 0), usedV(count, 0);
    const bool oneDirection = textDirections_ == 1 || textDirections_ == 2;
    for (int i = 0; i < count; ++i) {
        for (int dir = 0; dir < 2; ++dir) {
            const bool horizontal = dir == 0;
            if (horizontal && !(textDirections_ & 1)) continue;
            if (!horizontal && !(textDirections_ & 2)) continue;
            std::vector<uint8_t> &used = horizontal ? usedH : usedV;
            if (used[i]) continue;
            std::vector<int> chain = CollectChain(i, horizontal, used);

            // Big characters chained to small ones (a heading letter beside
            // body text) are separated by size clusters. Each round cuts one
            // lone big character loose; a few rounds cover real lines.
            constexpr int kMaxClusterRounds = 16;
            for (int round = 0; round < kMaxClusterRounds && chain.size() >= 2; ++round) {
                struct Cluster {
                    long sum = 0;
                    int count = 0;
                    std::vector<int> nodes;
                    int Mean() const { return static_cast<int>(sum / count); }
                };
                std::vector<Cluster> clusters;
                for (int k : chain) {
                    const LayoutNode &n = nodes_[k];
                    int size = std::max(n.Width(), n.Height());
                    if (n.state != kStateSmallPart && oneDirection)
                        size = horizontal ? n.Height() : n.Width();
                    Cluster *home = nullptr;
                    for (Cluster &c : clusters) {
                        const int m = c.Mean();
                        if (m - 3 < size && size < m + 3) {
                            home = &c;
                            break;
                        }
                    }
                    if (!home) {
                        clusters.emplace_back();
                        home = &clusters.back();
                    }
                    home->sum += size;
                    ++home->count;
                    home->nodes.push_back(k);
                }
                size_t A = 0, B = 0;
                for (size_t c = 1; c < clusters.size(); ++c) {
                    if (clusters[c].count > clusters[A].count) A = c;
                    if (clusters[c].Mean() > clusters[B].Mean()) B = c;
                }
                if (A == B || !(2 * clusters[A].Mean() < clusters[B].Mean())) break;
                const std::vector<int> &big = clusters[B].nodes;
                if (std::find(big.begin(), big.end(), i) != big.end()) {
                    chain = big;
                    break;
                }
                if (big.size() == 1) {
                    const int lone = big[0];
                    const int a = horizontal ? kLinkLeft : kLinkUp, b = horizontal ? kLinkRight : kLinkDown;
                    nodes_[lone].links[a].neighbour = -1;
                    nodes_[lone].links[b].neighbour = -1;
                    for (int k : chain)
                        for (int side : {a, b})
                            if (nodes_[k].links[side].neighbour == lone) nodes_[k].links[side].neighbour = -1;
                    chain = CollectChain(i, horizontal, used);
                    continue;
                }
                // Cluster members keep chain order, so one merge-like pass drops them.
                std::vector<int> rest;
                size_t next = 0;
                for (int k : chain) {
                    if (next < big.size() && big[next] == k)
                        ++next;
                    else
                        rest.push_back(k);
                }
                chain.swap(rest);
                break;
            }
            if (MakeCandidate(chain, horizontal ? hLines_ : vLines_))
                for (int k : chain) used[k] = 1;
        }
    }
}

bool CTextLayout::PairJoinable(JoinMode mode, const LineCandidate &a, const LineCandidate &b) const {
    const int cs = charSize_;
    const int na = a.MemberCount(), nb = b.MemberCount();
    const int wa = a.Width(), wb = b.Width();
    const int ha = std::max(a.Height(), 1), hb = std::max(b.Height(), 1);
    const int ra = 100 * wa / ha, rb = 100 * wb / hb;  // aspects in per cent
    const int H = std::max(ha, hb);
    const PixelRect u = UnionOf(a.rect, b.rect);
    // How far b may lie beside (reachX) and above or below (reachY) a; a
    // negative reach asks for that much overlap.
    int reachX = 0, reachY = 0;
    switch (mode) {
    case JoinMode::kLineFragments: {
        if (std::min(na, nb) > kMaxFragmentBoxes) return false;
        if (std::min(wa, wb) > 1.5 * minLineWidth_ && std::min(na, nb) > 1) return false;
        const int d = std::max(std::max(ha, hb), 2 * cs);
        if (std::max(ra, rb) < kWideAspect)
            reachX = std::max(d, std::min(5 * H, 300));
        else
            reachX = std::min(ra, rb) >= kWideAspect ? d : std::max(d, std::min(3 * H, 200));
        break;
    }
    case JoinMode::kColumnIntoLine:
        reachX = 5 * cs / 2;
        break;
    case JoinMode::kColumnPieces:
    case JoinMode::kLineIntoColumn:
        reachX = cs / 2;
        break;
    case JoinMode::kStackedCharParts: {
        const int m = std::min(ha, hb), C = std::abs(ha - hb);
        const int D = a.rect.VerticalGap(b.rect);
        if (!(2 * minLineWidth_ >= std::max(wa, wb) || std::min(na, nb) <= kMaxFragmentBoxes))
            return false;
        if (m < cs / 2 || H > std::max(2 * cs, 85) || m > std::max(cs, 35)) return false;
        if (!(C > 4 || D <= 9)) return false;
        if (C < 4 && std::abs(wa - wb) < 4 && D > 5 && cs < m) return false;
        if (na != 1 || nb != 1 || ra <= 164) return false;
        if (!(rb > 160 || D <= std::min(m / 6, 3))) return false;
        reachX = -std::min(cs / 3, 5);
        reachY = std::min(H / 2, 10);
        break;
    }
    default:
        return false;
    }
    if (!(b.rect.left <= a.rect.right + reachX && a.rect.left <= b.rect.right + reachX &&
          b.rect.top <= a.rect.bottom + reachY && a.rect.top <= b.rect.bottom + reachY))
        return false;
    switch (mode) {
    case JoinMode::kLineFragments:
        return u.Height() <= maxLineHeight_ &&
               a.rect.VerticalOverlap(b.rect) >= 0.8 * std::min(a.Height(), b.Height());
    case JoinMode::kColumnIntoLine:
        return SameLineBand(a.rect, b.rect);
    case JoinMode::kColumnPieces:
        return std::max(wa, wb) + 2 >= u.Width();
    case JoinMode::kLineIntoColumn:
        return wa + 2 >= u.Width();
    default: {
        // The two parts together must make a square character.
        const int q = 100 * u.Width() / std::max(u.Height(), 1);
        const int D = a.rect.VerticalGap(b.rect);
        int g6 = std::min(a.Height(), b.Height()) / 6;
        if (g6 >= 5) g6 = 4;
        return (90 < q && q < 110) || (D < g6 && 76 <= q && q < 110);
    }
    }
}

bool CTextLayout::ResolveFragments(LineCandidate &a, std::vector<LineCandidate> &list,
                                   const std::vector<int> &collected) {
    // The first fragment is the seed; the others join it when they fit, and
    // the seed's rectangle with theirs must lie in a's line band.
    const LineCandidate &s = list[collected[0]];
    PixelRect R = s.rect;
    std::vector<int> accepted{collected[0]};
    const double hlS = HeightLikeness(s.rect);
    auto distanceToA = [&](const PixelRect &r) { return a.rect.HorizontalGap(r); };
    for (size_t k = 1; k < collected.size(); ++k) {
        const LineCandidate &f = list[collected[k]];
        if (f.members.empty()) continue;
        if (R.HorizontalGap(f.rect) > 0) continue;
        const int gap = R.VerticalGap(f.rect);
        const int hs = s.Height(), hf = f.Height(), ws = s.Width(), wf = f.Width();
        const int ns = s.MemberCount(), nf = f.MemberCount();
        const bool flat = (ws > kFlatFragmentAspect * hs && ns == 1) ||
                          (wf > kFlatFragmentAspect * hf && nf == 2);
        if (!flat && kFragmentGapDivisor * gap > hs + hf) continue;
        if (ns > kMaxFragmentBoxes && nf > kMaxFragmentBoxes) continue;
        if (std::max(ws, wf) > kMaxFragmentWidth * minLineWidth_ && (ns >= 2 || nf >= 2)) continue;
        const double hlF = HeightLikeness(f.rect);
        const int tallest = std::max(a.Height(), std::max(hs, hf));
        if (kApartLinesGapDivisor * gap >= tallest && hlS > kLineHeightLikeness &&
            hlF > kLineHeightLikeness)
            continue;
        const int widest = std::max(a.Width(), std::max(ws, wf));
        if (gap > kApartPairMinGap && hlS > kNearLineHeightLikeness &&
            hlF > kNearLineHeightLikeness && std::max(hlS, hlF) > kClearLineHeightLikeness &&
            std::min(distanceToA(s.rect), distanceToA(f.rect)) > kApartPairDistance * widest)
            continue;
        R.Unite(f.rect);
        accepted.push_back(collected[k]);
    }
    if (!SameLineBand(R, a.rect)) return false;
    // The line's own rectangle counts as one of its fragments, so a line made
    // of two pieces already carries two segments.
    if (a.segments.empty()) a.segments.push_back(a.rect);
    a.rect.Unite(R);
    for (int k : accepted) {
        a.segments.push_back(list[k].rect);
        AppendMembers(a, list[k]);
    }
    return true;
}

void CTextLayout::JoinPass(JoinMode mode, std::vector<LineCandidate> &list) {
    for (int sweep = 0; sweep < kMaxJoinSweeps; ++sweep) {
        bool joined = false;
        const int n = static_cast<int>(list.size());
        std::vector<int> collected;
        for (int ia = 0; ia < n; ++ia) {
            LineCandidate &a = list[ia];
            if (a.members.empty()) continue;
            collected.clear();
            for (int ib = ia + 1; ib < n; ++ib) {
                LineCandidate &b = list[ib];
                if (BeyondScanRange(a, b)) break;
                if (b.members.empty() || !PairJoinable(mode, a, b)) continue;
                if (mode == JoinMode::kLineFragments) {
                    collected.push_back(ib);
                } else {
                    a.rect.Unite(b.rect);
                    AppendMembers(a, b);
                    joined = true;
                }
            }
            if (mode != JoinMode::kLineFragments) continue;
            for (int ib = ia - 1; ib >= 0; --ib) {
                LineCandidate &b = list[ib];
                if (BeyondScanRange(a, b)) break;
                if (!b.members.empty() && PairJoinable(mode, a, b)) collected.push_back(ib);
            }
            if (!collected.empty() && ResolveFragments(a, list, collected)) joined = true;
        }
        RemoveEmpty(list);
        if (!joined) break;
    }
}

void CTextLayout::JoinAcross(JoinMode mode, std::vector<LineCandidate> &into,
                             std::vector<LineCandidate> &from) {
    for (LineCandidate &a : into) {
        if (a.members.empty()) continue;
        for (LineCandidate &b : from) {
            if (b.members.empty() || BeyondScanRange(a, b) || !PairJoinable(mode, a, b)) continue;
            a.rect.Unite(b.rect);
            AppendMembers(a, b);
        }
    }
    RemoveEmpty(from);
}

void CTextLayout::ComputeCandidateStats(LineCandidate &c) const {
    c.meanGap = c.maxGap = c.meanCharWidth = c.meanCharHeight = 0;
    if (c.members.empty()) return;
    std::vector<int> order(c.members);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return nodes_[a].left < nodes_[b].left; });
    // Character means count only members at least half as tall as the line:
    // dots and strokes (the four dots under a character) would otherwise make
    // a large name look like small body text.
    long sumW = 0, sumH = 0, sumGap = 0, counted = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const LayoutNode &n = nodes_[order[k]];
        if (2 * n.Height() >= c.Height()) {
            sumW += n.Width();
            sumH += n.Height();
            ++counted;
        }
        if (k > 0) {
            const int gap = std::max(0, n.left - nodes_[order[k - 1]].right);
            sumGap += gap;
            c.maxGap = std::max(c.maxGap, gap);
        }
    }
    const long count = static_cast<long>(order.size());
    if (counted == 0) {
        for (int m : order) {
            sumW += nodes_[m].Width();
            sumH += nodes_[m].Height();
        }
        counted = count;
    }
    c.meanCharWidth = static_cast<int>(sumW / counted);
    c.meanCharHeight = static_cast<int>(sumH / counted);
    c.meanGap = count > 1 ? static_cast<int>(sumGap / (count - 1)) : 0;
}

void CTextLayout::JoinWithBookkeeping(LineCandidate &t, LineCandidate &s,
                                      const std::vector<LineCandidate> &list) const {
    const int nt = std::max(t.MemberCount(), 1), ns = std::max(s.MemberCount(), 1);
    if (2 * s.Height() >= t.Height()) {
        t.meanCharHeight = (t.meanCharHeight * nt + s.meanCharHeight * ns) / (nt + ns);
        t.meanCharWidth = (t.meanCharWidth * nt + s.meanCharWidth * ns) / (nt + ns);
    }
    const int gap = std::max(0, t.rect.HorizontalGap(s.rect));
    t.maxGap = std::max(std::max(t.maxGap, s.maxGap), gap);
    // Gaps counted per pair of neighbouring members: one new gap joins them.
    t.meanGap = (t.meanGap * (nt - 1) + s.meanGap * (ns - 1) + gap) / (nt + ns - 1);
    AppendMembers(t, s);
    t.rect.Unite(s.rect);
    // Nearer upper neighbour: the larger bottom; nearer lower: the smaller top.
    auto nearer = [&](const CandidateLink &x, const CandidateLink &y, bool upper) {
        if (x.neighbour < 0 || x.neighbour >= static_cast<int>(list.size())) return y;
        if (y.neighbour < 0 || y.neighbour >= static_cast<int>(list.size())) return x;
        const PixelRect &rx = list[x.neighbour].rect, &ry = list[y.neighbour].rect;
        if (upper) return ry.bottom > rx.bottom ? y : x;
        return ry.top < rx.top ? y : x;
    };
    t.links[kLinkUp] = nearer(t.links[kLinkUp], s.links[kLinkUp], true);
    t.links[kLinkDown] = nearer(t.links[kLinkDown], s.links[kLinkDown], false);
}

bool CTextLayout::IsBorderArtefact(const LineCandidate &c) const {
    const bool touchesSide = c.rect.left <= 0 || c.rect.right >= imageWidth_;
    const bool touchesEnd = c.rect.top <= 0 || c.rect.bottom >= imageHeight_;
    return (touchesSide && c.Width() <= 3) || (touchesEnd && c.Height() <= 3) ||
           (c.rect.left < 9 && c.Width() <= 14 && c.Height() > 5 * c.Width());
}

void CTextLayout::ChainJoin() {
    for (LineCandidate &c : hLines_) ComputeCandidateStats(c);
    ComputeCandidateLinks(hLines_);
    const int n = static_cast<int>(hLines_.size());
    // Candidates taller than this (a large heading) need a closer vertical
    // match before joining.
    const int referenceHeight = std::max(3 * charSize_ / 2, 1);

    auto absorbable = [&](const LineCandidate &a, const LineCandidate &b) {
        const int ha = std::max(a.meanCharHeight, 1), hb = std::max(b.meanCharHeight, 1);
        const int diff = std::abs(ha - hb), smaller = std::min(ha, hb), larger = std::max(ha, hb);
        if (!(diff < 30 || (smaller / 2 >= 31 && diff < smaller / 2))) return false;
        // A line of clearly bigger type beside a smaller one is a separate
        // item (a name beside its title, a logo beside the company); only a
        // capital run into small letters ("Pa" + "rtner") touches them and
        // sits on their baseline.
        const int gap = b.rect.left - a.rect.right;
        const bool onBaseline = 4 * std::abs(a.rect.bottom - b.rect.bottom) <= smaller;
        if (2 * larger > 3 * smaller && (2 * gap > smaller || !onBaseline)) return false;
        const int ov = a.rect.VerticalOverlap(b.rect);
        if (a.MemberCount() >= 5 && b.MemberCount() >= 5 && a.Height() > referenceHeight &&
            b.Height() > referenceHeight) {
            if (5 * ov < 4 * larger) return false;
        } else if (5 * ov < 3 * smaller) {
            return false;
        }
        // Gap allowance: the pieces' own spacing, at least one and a half
        // characters (a label, its full-width colon, then the value), at most
        // two, so separate items in one row stay apart.
        const int spacing = std::max(a.meanGap, b.meanGap);
        const int allowance = std::min(2 * larger, std::max(3 * larger / 2, 3 * spacing));
        return gap <= allowance;
    };

    for (int ia = 0; ia < n; ++ia) {
        LineCandidate &a = hLines_[ia];
        if (a.members.empty() || IsBorderArtefact(a)) continue;
        int next = a.links[kLinkRight].neighbour;
        for (int steps = 0; next >= 0 && steps < n; ++steps) {
            if (next == ia) break;
            LineCandidate &b = hLines_[next];
            if (b.members.empty()) {
                next = b.links[kLinkRight].neighbour;
                continue;
            }
            const bool narrow = b.Width() <= std::max(a.Height() / 4, 20);
            if (b.MemberCount() < 3 && narrow && 4 * b.Height() < 3 * a.Height()) {
                next = b.links[kLinkRight].neighbour;  // step over punctuation-like bits
                continue;
            }
            if (IsBorderArtefact(b) || !absorbable(a, b)) break;
            const CandidateLink keepRight = b.links[kLinkRight];
            JoinWithBookkeeping(a, b, hLines_);
            a.links[kLinkRight] = keepRight;
            next = keepRight.neighbour;
        }
    }

    // Final sweep: pieces of one line that are close and of one height.
    for (int sweep = 0; sweep < kMaxJoinSweeps; ++sweep) {
        bool joined = false;
        for (int ia = 0; ia < n; ++ia) {
            LineCandidate &a = hLines_[ia];
            if (a.members.empty()) continue;
            for (int ib = ia + 1; ib < n; ++ib) {
                LineCandidate &b = hLines_[ib];
                if (BeyondScanRange(a, b)) break;
                if (b.members.empty()) continue;
                const int ha = a.Height(), hb = b.Height();
                const int smaller = std::min(ha, hb), larger = std::max(ha, hb);
                const int ov = a.rect.VerticalOverlap(b.rect);
                const int distance = a.rect.HorizontalGap(b.rect);
                // Pieces that overlap each other and share half of the taller
                // one's rows are one line broken by a slight tilt or a tall
                // letter; a short line tucked under the end of a long tilted
                // one shares less.
                const bool overlapping = distance < 0 && 2 * ov >= larger;
                const bool sameRow = 3 * std::abs(ha - hb) < smaller && 5 * ov >= 4 * larger &&
                                     distance <= charSize_;
                if (!overlapping && !sameRow) continue;
                JoinWithBookkeeping(a, b, hLines_);
                joined = true;
            }
        }
        if (!joined) break;
    }
    RemoveEmpty(hLines_);
}

void CTextLayout::JoinLines() {
    if (textDirections_ & 1) {
        if (joinsStackedCharParts_) JoinPass(JoinMode::kStackedCharParts, hLines_);
        JoinPass(JoinMode::kLineFragments, hLines_);
    }
    if (textDirections_ & 2) JoinPass(JoinMode::kColumnPieces, vLines_);
    if ((textDirections_ & 3) == 3) {
        JoinAcross(JoinMode::kColumnIntoLine, hLines_, vLines_);
        JoinAcross(JoinMode::kLineIntoColumn, vLines_, hLines_);
    }
    ChainJoin();
}

int CTextLayout::RowProjection(const PixelRect &rect, std::vector<int> &counts) const {
    counts.clear();
    if (!binary_) return 0;
    const int left = std::max(rect.left, 0), right = std::min(rect.right, binary_->width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, binary_->height);
    for (int y = top; y < bottom; ++y) counts.push_back(CountRowInk(binary_->rows[y], left, right));
    return static_cast<int>(counts.size());
}

void CTextLayout::SplitStackedLines() {
    if (maxComponentSide_ <= 0 || imageWidth_ <= 0) return;
    const int wide = std::max(imageWidth_, imageHeight_) / 8;
    std::vector<int> heightHist(static_cast<size_t>(maxComponentSide_) + 1, 0);
    std::vector<int> edgeHist(static_cast<size_t>(imageWidth_) + 1, 0);
    int counted = 0, firstHeight = -1;
    bool allEqual = true;
    for (const LineCandidate &c : hLines_) {
        if (c.members.empty() || c.Width() <= wide) continue;
        if (c.rect.left <= 0 || c.rect.right >= imageWidth_) continue;
        const int h = std::min(std::max(c.Height(), 0), maxComponentSide_);
        ++heightHist[h];
        ++edgeHist[std::clamp(c.rect.left, 0, imageWidth_)];
        ++edgeHist[std::clamp(c.rect.right, 0, imageWidth_)];
        if (firstHeight < 0) firstHeight = h;
        allEqual = allEqual && h == firstHeight;
        ++counted;
    }
    if (counted == 0 || allEqual) return;
    int h0 = SmoothedMode(heightHist);
    if (h0 > std::min(1.8 * charSize_, 65.0) && charSize_ > 20 && counted < 15)
        h0 = std::max(35, static_cast<int>(1.3 * charSize_));
    const int x0 = SmoothedMode(edgeHist);
    if (h0 <= 0) return;

    const int X = h0 / 5;
    std::vector<int> proj;
    std::vector<LineCandidate> out;
    out.reserve(hLines_.size());
    for (LineCandidate &c : hLines_) {
        const int left = c.rect.left, hc = c.Height();
        const bool aligned = std::abs(left - x0) <= 5 || std::abs(left - (x0 + 2 * h0)) <= 30 ||
                             std::abs(left - (x0 + 3 * h0)) <= 30;
        const bool twoLines = hc - 2 * h0 >= 0 && hc - 2 * h0 <= 11;
        const bool threeLines = !twoLines && hc - 3 * h0 >= 0 && hc - 3 * h0 <= 14;
        if (c.members.empty() || !aligned || !(twoLines || threeLines) ||
            RowProjection(c.rect, proj) != hc) {
            out.push_back(std::move(c));
            continue;
        }
        std::vector<Valley> valleys = FindValleys(proj, 2, hc - 3);
        std::stable_sort(valleys.begin(), valleys.end(),
                         [](const Valley &a, const Valley &b) { return a.value < b.value; });
        if (valleys.empty()) {
            out.push_back(std::move(c));
            continue;
        }
        int v1 = valleys[0].row, v2 = valleys.size() > 1 ? valleys[1].row : -1;
        if (v2 >= 0 && std::abs(v1 - v2) < 8) {
            const int lowest = std::max(v1, v2);
            v1 = (v1 + v2) / 2;
            v2 = -1;
            for (const Valley &v : valleys)
                if (v.row > lowest) {
                    v2 = v.row;
                    break;
                }
        }
        const int n = c.MemberCount();
        auto piece = [&](int from, int to, int memberFrom, int memberTo) {
            LineCandidate p = c;
            p.rect.top = c.rect.top + from;
            p.rect.bottom = c.rect.top + to;
            p.members.assign(c.members.begin() + memberFrom, c.members.begin() + memberTo);
            p.segments.clear();
            for (CandidateLink &l : p.links) l = CandidateLink();
            return p;
        };
        if (twoLines && std::abs(v1 - hc / 2) < X && n >= 2) {
            const int upperCount = n - n / 2;
            out.push_back(piece(0, hc / 2, 0, upperCount));
            out.push_back(piece(hc / 2, hc, upperCount, n));
            continue;
        }
        if (threeLines && v2 >= 0 && n >= 3) {
            // The two valleys pair up when, in row order, they sit near one
            // and two thirds of the block.
            const int va = std::min(v1, v2), vb = std::max(v1, v2);
            if (std::abs(va - hc / 3) < X && std::abs(vb - 2 * hc / 3) < X) {
                const int third = n / 3;
                out.push_back(piece(0, va + 1, 0, third));
                out.push_back(piece(va + 1, vb, third, 2 * third));
                out.push_back(piece(vb, hc, 2 * third, n));
                continue;
            }
        }
        out.push_back(std::move(c));
    }
    hLines_ = std::move(out);
}

void CTextLayout::ComputeCandidateLinks(std::vector<LineCandidate> &list) const {
    const int n = static_cast<int>(list.size());
    for (LineCandidate &c : list)
        for (CandidateLink &l : c.links) l = CandidateLink();
    std::vector<EdgeEntry> xs, ys;
    for (int i = 0; i < n; ++i) {
        if (list[i].members.empty()) continue;
        xs.push_back({i, list[i].rect.left, 0});
        xs.push_back({i, list[i].rect.right, 1});
        ys.push_back({i, list[i].rect.top, 0});
        ys.push_back({i, list[i].rect.bottom, 1});
    }
    SortEdges(xs);
    SortEdges(ys);
    auto inside = [](int v, const PixelRect &r) { return r.top < v && v < r.bottom; };
    const int nx = static_cast<int>(xs.size());
    for (int k = 0; k < nx; ++k) {
        const int ip = xs[k].index;
        const PixelRect &p = list[ip].rect;
        const int centre = (p.top + p.bottom) / 2;
        if (xs[k].kind == 1) {
            for (int s = k + 1; s < std::min(nx, k + 1 + kMaxEdgeScan); ++s) {
                if (xs[s].kind != 0 || xs[s].index == ip) continue;
                const PixelRect &r = list[xs[s].index].rect;
                const int ov = p.VerticalOverlap(r);
                if (ov <= 0) continue;
                const bool centred = inside(centre, r) && inside((p.top + r.bottom) / 2, p);
                if (!centred && ov != std::min(p.Height(), r.Height())) continue;
                list[ip].links[kLinkRight] = {xs[s].index, r.left - p.right};
                break;
            }
        } else {
            for (int s = k - 1; s >= std::max(0, k - kMaxEdgeScan); --s) {
                if (xs[s].kind != 1 || xs[s].index == ip) continue;
                const PixelRect &r = list[xs[s].index].rect;
                if (!(inside(centre, r) && inside((p.top + r.bottom) / 2, p))) continue;
                list[ip].links[kLinkLeft] = {xs[s].index, p.left - r.right};
                break;
            }
        }
    }
    const int ny = static_cast<int>(ys.size());
    for (int k = 0; k < ny; ++k) {
        const int ip = ys[k].index;
        const PixelRect &p = list[ip].rect;
        if (ys[k].kind == 1) {
            for (int s = k + 1; s < std::min(ny, k + 1 + kMaxEdgeScan); ++s) {
                if (ys[s].kind != 0 || ys[s].index == ip) continue;
                const PixelRect &r = list[ys[s].index].rect;
                if (p.HorizontalOverlap(r) <= 0 || r.bottom <= p.bottom) continue;
                list[ip].links[kLinkDown] = {ys[s].index, r.top - p.bottom};
                break;
            }
        } else {
            for (int s = k - 1; s >= std::max(0, k - kMaxEdgeScan); --s) {
                if (ys[s].kind != 1 || ys[s].index == ip) continue;
                const PixelRect &r = list[ys[s].index].rect;
                if (p.HorizontalOverlap(r) <= 0 || r.top >= p.top) continue;
                list[ip].links[kLinkUp] = {ys[s].index, p.top - r.bottom};
                break;
            }
        }
    }
}

void CTextLayout::EmitLines(std::vector<TextLine> &lines, std::vector<TextLine> &columns) {
    ComputeCandidateLinks(hLines_);
    auto margin = [](const CandidateLink &l, int most, int alone) {
        if (l.neighbour < 0) return alone;
        return std::clamp(l.gap / 2, 0, most);
    };
    for (const LineCandidate &c : hLines_) {
        const int w = c.Width(), h = c.Height();
        if (c.members.empty() || w <= h || w < minLineWidth_ || h < minLineHeight_) continue;
        TextLine line;
        line.rect.left = std::max(0, c.rect.left - margin(c.links[kLinkLeft], 10, 10));
        line.rect.top = std::max(0, c.rect.top - margin(c.links[kLinkUp], 4, 3));
        line.rect.right =
            std::min(imageWidth_ - 1, c.rect.right + margin(c.links[kLinkRight], 5, 5));
        line.rect.bottom =
            std::min(imageHeight_ - 1, c.rect.bottom + margin(c.links[kLinkDown], 4, 3));
        line.segments = c.segments;
        line.polarity = kPolarityDarkOnLight;
        lines.push_back(std::move(line));
    }
    for (const LineCandidate &c : vLines_) {
        if (c.members.size() < 2) continue;
        TextLine column;
        column.rect = c.rect;
        column.segments = c.segments;
        columns.push_back(std::move(column));
    }
}

int CTextLayout::Analyze(std::vector<TextLine> &lines, int textDirections,
                         const CRawImage &binaryImage, std::vector<TextLine> &columns) {
    lines.clear();
    columns.clear();
    components_.clear();
    oversized_.clear();
    nodes_.clear();
    hLines_.clear();
    vLines_.clear();
    if (binaryImage.IsEmpty() || binaryImage.bitsPerPixel != 1 || binaryImage.width <= 0 ||
        binaryImage.height <= 0)
        return kLayoutFailed;
    binary_ = &binaryImage;
    imageWidth_ = binaryImage.width;
    imageHeight_ = binaryImage.height;
    textDirections_ = textDirections;
    try {
        ExtractComponents(binaryImage);
        MergeComponents();
        SetNodes(components_);
        RefineNodes();
        BuildNeighbourLinks(false);
        PruneLinks();
        GroupLines();
        JoinLines();
        SplitStackedLines();
        EmitLines(lines, columns);
    } catch (const std::bad_alloc &) {
        // Out of memory for a working array: no lines rather than a crash.
        lines.clear();
        columns.clear();
        binary_ = nullptr;
        return kLayoutFailed;
    }
    binary_ = nullptr;
    return kLayoutSucceeded;
}
