// Card search on a reduced copy of the frame: straight edges are collected by
// a Hough transform restricted to each edge pixel's gradient direction, and
// the quadrilateral of two roughly parallel pairs of lines whose sides are
// best covered by edges is taken as the card. Working at about 480 pixels
// keeps the search a few milliseconds and smooths away desk texture and text.
#include "image/steps/CardRegion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "image/ComponentLabeller.h"
#include "image/RawImage.h"

namespace {

constexpr int kWorkLongSide = 480;
constexpr int kAngleSteps = 180;  // one degree
constexpr int kVoteSpread = 10;   // degrees either side of the gradient direction
constexpr int kMaxLines = 32;
constexpr int kMaxLinesPerSector = 10;  // of 30 degrees: desk grain cannot crowd out the card
constexpr int kEdgePercentile = 80;
constexpr float kMinEdgeMagnitude = 20.0f;
constexpr int kWeakEdgePercentile = 70;
constexpr float kMinWeakEdgeMagnitude = 8.0f;
constexpr double kMinSideCoverage = 0.2;
constexpr double kMinQuadScore = 0.25;
constexpr int kMinPrintOutside = 10;
constexpr double kPi = 3.14159265358979323846;

struct WorkImage {
    int width = 0, height = 0, factor = 1;
    std::vector<float> gray;    // 0..255
    std::vector<float> chroma;  // max - min channel, 0 for gray frames
};

// Box-averaged gray (and colour spread) at 1/factor of the frame.
bool Reduce(int bpp, int width, int height, const uint8_t *pixels, WorkImage &work) {
    const int stride = CPixelBuffer::PaddedStride(width, bpp);
    if (stride <= 0) return false;
    const int longSide = std::max(width, height);
    work.factor = std::max(1, (longSide + kWorkLongSide - 1) / kWorkLongSide);
    const int f = work.factor;
    work.width = width / f;
    work.height = height / f;
    if (work.width < 8 || work.height < 8) return false;
    const size_t n = static_cast<size_t>(work.width) * work.height;
    work.gray.assign(n, 0.0f);
    work.chroma.assign(n, 0.0f);
    std::vector<uint32_t> sb(work.width), sg(work.width), sr(work.width);
    const float area = static_cast<float>(f * f);
    for (int by = 0; by < work.height; ++by) {
        std::fill(sb.begin(), sb.end(), 0);
        std::fill(sg.begin(), sg.end(), 0);
        std::fill(sr.begin(), sr.end(), 0);
        for (int dy = 0; dy < f; ++dy) {
            const uint8_t *row = pixels + static_cast<size_t>(by * f + dy) * stride;
            for (int bx = 0; bx < work.width; ++bx) {
                for (int dx = 0; dx < f; ++dx) {
                    const int x = bx * f + dx;
                    if (bpp == 24) {
                        sb[bx] += row[3 * x];
                        sg[bx] += row[3 * x + 1];
                        sr[bx] += row[3 * x + 2];
                    } else if (bpp == 8) {
                        sg[bx] += row[x];
                    } else {
                        sg[bx] += (row[x >> 3] & BitMask(x)) ? 0 : 255;
                    }
                }
            }
        }
        for (int bx = 0; bx < work.width; ++bx) {
            const size_t i = static_cast<size_t>(by) * work.width + bx;
            if (bpp == 24) {
                const float b = sb[bx] / area, g = sg[bx] / area, r = sr[bx] / area;
                work.gray[i] = (150.0f * g + 77.0f * r + 29.0f * b) / 256.0f;
                work.chroma[i] = std::max({b, g, r}) - std::min({b, g, r});
            } else {
                work.gray[i] = sg[bx] / area;
            }
        }
    }
    return true;
}

void Blur(std::vector<float> &plane, int w, int h) {
    std::vector<float> tmp(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float *r = &plane[static_cast<size_t>(y) * w];
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
            tmp[static_cast<size_t>(y) * w + x] = 0.25f * r[xl] + 0.5f * r[x] + 0.25f * r[xr];
        }
    for (int y = 0; y < h; ++y) {
        const int yu = std::max(y - 1, 0), yd = std::min(y + 1, h - 1);
        for (int x = 0; x < w; ++x)
            plane[static_cast<size_t>(y) * w + x] = 0.25f * tmp[static_cast<size_t>(yu) * w + x] +
                                                    0.5f * tmp[static_cast<size_t>(y) * w + x] +
                                                    0.25f * tmp[static_cast<size_t>(yd) * w + x];
    }
}

struct EdgeMap {
    int width = 0, height = 0;
    std::vector<float> magnitude;
    std::vector<int16_t> direction;  // normal direction 0..179 degrees, -1 no edge
};

void Sobel(const std::vector<float> &p, int w, int h, int x, int y, float &gx, float &gy) {
    auto at = [&](int xx, int yy) { return p[static_cast<size_t>(yy) * w + xx]; };
    gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
         (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
    gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
         (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
}

// Edges: the stronger of the gray and colour gradients, thinned across the
// edge and kept above a threshold relative to the frame's own contrast.
EdgeMap FindEdges(const WorkImage &work, int percentile, float minMagnitude) {
    const int w = work.width, h = work.height;
    EdgeMap edges;
    edges.width = w;
    edges.height = h;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<float> gxs(n, 0.0f), gys(n, 0.0f);
    edges.magnitude.assign(n, 0.0f);
    edges.direction.assign(n, -1);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            float gx, gy, cx, cy;
            Sobel(work.gray, w, h, x, y, gx, gy);
            Sobel(work.chroma, w, h, x, y, cx, cy);
            const float mg = gx * gx + gy * gy, mc = 1.5f * (cx * cx + cy * cy);
            const size_t i = static_cast<size_t>(y) * w + x;
            if (mc > mg) {
                gx = cx;
                gy = cy;
            }
            gxs[i] = gx;
            gys[i] = gy;
            edges.magnitude[i] = std::sqrt(std::max(mg, mc));
        }
    // Threshold from the magnitude distribution: the strongest fifth at most,
    // low enough for a white card on white paper.
    std::vector<float> sorted;
    sorted.reserve(n / 4 + 1);
    for (size_t i = 0; i < n; i += 4) sorted.push_back(edges.magnitude[i]);
    const size_t k = sorted.size() * static_cast<size_t>(percentile) / 100;
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
    const float threshold = std::max(minMagnitude, sorted[k]);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const float m = edges.magnitude[i];
            if (m < threshold) continue;
            double angle = std::atan2(gys[i], gxs[i]) * 180.0 / kPi;
            if (angle < 0) angle += 180.0;
            int sector = static_cast<int>((angle + 22.5) / 45.0) & 3;
            int ox = 1, oy = 0;
            if (sector == 1) { ox = 1; oy = 1; }
            else if (sector == 2) { ox = 0; oy = 1; }
            else if (sector == 3) { ox = -1; oy = 1; }
            if (m < edges.magnitude[static_cast<size_t>(y + oy) * w + x + ox] ||
                m < edges.magnitude[static_cast<size_t>(y - oy) * w + x - ox])
                continue;
            edges.direction[i] = static_cast<int16_t>(static_cast<int>(angle + 0.5) % 180);
        }
    return edges;
}

struct Line {
    double theta;  // normal direction, radians 0..pi
    double rho;    // x cos(theta) + y sin(theta) = rho
    int votes;
};

std::vector<Line> HoughLines(const EdgeMap &edges, int minVotes) {
    const int w = edges.width, h = edges.height;
    const int maxRho = static_cast<int>(std::ceil(std::hypot(w, h)));
    const int rhoBins = 2 * maxRho + 1;
    std::vector<int> acc(static_cast<size_t>(rhoBins) * kAngleSteps, 0);
    // Constant tables, made once (thread-safe, as any function-local static).
    struct Trig {
        std::array<float, kAngleSteps> cos, sin;
    };
    static const Trig trig = [] {
        Trig t{};
        for (int i = 0; i < kAngleSteps; ++i) {
            t.cos[i] = static_cast<float>(std::cos(i * kPi / kAngleSteps));
            t.sin[i] = static_cast<float>(std::sin(i * kPi / kAngleSteps));
        }
        return t;
    }();
    const std::array<float, kAngleSteps> &cosT = trig.cos, &sinT = trig.sin;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = edges.direction[static_cast<size_t>(y) * w + x];
            if (d < 0) continue;
            for (int s = -kVoteSpread; s <= kVoteSpread; ++s) {
                const int t = (d + s + kAngleSteps) % kAngleSteps;
                // Wrapping past 180 degrees flips the sign of rho.
                const int rho = static_cast<int>(std::lround(x * cosT[t] + y * sinT[t]));
                acc[static_cast<size_t>(rho + maxRho) * kAngleSteps + t]++;
            }
        }
    std::vector<Line> peaks;
    for (int r = 0; r < rhoBins; ++r)
        for (int t = 0; t < kAngleSteps; ++t) {
            const int v = acc[static_cast<size_t>(r) * kAngleSteps + t];
            if (v < minVotes) continue;
            bool isMax = true;
            for (int dr = -2; dr <= 2 && isMax; ++dr)
                for (int dt = -2; dt <= 2; ++dt) {
                    if (dr == 0 && dt == 0) continue;
                    int rr = r + dr, tt = t + dt;
                    if (tt < 0) { tt += kAngleSteps; rr = 2 * maxRho - rr; }
                    if (tt >= kAngleSteps) { tt -= kAngleSteps; rr = 2 * maxRho - rr; }
                    if (rr < 0 || rr >= rhoBins) continue;
                    const int o = acc[static_cast<size_t>(rr) * kAngleSteps + tt];
                    if (o > v || (o == v && (dr < 0 || (dr == 0 && dt < 0)))) {
                        isMax = false;
                        break;
                    }
                }
            if (isMax) peaks.push_back({t * kPi / kAngleSteps, static_cast<double>(r - maxRho), v});
        }
    std::sort(peaks.begin(), peaks.end(), [](const Line &a, const Line &b) { return a.votes > b.votes; });
    // Drop near-duplicates of stronger lines.
    std::vector<Line> lines;
    int perSector[6] = {0};
    for (const Line &p : peaks) {
        const int sector = std::min(5, static_cast<int>(p.theta / (kPi / 6)));
        if (perSector[sector] >= kMaxLinesPerSector) continue;
        bool duplicate = false;
        for (const Line &q : lines) {
            double dt = std::fabs(p.theta - q.theta);
            double dr = std::fabs(p.rho - q.rho);
            if (dt > kPi / 2) {
                dt = kPi - dt;
                dr = std::fabs(p.rho + q.rho);
            }
            if (dt < 4 * kPi / 180 && dr < 5) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate) {
            lines.push_back(p);
            ++perSector[sector];
        }
        if (static_cast<int>(lines.size()) >= kMaxLines) break;
    }
    return lines;
}

