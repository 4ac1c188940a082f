#include "sideline/EdgeSegments.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Directions searched: within 15 degrees of the side's own, in half degrees.
// The detector keeps only segments within 10 degrees.
constexpr int kAngleSteps = 61;
constexpr double kMaxAngleDeg = 15.0;
// An edge pixel's gradient may lean up to 20 degrees from the strip's
// across direction.
constexpr int kLeanPerMille = 364;  // tan(20 degrees)
// Weakest step across an edge, in gray levels: low enough for a white card
// on a light desk, high enough to keep sensor noise out.
constexpr int kMinStep = 6;
// Lines extracted per strip, strongest first; the card's edge is among the
// strongest, so a handful is plenty and text strokes cannot crowd it out.
constexpr int kMaxLines = 12;
constexpr int kMinVotes = 10;
// Half-size pixels: how far an edge pixel may lie from a line and still
// support it, the longest gap inside one segment, and the shortest segment.
constexpr double kSupportDistance = 2.0;
constexpr int kMaxGap = 12;
constexpr int kMinSpan = 8;
constexpr int kMinPoints = 6;

struct EdgePoint {
    float x;       // sub-pixel column of the edge in its row
    int y;
    int polarity;  // 0 brighter to the right, 1 darker to the right
    bool used;
};

// The strip at half size, turned so that the wanted edges run down it.
struct WorkPlane {
    int width = 0, height = 0;
    std::vector<int> value;  // gray * 4 (sum of a 2 x 2 block)
    int At(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
};

// The 2 x 2 blocks of `area` (pixels of `gray`); an odd last column or row
// is left out. False when fewer than four blocks fit either way.
bool HalfSizePlane(const CRawImage &gray, const PixelRect &area, bool transpose, WorkPlane &plane) {
    const int x0 = area.left, y0 = area.top;
    const int hw = area.Width() / 2, hh = area.Height() / 2;
    if (hw < 4 || hh < 4) return false;
    plane.width = transpose ? hh : hw;
    plane.height = transpose ? hw : hh;
    plane.value.assign(static_cast<size_t>(hw) * hh, 0);
    for (int y = 0; y < hh; ++y) {
        const uint8_t *r0 = gray.rows[y0 + 2 * y] + x0;
        const uint8_t *r1 = gray.rows[y0 + 2 * y + 1] + x0;
        for (int x = 0; x < hw; ++x) {
            const int v = r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1];
            const size_t i = transpose ? static_cast<size_t>(x) * plane.width + y
                                       : static_cast<size_t>(y) * plane.width + x;
            plane.value[i] = v;
        }
    }
    return true;
}

// 3 x 3 binomial smoothing (weights sum 16), borders repeated.
WorkPlane Smoothed(const WorkPlane &p) {
    WorkPlane tmp = p, out = p;
    const int w = p.width, h = p.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            tmp.value[static_cast<size_t>(y) * w + x] = p.At(l, y) + 2 * p.At(x, y) + p.At(r, y);
        }
    for (int y = 0; y < h; ++y) {
        const int u = std::max(y - 1, 0), d = std::min(y + 1, h - 1);
        for (int x = 0; x < w; ++x)
            out.value[static_cast<size_t>(y) * w + x] = tmp.At(x, u) + 2 * tmp.At(x, y) + tmp.At(x, d);
    }
    return out;
}

// Edge pixels of near-vertical edges: strong horizontal gradient, leaning
// little, and a local maximum across the edge (refined to a fraction of a
// pixel).
std::vector<EdgePoint> FindEdgePoints(const WorkPlane &s) {
    const int w = s.width, h = s.height;
    // Values are gray * 64 after averaging and smoothing; Sobel adds 4.
    const int threshold = kMinStep * 64 * 4;
    std::vector<EdgePoint> points;
    std::vector<int> gx(static_cast<size_t>(w), 0), gy(static_cast<size_t>(w), 0);
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int a = s.At(x + 1, y - 1) + 2 * s.At(x + 1, y) + s.At(x + 1, y + 1);
            const int b = s.At(x - 1, y - 1) + 2 * s.At(x - 1, y) + s.At(x - 1, y + 1);
            const int c = s.At(x - 1, y + 1) + 2 * s.At(x, y + 1) + s.At(x + 1, y + 1);
            const int d = s.At(x - 1, y - 1) + 2 * s.At(x, y - 1) + s.At(x + 1, y - 1);
            gx[x] = a - b;
            gy[x] = c - d;
        }
        for (int x = 2; x < w - 2; ++x) {
            const int m = std::abs(gx[x]);
            if (m < threshold) continue;
            if (static_cast<long long>(std::abs(gy[x])) * 1000 > static_cast<long long>(m) * kLeanPerMille)
                continue;
            const int ml = (gx[x - 1] > 0) == (gx[x] > 0) ? std::abs(gx[x - 1]) : 0;
            const int mr = (gx[x + 1] > 0) == (gx[x] > 0) ? std::abs(gx[x + 1]) : 0;
            if (m < ml || m <= mr) continue;
            const double curve = ml - 2.0 * m + mr;
            double offset = curve < 0 ? 0.5 * (ml - mr) / curve : 0.0;
            offset = std::clamp(offset, -0.5, 0.5);
            points.push_back(EdgePoint{static_cast<float>(x + offset), y, gx[x] > 0 ? 0 : 1, false});
        }
    }
    return points;
}

