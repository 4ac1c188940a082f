#include "sideline/SideSelection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxScoredDeviation = 12;
constexpr int kMaxKeptDeviation = 10;

// A box is measured from its first to its last column (row), at least 1.
int ColumnSpan(const PixelRect &r) { return std::max(1, r.Width() - 1); }
int RowSpan(const PixelRect &r) { return std::max(1, r.Height() - 1); }

// Extent of a box along a side (height for left and right, width for top
// and bottom) and across it.
int Along(const PixelRect &r, int side) { return IsUpright(side) ? RowSpan(r) : ColumnSpan(r); }
int Across(const PixelRect &r, int side) { return IsUpright(side) ? ColumnSpan(r) : RowSpan(r); }

// The coordinate of a box's edge on a side: its first or last column or row.
int EdgeOf(const PixelRect &r, int side) {
    switch (side) {
        case kSideLeft: return r.left;
        case kSideRight: return r.right - 1;
        case kSideTop: return r.top;
        default: return r.bottom - 1;
    }
}

double MidAcross(const SideSegment &s, int side) { return IsUpright(side) ? s.MidX() : s.MidY(); }

void SortByScore(std::vector<SideSegment> &segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const SideSegment &a, const SideSegment &b) { return a.score > b.score; });
}

// Position of the crossing of the lines through `s` and `n`, measured along
// `s` from its first endpoint; false when they are parallel.
bool CrossingAlong(const SideSegment &s, const SideSegment &n, double &t) {
    const double sx = s.x1 - s.x0, sy = s.y1 - s.y0, nx = n.x1 - n.x0, ny = n.y1 - n.y0;
    const double det = sx * ny - sy * nx;
    const double length = std::hypot(sx, sy);
    if (std::fabs(det) < 1e-9 || length < 1e-9) return false;
    const double u = ((n.x0 - s.x0) * ny - (n.y0 - s.y0) * nx) / det;  // along s, in units of s
    t = u * length;
    return true;
}

// Longest run past a neighbouring side that a card's own side may show: the
// fitting error of the segments, with room for a rounded corner.
double OvershootLimit(const SideLinePixelBoxes &boxes, int side) {
    return std::max(8.0, 0.04 * Along(boxes.guide, side));
}

}  // namespace

void ScoreSideSegments(std::vector<SideSegment> &segments, int side,
                       const SideLinePixelBoxes &boxes) {
    segments.erase(std::remove_if(segments.begin(), segments.end(),
                                  [](const SideSegment &s) {
                                      return s.deviation > kMaxScoredDeviation;
                                  }),
                   segments.end());
    const int along = Along(boxes.inner, side), across = Across(boxes.inner, side);
    const double reference = (EdgeOf(boxes.guide, side) + EdgeOf(boxes.inner, side)) / 2.0;
    for (SideSegment &s : segments) {
        const long long lengthPercent = static_cast<long long>(s.length) * 100 / along;
        const long long position =
            static_cast<long long>(std::fabs(MidAcross(s, side) - reference) * 100.0 / across);
        const double score = 3300.0 * std::cos(s.deviation * kPi / 180.0) +
                             55.0 * static_cast<double>(lengthPercent) +
                             10.0 * static_cast<double>(100 - position);
        s.score = static_cast<int32_t>(std::clamp(score, -2e9, 2e9));
    }
    SortByScore(segments);
}

void FilterSideSegments(std::vector<SideSegment> &segments, int side,
                        const SideLinePixelBoxes &boxes) {
    const long long innerAlong = Along(boxes.inner, side);
    const double outerAlong = Along(boxes.outer, side), guideAlong = Along(boxes.guide, side);
    const double outerEdge = EdgeOf(boxes.outer, side);
    const double margin = std::fabs(EdgeOf(boxes.guide, side) - outerEdge);
    std::vector<SideSegment> kept;
    for (SideSegment s : segments) {
        if (4LL * s.length < innerAlong || s.deviation > kMaxKeptDeviation ||
            s.length > 1.2 * outerAlong)
            continue;
        if (s.length > 1.05 * guideAlong && std::fabs(MidAcross(s, side) - outerEdge) < margin / 5)
            s.score = static_cast<int32_t>(s.score * 0.7);
        s.score = static_cast<int32_t>(s.score * (s.deviation < 2.5 ? 1.18 : 0.9));
        kept.push_back(s);
    }
    SortByScore(kept);
    segments.swap(kept);
}