struct Point {
    double x, y;
};

bool Intersect(const Line &a, const Line &b, Point &p) {
    const double c1 = std::cos(a.theta), s1 = std::sin(a.theta);
    const double c2 = std::cos(b.theta), s2 = std::sin(b.theta);
    const double det = c1 * s2 - s1 * c2;
    if (std::fabs(det) < 1e-6) return false;
    p.x = (a.rho * s2 - b.rho * s1) / det;
    p.y = (b.rho * c1 - a.rho * c2) / det;
    return true;
}

double AngleBetween(const Line &a, const Line &b) {
    double d = std::fabs(a.theta - b.theta);
    if (d > kPi / 2) d = kPi - d;
    return d;  // 0..pi/2
}

// Edge directions present around each pixel, as a mask of 15-degree bins,
// so that a side's coverage costs one lookup a sample.
std::vector<uint16_t> NearbyDirections(const EdgeMap &edges) {
    const int w = edges.width, h = edges.height;
    std::vector<uint16_t> own(edges.direction.size(), 0), near(edges.direction.size(), 0);
    for (size_t i = 0; i < own.size(); ++i)
        if (edges.direction[i] >= 0) own[i] = static_cast<uint16_t>(1u << (edges.direction[i] / 15));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t m = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if (xx >= 0 && xx < w) m |= own[static_cast<size_t>(yy) * w + xx];
                }
            }
            near[static_cast<size_t>(y) * w + x] = m;
        }
    return near;
}