// Lines x = c + (y - yMid) tan(angle), in bins of one pixel of c.
struct Hough {
    int bins = 0;
    double cMin = 0, yMid = 0;
    double tangent[kAngleSteps];
    float slope[kAngleSteps];
    std::vector<int> votes;  // [polarity][angle][bin]

    void Init(int width, int height) {
        yMid = height / 2.0;
        // Every line through the plane stays at least two bins inside.
        const double reach = yMid * std::tan(kMaxAngleDeg * kPi / 180.0) + 2.0;
        cMin = -reach;
        bins = static_cast<int>(std::ceil(width + 2 * reach)) + 1;
        for (int k = 0; k < kAngleSteps; ++k) {
            tangent[k] = std::tan((-kMaxAngleDeg + 0.5 * k) * kPi / 180.0);
            slope[k] = static_cast<float>(tangent[k]);
        }
        votes.assign(static_cast<size_t>(2) * kAngleSteps * bins, 0);
    }
    int &Cell(int polarity, int k, int bin) {
        return votes[(static_cast<size_t>(polarity) * kAngleSteps + k) * bins + bin];
    }
    void Vote(const EdgePoint &p, int delta) {
        // c - cMin + 0.5 is positive for points of the plane, so truncation rounds.
        const float base = static_cast<float>(p.x - cMin + 0.5), dy = static_cast<float>(p.y - yMid);
        int *cells = &votes[static_cast<size_t>(p.polarity) * kAngleSteps * bins];
        for (int k = 0; k < kAngleSteps; ++k, cells += bins) {
            const int b = static_cast<int>(base - dy * slope[k]);
            if (b >= 0 && b < bins) cells[b] += delta;
        }
    }
};

struct PlaneSegment {
    double xa, ya, xb, yb;  // work-plane coordinates, ya < yb
    int polarity;
};

// Stretches of one line covered by edge points of its polarity, each fitted
// by least squares.
void CutLine(std::vector<EdgePoint> &points, const Hough &hough, int polarity, int k, int bin,
             std::vector<size_t> &support, std::vector<PlaneSegment> &out) {
    const double c = bin + hough.cMin, t = hough.tangent[k];
    support.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        const EdgePoint &p = points[i];
        if (p.used || p.polarity != polarity) continue;
        if (std::fabs(p.x - (c + (p.y - hough.yMid) * t)) <= kSupportDistance) support.push_back(i);
    }
    // Points come row by row; keep the one nearest the line in each row.
    std::vector<size_t> nearest;
    for (size_t i : support) {
        if (!nearest.empty() && points[nearest.back()].y == points[i].y) {
            const double line = c + (points[i].y - hough.yMid) * t;
            if (std::fabs(points[i].x - line) < std::fabs(points[nearest.back()].x - line))
                nearest.back() = i;
        } else {
            nearest.push_back(i);
        }
    }
    size_t start = 0;
    for (size_t i = 1; i <= nearest.size(); ++i) {
        if (i < nearest.size() && points[nearest[i]].y - points[nearest[i - 1]].y <= kMaxGap) continue;
        const size_t count = i - start;
        const int y0 = points[nearest[start]].y, y1 = points[nearest[i - 1]].y;
        if (count >= static_cast<size_t>(kMinPoints) && y1 - y0 >= kMinSpan) {
            double sy = 0, sx = 0, syy = 0, sxy = 0;
            for (size_t j = start; j < i; ++j) {
                const EdgePoint &p = points[nearest[j]];
                sy += p.y;
                sx += p.x;
                syy += static_cast<double>(p.y) * p.y;
                sxy += static_cast<double>(p.y) * p.x;
            }
            const double n = static_cast<double>(count);
            const double my = sy / n, mx = sx / n;
            const double vyy = syy / n - my * my;
            double slope = vyy > 1e-9 ? (sxy / n - mx * my) / vyy : t;
            // A fit that leaves the searched range is noise: keep the Hough line.
            if (std::fabs(slope) > std::tan(kMaxAngleDeg * kPi / 180.0) * 1.2) slope = t;
            out.push_back(PlaneSegment{mx + (y0 - my) * slope, static_cast<double>(y0),
                                       mx + (y1 - my) * slope, static_cast<double>(y1), polarity});
        }
        start = i;
    }
}