void FitSidesToCorners(std::vector<SideSegment> sides[5], const SideLinePixelBoxes &boxes) {
    // Two rounds, so that a side corrected in the first judges its
    // neighbours in the second.
    for (int round = 0; round < 2; ++round) {
        SideSegment best[5];
        bool have[5] = {false};
        for (int side = kSideLeft; side <= kSideBottom; ++side)
            if (!sides[side].empty()) {
                best[side] = sides[side][0];
                have[side] = true;
            }
        for (int side = kSideLeft; side <= kSideBottom; ++side) {
            const int na = IsUpright(side) ? kSideTop : kSideLeft;
            const int nb = IsUpright(side) ? kSideBottom : kSideRight;
            if (!have[na] || !have[nb]) continue;
            const double limit = OvershootLimit(boxes, side);
            std::vector<SideSegment> kept;
            for (SideSegment s : sides[side]) {
                double ta = 0, tb = 0;
                if (!CrossingAlong(s, best[na], ta) || !CrossingAlong(s, best[nb], tb)) {
                    kept.push_back(s);
                    continue;
                }
                const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
                const double first = std::min(ta, tb), last = std::max(ta, tb);
                const bool runsBefore = first > limit, runsAfter = length - last > limit;
                if (runsBefore && runsAfter) continue;  // passes behind the card
                if (runsBefore || runsAfter) {
                    // The part beyond the corner is something else that
                    // continues the side's line: cut it off.
                    const double ux = (s.x1 - s.x0) / length, uy = (s.y1 - s.y0) / length;
                    const double from = runsBefore ? first : 0.0, to = runsAfter ? last : length;
                    const double sx = s.x0, sy = s.y0;
                    s.x0 = static_cast<int32_t>(std::floor(sx + ux * from + 0.5));
                    s.y0 = static_cast<int32_t>(std::floor(sy + uy * from + 0.5));
                    s.x1 = static_cast<int32_t>(std::floor(sx + ux * to + 0.5));
                    s.y1 = static_cast<int32_t>(std::floor(sy + uy * to + 0.5));
                    s.length = static_cast<int32_t>(std::hypot(s.x1 - s.x0, s.y1 - s.y0));
                }
                kept.push_back(s);
            }
            sides[side].swap(kept);
        }
        // Cut segments are judged afresh.
        for (int side = kSideLeft; side <= kSideBottom; ++side) {
            ScoreSideSegments(sides[side], side, boxes);
            FilterSideSegments(sides[side], side, boxes);
        }
    }
}

bool BestSidesAgree(const SideSegment &left, const SideSegment &right, const SideSegment &top,
                    const SideSegment &bottom, const SideLinePixelBoxes &boxes) {
    const long long innerWidth = ColumnSpan(boxes.inner);
    const long long innerHeight = RowSpan(boxes.inner);
    const long long shortTB = std::min(top.length, bottom.length);
    const long long longTB = std::max(top.length, bottom.length);
    const long long shortLR = std::min(left.length, right.length);
    const long long longLR = std::max(left.length, right.length);
    return 4 * shortTB >= longTB && 3 * shortTB >= innerWidth && 4 * shortLR >= longLR &&
           3 * shortLR >= innerHeight;
}

void IntersectSegmentLines(const SideSegment &a, const SideSegment &b, int &x, int &y) {
    const double ax = a.x1 - a.x0, ay = a.y1 - a.y0, bx = b.x1 - b.x0, by = b.y1 - b.y0;
    const double det = ax * by - ay * bx;
    if (std::fabs(det) < 1e-9) {
        x = y = -1;
        return;
    }
    const double t = ((b.x0 - a.x0) * by - (b.y0 - a.y0) * bx) / det;
    const double px = a.x0 + t * ax, py = a.y0 + t * ay;
    // The segments lie inside the frame and cross at 70 degrees or more, so
    // the point stays near the frame; the clamp only keeps the cast defined.
    x = static_cast<int>(std::clamp(px + 0.5, -1e9, 1e9));
    y = static_cast<int>(std::clamp(py + 0.5, -1e9, 1e9));
}