// Running counts along one line, so that any stretch of it between two
// corners is judged in constant time: samples inside the frame, samples on
// an edge running along the line, and the change across the line a few
// pixels either way of it (a card edge separates card from desk, a printed
// rule or a desk line does not).
struct LineProfile {
    double px = 0, py = 0, dx = 0, dy = 0;  // foot point and direction
    int sMin = 0;
    std::vector<int> inside, hits, judged;
    std::vector<float> change;

    void Build(const WorkImage &work, const std::vector<uint16_t> &near, const Line &line) {
        const int w = work.width, h = work.height;
        const double c = std::cos(line.theta), sn = std::sin(line.theta);
        px = line.rho * c;
        py = line.rho * sn;
        dx = -sn;
        dy = c;
        const int reach = static_cast<int>(std::ceil(std::hypot(w, h))) + 2;
        sMin = -reach;
        const size_t n = static_cast<size_t>(2 * reach + 1);
        inside.assign(n + 1, 0);
        hits.assign(n + 1, 0);
        judged.assign(n + 1, 0);
        change.assign(n + 1, 0.0f);
        double normal = line.theta * 180.0 / kPi;
        const int bin = static_cast<int>(normal / 15) % 12;
        const uint16_t accept = static_cast<uint16_t>((1u << bin) | (1u << ((bin + 1) % 12)) |
                                                      (1u << ((bin + 11) % 12)));
        const double offset = 3.0;
        for (size_t i = 0; i < n; ++i) {
            const double s = sMin + static_cast<double>(i);
            const double fx = px + dx * s, fy = py + dy * s;
            const int x = static_cast<int>(std::floor(fx + 0.5)), y = static_cast<int>(std::floor(fy + 0.5));
            inside[i + 1] = inside[i];
            hits[i + 1] = hits[i];
            judged[i + 1] = judged[i];
            change[i + 1] = change[i];
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            ++inside[i + 1];
            hits[i + 1] += (near[static_cast<size_t>(y) * w + x] & accept) != 0;
            const int ax = static_cast<int>(std::floor(fx + c * offset + 0.5));
            const int ay = static_cast<int>(std::floor(fy + sn * offset + 0.5));
            const int bx = static_cast<int>(std::floor(fx - c * offset + 0.5));
            const int by = static_cast<int>(std::floor(fy - sn * offset + 0.5));
            if (ax < 0 || ay < 0 || bx < 0 || by < 0 || ax >= w || bx >= w || ay >= h || by >= h)
                continue;
            const size_t ia = static_cast<size_t>(ay) * w + ax, ib = static_cast<size_t>(by) * w + bx;
            ++judged[i + 1];
            change[i + 1] += std::max(std::fabs(work.gray[ia] - work.gray[ib]),
                                      std::fabs(work.chroma[ia] - work.chroma[ib]));
        }
    }