std::vector<PlaneSegment> PlaneSegments(std::vector<EdgePoint> &points, int width, int height) {
    std::vector<PlaneSegment> segments;
    if (points.size() < static_cast<size_t>(kMinPoints)) return segments;
    Hough hough;
    hough.Init(width, height);
    for (const EdgePoint &p : points) hough.Vote(p, 1);
    std::vector<size_t> support;
    for (int line = 0; line < kMaxLines; ++line) {
        int best = 0, bp = 0, bk = 0, bb = 0;
        for (int pol = 0; pol < 2; ++pol)
            for (int k = 0; k < kAngleSteps; ++k) {
                const int *cells = &hough.Cell(pol, k, 0);
                for (int b = 0; b < hough.bins; ++b) {
                    const int v = cells[b];
                    if (v < best) continue;
                    // Ties go to the straighter direction.
                    if (v > best || std::abs(k - kAngleSteps / 2) < std::abs(bk - kAngleSteps / 2)) {
                        best = v;
                        bp = pol;
                        bk = k;
                        bb = b;
                    }
                }
            }
        if (best < kMinVotes) break;
        CutLine(points, hough, bp, bk, bb, support, segments);
        // The points of this line vote no more.
        for (size_t i : support) {
            points[i].used = true;
            hough.Vote(points[i], -1);
        }
        hough.Cell(bp, bk, bb) = 0;
    }
    return segments;
}

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

int SegmentDirection(int x0, int y0, int x1, int y1) {
    if (x0 == x1 && y0 == y1) return 0;
    double deg = std::atan2(-static_cast<double>(y1 - y0), static_cast<double>(x1 - x0)) * 180.0 / kPi;
    if (deg < 0) deg += 360.0;
    return Round(deg) % 360;
}

int SideDeviation(int direction, int side) {
    int a = ((direction % 180) + 180) % 180;  // the line's angle, 0..179
    if (IsUpright(side)) return std::abs(a - 90);
    return std::min(a, 180 - a);
}

std::vector<SideSegment> FindStripSegments(const CRawImage &gray, int originX, int originY,
                                           const PixelRect &strip, int side, int frameWidth,
                                           int frameHeight) {
    std::vector<SideSegment> result;
    if (gray.IsEmpty() || gray.bitsPerPixel != 8 || frameWidth <= 0 || frameHeight <= 0)
        return result;
    if (side < kSideLeft || side > kSideBottom) return result;
    // The strip in the gray image's own pixels.
    const PixelRect area =
        strip.Shifted(-originX, -originY).Intersection(PixelRect{0, 0, gray.width, gray.height});
    const int x0 = area.left, y0 = area.top;

    const bool transpose = !IsUpright(side);
    WorkPlane plane;
    if (!HalfSizePlane(gray, area, transpose, plane)) return result;
    const WorkPlane smooth = Smoothed(plane);
    std::vector<EdgePoint> points = FindEdgePoints(smooth);
    std::vector<PlaneSegment> found = PlaneSegments(points, smooth.width, smooth.height);

    // Half-size pixel (hx, hy) covers frame pixels 2 hx .. 2 hx + 1 of the strip.
    auto toFrame = [&](double qx, double qy, int &fx, int &fy) {
        const double hx = transpose ? qy : qx, hy = transpose ? qx : qy;
        fx = std::clamp(Round(originX + x0 + 2.0 * hx + 0.5), 0, frameWidth - 1);
        fy = std::clamp(Round(originY + y0 + 2.0 * hy + 0.5), 0, frameHeight - 1);
    };
    for (const PlaneSegment &p : found) {
        SideSegment s;
        toFrame(p.xa, p.ya, s.x0, s.y0);
        toFrame(p.xb, p.yb, s.x1, s.y1);
        s.direction = SegmentDirection(s.x0, s.y0, s.x1, s.y1);
        s.length = static_cast<int32_t>(std::hypot(s.x1 - s.x0, s.y1 - s.y0));
        s.deviation = SideDeviation(s.direction, side);
        // Brighter towards larger x (upright sides) or larger y (lying sides).
        s.polarity = p.polarity == 0 ? 1 : -1;
        result.push_back(s);
    }
    return result;
}