    void Range(const Point &a, const Point &b, size_t &i0, size_t &i1, double &samples) const {
        double sa = (a.x - px) * dx + (a.y - py) * dy, sb = (b.x - px) * dx + (b.y - py) * dy;
        if (sa > sb) std::swap(sa, sb);
        samples = sb - sa;
        const double last = static_cast<double>(inside.size() - 1);
        i0 = static_cast<size_t>(std::clamp(std::floor(sa) - sMin, 0.0, last));
        i1 = static_cast<size_t>(std::clamp(std::ceil(sb) - sMin, 0.0, last));
    }

    // Share of the stretch that lies on edges along the line.
    double Coverage(const Point &a, const Point &b) const {
        size_t i0, i1;
        double samples;
        Range(a, b, i0, i1, samples);
        const int in = inside[i1] - inside[i0];
        // A stretch mostly outside the frame cannot be judged; treat it as unseen.
        if (samples < 1.0 || in < samples / 2) return 0.0;
        return static_cast<double>(hits[i1] - hits[i0]) / in;
    }

    // Factor 0.4..1 from the mean change across the stretch.
    double Contrast(const Point &a, const Point &b) const {
        size_t i0, i1;
        double samples;
        Range(a, b, i0, i1, samples);
        const int n = judged[i1] - judged[i0];
        // Stretches along the frame border cannot be judged from outside.
        if (n < samples / 2 || n <= 0) return 0.8;
        return std::min(1.0, 0.4 + (change[i1] - change[i0]) / n / 25.0);
    }
};

double PolygonArea(const std::array<Point, 4> &q) {
    double a = 0;
    for (int i = 0; i < 4; ++i) {
        const Point &p = q[i], &r = q[(i + 1) % 4];
        a += p.x * r.y - r.x * p.y;
    }
    return a / 2;
}

bool IsConvex(const std::array<Point, 4> &q) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Point &a = q[i], &b = q[(i + 1) % 4], &c = q[(i + 2) % 4];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s == 0) return false;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

struct Quad {
    std::array<Point, 4> corners;  // in order around the card
    double score = -1;
    std::array<int, 4> lines = {-1, -1, -1, -1};  // the sides' line indices
    double aspect = 0;                            // long pair over short pair
    double area = 0;
};

// How far a side ratio lies from a business card's (90 x 54 mm).
double AspectDistance(double aspect) { return std::fabs(std::log(aspect / (90.0 / 54.0))); }

int SharedLines(const Quad &a, const Quad &b) {
    int shared = 0;
    for (int la : a.lines)
        for (int lb : b.lines) shared += la == lb;
    return shared;
}

// A band or panel printed across the card has edges as straight and sharp
// as the card's own, so the best quadrilateral may stop at it. A larger
// quadrilateral that keeps three of its sides, moves the fourth outward,
// scores not much worse and has a card's proportions nearer is the card.
// Beyond the card lie the edges of what it rests on and shadows along its
// sides, so of several the score is weighed against the proportions.
Quad ExtendOverPrintedPanel(const Quad &best, const std::vector<Quad> &candidates) {
    Quad chosen = best;
    for (const Quad &q : candidates) {
        if (SharedLines(q, best) != 3 || q.area < best.area * 1.1) continue;
        if (q.score < best.score * 0.5) continue;
        if (AspectDistance(q.aspect) + 0.1 > AspectDistance(best.aspect)) continue;
        auto weighed = [](const Quad &quad) {
            return quad.score * std::exp(-2.0 * AspectDistance(quad.aspect));
        };
        if (chosen.lines == best.lines || weighed(q) > weighed(chosen)) chosen = q;
    }
    return chosen;
}

Quad BestQuad(const WorkImage &work, const EdgeMap &edges, const std::vector<Line> &lines) {
    const std::vector<uint16_t> near = NearbyDirections(edges);
    std::vector<LineProfile> profiles(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) profiles[i].Build(work, near, lines[i]);
    const double w = edges.width, h = edges.height;
    const double minSide = std::min(w, h) / 5.0;
    const double frameArea = w * h;
    struct Pair {
        int a, b;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (AngleBetween(lines[i], lines[j]) < 30 * kPi / 180)
                pairs.push_back({static_cast<int>(i), static_cast<int>(j)});
    Quad best;
    std::vector<Quad> candidates;
    const double margin = 0.06;
    for (size_t p = 0; p < pairs.size(); ++p)
        for (size_t q = p + 1; q < pairs.size(); ++q) {
            const Line &a1 = lines[pairs[p].a], &a2 = lines[pairs[p].b];
            const Line &b1 = lines[pairs[q].a], &b2 = lines[pairs[q].b];
            const double cross = AngleBetween(a1, b1);
            if (cross < 55 * kPi / 180) continue;
            std::array<Point, 4> c;
            if (!Intersect(a1, b1, c[0]) || !Intersect(b1, a2, c[1]) || !Intersect(a2, b2, c[2]) ||
                !Intersect(b2, a1, c[3]))
                continue;
            bool inFrame = true;
            for (const Point &pt : c)
                if (pt.x < -margin * w || pt.x > (1 + margin) * w || pt.y < -margin * h ||
                    pt.y > (1 + margin) * h)
                    inFrame = false;
            if (!inFrame || !IsConvex(c)) continue;
            const double area = std::fabs(PolygonArea(c));
            if (area < 0.04 * frameArea) continue;
            // Side i runs from corner i to corner i + 1.
            const LineProfile *side[4] = {&profiles[pairs[q].a], &profiles[pairs[p].b],
                                          &profiles[pairs[q].b], &profiles[pairs[p].a]};
            double sides[4], total = 0, perimeter = 0, weakest = 1;
            bool tooShort = false;
            for (int i = 0; i < 4; ++i) {
                sides[i] = std::hypot(c[(i + 1) % 4].x - c[i].x, c[(i + 1) % 4].y - c[i].y);
                tooShort = tooShort || sides[i] < minSide;
            }
            if (tooShort) continue;
            for (int i = 0; i < 4; ++i) {
                const double coverage = side[i]->Coverage(c[i], c[(i + 1) % 4]);
                total += coverage * sides[i];
                perimeter += sides[i];
                weakest = std::min(weakest, coverage);
            }
            if (weakest < kMinSideCoverage) continue;
            const double meanCoverage = total / perimeter;
            // A card's sides: long over short between 1.15 and 2.8 even in perspective.
            const double longPair = std::max(sides[0] + sides[2], sides[1] + sides[3]);
            const double shortPair = std::min(sides[0] + sides[2], sides[1] + sides[3]);
            const double aspect = longPair / std::max(shortPair, 1.0);
            double score = meanCoverage * (0.5 + 0.5 * std::sqrt(area / frameArea)) *
                           (0.7 + 0.3 * weakest);
            if (aspect < 1.15 || aspect > 2.8) score *= 0.6;
            double contrast = 0;
            for (int i = 0; i < 4; ++i) contrast += side[i]->Contrast(c[i], c[(i + 1) % 4]) * sides[i];
            score *= contrast / perimeter;
            Quad found;
            found.corners = c;
            found.score = score;
            found.lines = {pairs[p].a, pairs[p].b, pairs[q].a, pairs[q].b};
            found.aspect = aspect;
            found.area = area;
            if (score > best.score) best = found;
            if (score >= kMinQuadScore * 0.5) candidates.push_back(found);
        }
    if (best.score < kMinQuadScore) return best;
    return ExtendOverPrintedPanel(best, candidates);
}

// 1 where a pixel of the w x h plane is darker by more than `margin` than the
// mean of the 15 x 15 window around it (cut at the plane's edges).
std::vector<uint8_t> DarkerThanSurroundings(const std::vector<float> &plane, int w, int h,
                                            double margin) {
    std::vector<double> integral(static_cast<size_t>(w + 1) * (h + 1), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            integral[static_cast<size_t>(y + 1) * (w + 1) + x + 1] =
                plane[static_cast<size_t>(y) * w + x] + integral[static_cast<size_t>(y) * (w + 1) + x + 1] +
                integral[static_cast<size_t>(y + 1) * (w + 1) + x] - integral[static_cast<size_t>(y) * (w + 1) + x];
    const int radius = 7;
    std::vector<uint8_t> dark(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(x - radius, 0), x1 = std::min(x + radius + 1, w);
            const int y0 = std::max(y - radius, 0), y1 = std::min(y + radius + 1, h);
            const double sum = integral[static_cast<size_t>(y1) * (w + 1) + x1] -
                               integral[static_cast<size_t>(y0) * (w + 1) + x1] -
                               integral[static_cast<size_t>(y1) * (w + 1) + x0] +
                               integral[static_cast<size_t>(y0) * (w + 1) + x0];
            const double local = sum / ((x1 - x0) * (y1 - y0));
            dark[static_cast<size_t>(y) * w + x] = plane[static_cast<size_t>(y) * w + x] < local - margin;
        }
    return dark;
}

// Components at least four times longer than thick along one direction,
// after bridging gaps of up to three pixels along it.
int LongComponents(const std::vector<uint8_t> &ink, int nu, int nv, bool horizontal) {
    CRawImage mask;
    const int w = horizontal ? nu : nv, h = horizontal ? nv : nu;
    if (!mask.Create(w, h, 1, 300)) return 0;
    for (int y = 0; y < h; ++y) {
        int lastInk = -100;
        for (int x = 0; x < w; ++x) {
            const size_t i = horizontal ? static_cast<size_t>(y) * nu + x : static_cast<size_t>(x) * nu + y;
            if (!ink[i]) continue;
            if (x - lastInk <= 4)
                for (int f = lastInk + 1; f < x; ++f) mask.SetBit(f, y, true);
            mask.SetBit(x, y, true);
            lastInk = x;
        }
    }
    int count = 0;
    for (const LabelledComponent &box : FindComponents(mask)) {
        const int length = box.box.Width(), thickness = box.box.Height();
        if (length >= 12 && length >= 4 * thickness) ++count;
    }
    return count;
}

// 1 when the text inside the card runs vertically: it forms more long
// components down the card than across it. The card is sampled on a grid
// turned by its skew, over the part that lies surely inside it.
int TextRunsVertically(const WorkImage &work, const std::array<Point, 4> &corners, double skew) {
    const double c = std::cos(skew), s = std::sin(skew);
    double cx = 0, cy = 0;
    for (const Point &p : corners) {
        cx += p.x / 4;
        cy += p.y / 4;
    }
    // Corner positions along the card's own axes (u right, v down).
    std::array<double, 4> us, vs;
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i].x - cx, dy = corners[i].y - cy;
        us[i] = dx * c - dy * s;
        vs[i] = dx * s + dy * c;
    }
    std::sort(us.begin(), us.end());
    std::sort(vs.begin(), vs.end());
    // Inner bounds, then a margin that drops the card's own edges.
    const double u0 = us[1], u1 = us[2], v0 = vs[1], v1 = vs[2];
    const double mu = (u1 - u0) * 0.08, mv = (v1 - v0) * 0.08;
    const int nu = static_cast<int>(u1 - u0 - 2 * mu), nv = static_cast<int>(v1 - v0 - 2 * mv);
    if (nu < 16 || nv < 16) return 0;
    std::vector<float> grid(static_cast<size_t>(nu) * nv, 255.0f);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = u0 + mu + i, v = v0 + mv + j;
            const int x = static_cast<int>(cx + u * c + v * s + 0.5);
            const int y = static_cast<int>(cy - u * s + v * c + 0.5);
            float g = 255.0f;
            if (x >= 0 && y >= 0 && x < work.width && y < work.height)
                g = work.gray[static_cast<size_t>(y) * work.width + x];
            grid[static_cast<size_t>(j) * nu + i] = g;
        }
    // Ink is what is darker than its surroundings, so that coloured bands
    // and large dark panels do not count as text.
    const std::vector<uint8_t> ink = DarkerThanSurroundings(grid, nu, nv, 20.0);
    // Letters of a line merge when gaps along the line are bridged; lines
    // then show as long thin components in their own direction only.
    const int across = LongComponents(ink, nu, nv, true);
    const int down = LongComponents(ink, nu, nv, false);
    return down > 1.5 * across && down >= 3 ? 1 : 0;
}

bool InsideConvex(const std::array<Point, 4> &q, double x, double y) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Point &a = q[i], &b = q[(i + 1) % 4];
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

// Print-sized marks darker than their surroundings, counted inside and
// outside the quadrilateral. When a card fills the frame, no desk is seen
// and the best quadrilateral is a logo, a panel or a frame of rules printed
// on it: most of the card's text then lies outside. A card on a desk has
// its text inside and desk grain, not print, around it.
void CountPrintMarks(const WorkImage &work, const std::array<Point, 4> &quad, int &inside,
                     int &outside) {
    inside = outside = 0;
    const int w = work.width, h = work.height;
    const std::vector<uint8_t> ink = DarkerThanSurroundings(work.gray, w, h, 25.0);
    CRawImage mask;
    if (!mask.Create(w, h, 1, 300)) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[static_cast<size_t>(y) * w + x]) mask.SetBit(x, y, true);
    ComponentLimits limits;
    limits.minSide = 3;
    limits.maxSide = 30;
    limits.maxLabels = 20000;
    for (const LabelledComponent &mark : FindComponents(mask, limits)) {
        const int mw = mark.box.Width(), mh = mark.box.Height();
        // Letters and ideographs: compact, a few pixels to a few dozen.
        if (mw > 30 || mh > 30 || mw > 5 * mh || mh > 5 * mw) continue;
        const double cx = (mark.box.left + mark.box.right) / 2.0;
        const double cy = (mark.box.top + mark.box.bottom) / 2.0;
        (InsideConvex(quad, cx, cy) ? inside : outside) += 1;
    }
}

// The quadrilateral's corners in warp order (see CardRegionResult), scaled
// to frame pixels.
void StoreCorners(const std::array<Point, 4> &quad, double factor, CardRegionResult &result) {
    std::array<Point, 4> c = quad;
    // Clockwise on screen (y down) means a positive shoelace sum.
    if (PolygonArea(c) < 0) std::swap(c[1], c[3]);
    // Of the two opposite sides nearest the horizontal, the upper one is the
    // top; it runs from corner `start` to `start + 1` clockwise.
    auto slope = [&](int i) {
        const Point &a = c[i], &b = c[(i + 1) % 4];
        return std::fabs(b.y - a.y) / std::max(std::fabs(b.x - a.x), 1e-9);
    };
    const int pair = slope(0) + slope(2) <= slope(1) + slope(3) ? 0 : 1;
    auto middleY = [&](int i) { return c[i].y + c[(i + 1) % 4].y; };
    const int start = middleY(pair) <= middleY(pair + 2) ? pair : pair + 2;
    const Point &tl = c[start], &tr = c[(start + 1) % 4], &br = c[(start + 2) % 4],
                &bl = c[(start + 3) % 4];
    const Point ordered[4] = {tl, tr, bl, br};
    for (int i = 0; i < 4; ++i) {
        result.corners[2 * i] = static_cast<float>(ordered[i].x * factor + factor / 2.0);
        result.corners[2 * i + 1] = static_cast<float>(ordered[i].y * factor + factor / 2.0);
    }
    result.hasCorners = true;
}

}  // namespace

int FindCardRegion(int bitsPerPixel, int height, const uint8_t *pixels, int width,
                   CardRegionResult &result) {
    result = CardRegionResult{};
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24))
        return kCardRegionBadInput;
    result.rects.push_back({0, 0, width - 1, height - 1});
    if (width < 100 || height < 100 || static_cast<long long>(width) * height < 40000)
        return kCardRegionTooSmall;

    WorkImage work;
    if (!Reduce(bitsPerPixel, width, height, pixels, work)) return kCardRegionNotFound;
    Blur(work.gray, work.width, work.height);
    if (bitsPerPixel == 24) Blur(work.chroma, work.width, work.height);
    const int minVotes = std::max(10, std::min(work.width, work.height) / 10);
    EdgeMap edges = FindEdges(work, kEdgePercentile, kMinEdgeMagnitude);
    Quad quad = BestQuad(work, edges, HoughLines(edges, minVotes));
    // A white card on white or ruled paper: its sides are fainter than the
    // paper's own lines. Weaker edges are tried before giving up.
    if (quad.score < kMinQuadScore) {
        edges = FindEdges(work, kWeakEdgePercentile, kMinWeakEdgeMagnitude);
        quad = BestQuad(work, edges, HoughLines(edges, minVotes));
    }
    if (quad.score < kMinQuadScore) return kCardRegionNotFound;
    // A card that fills the frame is kept whole rather than cut to what is
    // printed on it (on the sample cards' desks, print outside the card
    // stays below a third of the print inside).
    int printInside = 0, printOutside = 0;
    CountPrintMarks(work, quad.corners, printInside, printOutside);
    if (printOutside >= kMinPrintOutside && printOutside > printInside * 0.6)
        return kCardRegionNotFound;

    // Corners in frame pixels; the rectangle encloses the whole card.
    const double f = work.factor;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Point &p : quad.corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    PixelRect rect;
    rect.left = std::max(1, static_cast<int>(minX * f + f / 2.0));
    rect.top = std::max(1, static_cast<int>(minY * f + f / 2.0));
    rect.right = std::min(width - 1, static_cast<int>(maxX * f + f / 2.0));
    rect.bottom = std::min(height - 1, static_cast<int>(maxY * f + f / 2.0));
    if (rect.right <= rect.left || rect.bottom <= rect.top) return kCardRegionNotFound;
    result.rects.front() = rect;

    // Skew from the pair of sides nearest to the horizontal, in the sense of
    // EstimateSkew: positive when the card rises to the right.
    double skewSum = 0;
    int skewCount = 0;
    for (int i = 0; i < 4; ++i) {
        Point a = quad.corners[i], b = quad.corners[(i + 1) % 4];
        if (std::fabs(b.x - a.x) < std::fabs(b.y - a.y)) continue;
        if (b.x < a.x) std::swap(a, b);
        skewSum += std::atan((a.y - b.y) / (b.x - a.x));
        ++skewCount;
    }
    result.skew = skewCount > 0 ? skewSum / skewCount : 0.0;

    result.layoutFlag = TextRunsVertically(work, quad.corners, result.skew);
    StoreCorners(quad.corners, f, result);
    return kCardRegionFound;
}

int FindCardRegion(const CRawImage &image, CardRegionResult &result) {
    if (image.IsEmpty()) {
        result = CardRegionResult{};
        return kCardRegionBadInput;
    }
    if (image.rowLayout != 1) {
        // Packed rows: the search reads padded rows, so hand it a padded copy.
        CRawImage padded;
        if (!padded.Create(image.width, image.height, image.bitsPerPixel, 300)) {
            result = CardRegionResult{};
            return kCardRegionBadInput;
        }
        const size_t bytes = static_cast<size_t>(std::min(image.rowStride, padded.rowStride));
        for (int y = 0; y < image.height; ++y) std::copy(image.rows[y], image.rows[y] + bytes, padded.rows[y]);
        return FindCardRegion(padded.bitsPerPixel, padded.height, padded.pixels, padded.width, result);
    }
    return FindCardRegion(image.bitsPerPixel, image.height, image.pixels, image.width, result);
}
