/*
 * Finds text lines and columns on a card, light text on dark areas included. The card is copied
 * and a second copy optionally inverted; each is binarised by the first method's steps and chained
 * into lines. ResolvePolarity pairs overlapping lines from the two copies, drops the one whose ink
 * contrasts less with its background, merges near-duplicates and drops light-on-dark lines
 * overlapping others. Survivors are filtered by size, optionally merged within rows, split at
 * type-size steps, rebalanced at word tails and extended over trailing stops, in that order.
 * Light-on-dark boxes of the inverted gray copy are then pasted into the recognition image.
 */
#include "layout/LayoutTextLines.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "image/BasicOperations.h"
#include "layout/TextLayout.h"

namespace {

// Density -1 marks a band left empty by clamping; graySum over area gives the band's mean gray,
// and left is the clamped left column used by the near-left-edge test.
struct BandStats {
    double density = -1;  // share of black pixels; -1 for a band without area
    long long graySum = 0;
    long long area = 0;
    int left = 0;
};

// Band [x0, x1] x [y0, y1] (inclusive), clamped to rows and columns
// 1 .. size - 1 of both images.
BandStats MeasureBand(const CRawImage &binary, const CRawImage &gray, int x0, int y0, int x1,
                      int y1) {
    BandStats s;
    const int w = std::min(binary.width, gray.width), h = std::min(binary.height, gray.height);
    x0 = std::max(x0, 1);
    y0 = std::max(y0, 1);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    s.left = x0;
    // An empty band keeps density -1 and area 0, which callers test before dividing.
    if (x1 < x0 || y1 < y0) return s;
    long long ink = 0;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t *b = binary.rows[y];
        const uint8_t *g = gray.rows[y];
        for (int x = x0; x <= x1; ++x) {
            ink += (b[x >> 3] & BitMask(x)) != 0;
            s.graySum += g[x];
        }
    }
    s.area = static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1);
    s.density = static_cast<double>(ink) / static_cast<double>(s.area);
    return s;
}

int HorizontalOverlap(const TextLine &a, const TextLine &b) {
    return a.rect.HorizontalOverlap(b.rect);
}

int VerticalOverlap(const TextLine &a, const TextLine &b) { return a.rect.VerticalOverlap(b.rect); }

long long Area(const TextLine &l) {
    return static_cast<long long>(std::max(l.rect.Width(), 0)) * std::max(l.rect.Height(), 0);
}

bool Usable(const CRawImage &binary, const CRawImage &gray) {
    return !binary.IsEmpty() && binary.bitsPerPixel == 1 && !gray.IsEmpty() && gray.bitsPerPixel == 8;
}

}  // namespace

// Returns the truncated absolute difference between a background band's mean gray and the mean
// gray of the line's black pixels. It is 0 when the images are not 1-bit plus 8-bit, the box is
// empty, no band has area or the box holds no ink.
int PolarityContrast(const TextLine &line, const CRawImage &binary, const CRawImage &gray) {
    if (!Usable(binary, gray)) return 0;
    const int imageW = std::min(binary.width, gray.width), imageH = std::min(binary.height, gray.height);
    const int m = std::min(line.rect.Width() + 1, line.rect.Height() + 1);
    if (m <= 0) return 0;
    // Side bands are m + 1 rows high and b columns wide, with b doubled for small lines: m 12
    // gives b 24, m 30 gives b 30.
    const int b = m < 21 ? 2 * m : m;
    const BandStats leftBand = MeasureBand(binary, gray, line.rect.left - b, line.rect.top,
                                           line.rect.left - 1, line.rect.top + m);
    const BandStats rightBand = MeasureBand(binary, gray, line.rect.right + 1, line.rect.bottom - m,
                                            line.rect.right + b, line.rect.bottom);
    // The sparser band with area is the reference, the left one on a tie; the right is used when
    // the left has no area or is strictly denser than a right that has area.
    const bool leftIsReference = leftBand.density >= 0 && !(leftBand.density > rightBand.density &&
                                                            rightBand.density >= 0);
    BandStats reference = leftIsReference ? leftBand : rightBand;
    // A tall line (m over a seventh of the image height) whose band starts in the left eighth:
    // with height 700 and width 1000, m 120 and left 100 qualify.
    const bool bigNearLeftEdge = 7 * m > imageH && 8 * reference.left < imageW;
    // The side band stands for the background only if it exists, is under 9.8% black and the line
    // is not such a tall left-edge one.
    if (!(reference.density >= 0 && reference.density < 0.098 && !bigNearLeftEdge)) {
        // Fallback: thin bands just above and below the line; the cleaner of
        // the two stands for the background.
        const int t = std::clamp(line.rect.Height() / 4, 2, 10);
        // Thickness t is a quarter of the line height clamped to 2..10: height 24 gives 6, height
        // 80 gives 10.
        const BandStats above = MeasureBand(binary, gray, line.rect.left, line.rect.top - t,
                                            line.rect.right, line.rect.top - 1);
        const BandStats below = MeasureBand(binary, gray, line.rect.left, line.rect.bottom + 1,
                                            line.rect.right, line.rect.bottom + t);
        // With neither band present, the side band is kept even though it failed the test,
        // provided it has area.
        if (above.density < 0 && below.density < 0) {
            if (reference.density < 0) return 0;
        } else if (above.density >= 0 && (below.density < 0 || above.density <= below.density)) {
            // Above wins when below is missing or above is no denser, so a tie goes to above.
            reference = above;
        } else {
            reference = below;
        }
    }
    if (reference.area <= 0) return 0;

    long long inkSum = 0, inkCount = 0;
    // Ink is gathered over the box clamped to the image, left and top inclusive, right and bottom
    // exclusive.
    const int x0 = std::max(line.rect.left, 0), x1 = std::min(line.rect.right, imageW);
    const int y0 = std::max(line.rect.top, 0), y1 = std::min(line.rect.bottom, imageH);
    for (int y = y0; y < y1; ++y) {
        const uint8_t *bits = binary.rows[y];
        const uint8_t *g = gray.rows[y];
        for (int x = x0; x < x1; ++x)
            if (bits[x >> 3] & BitMask(x)) {
                inkSum += g[x];
                ++inkCount;
            }
    }
    if (inkCount == 0) return 0;
    const double bandMean = static_cast<double>(reference.graySum) / static_cast<double>(reference.area);
    const double inkMean = static_cast<double>(inkSum) / static_cast<double>(inkCount);
    // Example: band mean 220 and ink mean 60 give 160; the absolute value makes the result the
    // same whichever is brighter.
    return static_cast<int>(std::abs(bandMean - inkMean));
}

// Here selected marks a line as the loser to be dropped; every line starts unselected, with the
// polarity of the copy it came from.
std::vector<TextLine> ResolvePolarity(std::vector<TextLine> normal, std::vector<TextLine> inverted,
                                      const PolarityView &normalView,
                                      const PolarityView &invertedView) {
    for (TextLine &l : normal) {
        l.polarity = kPolarityDarkOnLight;
        l.selected = false;
    }
    for (TextLine &l : inverted) {
        l.polarity = kPolarityLightOnDark;
        l.selected = false;
    }
    const int W = normalView.binary.width, H = normalView.binary.height;
    std::vector<int> invertedContrast(inverted.size(), -1);  // measured on demand, once

    for (TextLine &N : normal) {
        // cN is measured once per normal line, on the normal binary with the card gray.
        const int cN = PolarityContrast(N, normalView.binary, normalView.gray);
        // N stops competing once it loses; a V that has lost is skipped by all later normal lines.
        for (size_t v = 0; v < inverted.size() && !N.selected; ++v) {
            TextLine &V = inverted[v];
            if (V.selected) continue;
            // Smaller sides are floored at 1 so the overlap shares cannot divide by zero.
            const int minH = std::max(std::min(N.rect.Height(), V.rect.Height()), 1);
            const int minW = std::max(std::min(N.rect.Width(), V.rect.Width()), 1);
            const double fv = static_cast<double>(VerticalOverlap(N, V)) / minH;
            const double fh = static_cast<double>(HorizontalOverlap(N, V)) / minW;
            // Only pairs overlapping more than 5% of the smaller height and at least 5% of the
            // smaller width compete.
            if (!(fv > 0.05 && fh >= 0.05)) continue;
            if (invertedContrast[v] < 0)
                invertedContrast[v] = PolarityContrast(V, invertedView.binary, invertedView.gray);
            const int cV = invertedContrast[v];
            // The inverted line's ink contrasts less, so it is dropped.
            if (cV < cN) {
                V.selected = true;
            } else if (cV > cN) {
                const long long aN = Area(N), aV = Area(V);
                const int dc = std::abs(cN - cV);
                const bool inside = V.rect.left > N.rect.left && V.rect.top > N.rect.top &&
                                    V.rect.right < N.rect.right && V.rect.bottom < N.rect.bottom;
                // Despite its stronger contrast V is dropped when small against N: strictly inside
                // N and under a tenth of its area; over 90% overlapped both ways, under a third of
                // its area and within 5 contrast; or under a fifth of its area and within 6.
                if ((inside && 10 * aV < aN) || (fh > 0.9 && fv > 0.9 && 3 * aV < aN && dc < 5) ||
                    (5 * aV < aN && dc < 6)) {
                    V.selected = true;
                } else if ((20LL * V.rect.Width() > 19LL * W && 6LL * V.rect.Height() > H) ||
                           ((V.rect.left < 10 || V.rect.top < 10) && 5LL * N.rect.Width() > W)) {
                    // V is also dropped when it spans over 95% of the image width and a sixth of
                    // its height, or starts within 10 pixels of the left or top edge while N is
                    // over a fifth of the image wide; otherwise N loses.
                    V.selected = true;
                } else {
                    N.selected = true;
                }
            } else if (V.rect.Width() < N.rect.Width()) {
                // On equal contrast the narrower line goes, and N goes when the widths are equal.
                V.selected = true;
            } else {
                N.selected = true;
            }
        }
    }

    // Survivors keep normal lines first, then inverted ones; each merge below keeps the earlier
    // line of a pair.
    std::vector<TextLine> lines;
    lines.reserve(normal.size() + inverted.size());
    for (TextLine &l : normal)
        if (!l.selected) lines.push_back(std::move(l));
    for (TextLine &l : inverted)
        if (!l.selected) lines.push_back(std::move(l));

    // Near-duplicates found on both images become one line.
    for (bool changed = true; changed;) {
        // Passes repeat until none merges, since a grown box can newly overlap a line already
        // passed.
        changed = false;
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size();) {
                const int minH = std::min(lines[i].rect.Height(), lines[j].rect.Height());
                const int minW = std::min(lines[i].rect.Width(), lines[j].rect.Width());
                // Near-duplicates overlap over 80% of the smaller height and width; the earlier
                // line keeps its other fields and takes the union box.
                if (VerticalOverlap(lines[i], lines[j]) > 0.8 * minH &&
                    HorizontalOverlap(lines[i], lines[j]) > 0.8 * minW) {
                    lines[i].rect.Unite(lines[j].rect);
                    // Lines of differing polarity become kPolarityMerged, which the pass below
                    // also treats as removable.
                    if (lines[i].polarity != lines[j].polarity) lines[i].polarity = kPolarityMerged;
                    lines.erase(lines.begin() + static_cast<long>(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
    }

    // Removed one at a time, in order: of two overlapping light-on-dark
    // lines (a logo ring beside the band's text) the later one then no longer
    // overlaps anything and stays.
    for (size_t i = 0; i < lines.size();) {
        bool overlaps = false;
        // Light-on-dark and merged lines are dropped when another line overlaps them by over 10%
        // of the smaller height and width.
        if (lines[i].polarity != kPolarityDarkOnLight) {
            for (size_t j = 0; j < lines.size() && !overlaps; ++j) {
                if (i == j) continue;
                const int minH = std::min(lines[i].rect.Height(), lines[j].rect.Height());
                const int minW = std::min(lines[i].rect.Width(), lines[j].rect.Width());
                overlaps = VerticalOverlap(lines[i], lines[j]) > 0.1 * minH &&
                           HorizontalOverlap(lines[i], lines[j]) > 0.1 * minW;
            }
        }
        if (overlaps)
            lines.erase(lines.begin() + static_cast<long>(i));
        else
            ++i;
    }
    return lines;
}

// Removes lines whose height lies outside the configured bounds, and lines wider than maxLineWidth
// that have two or more segments; minLineWidth is not applied. The bounds are compared as given,
// so they hold pixels only after ScaleLayoutConfig.
void FilterLinesBySize(std::vector<TextLine> &lines, const LayoutConfig &config) {
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [&](const TextLine &l) {
                           const int h = l.rect.Height();
                           return h < config.minLineHeight || h > config.maxLineHeight ||
                                  (l.rect.Width() > config.maxLineWidth && l.segments.size() >= 2);
                       }),
        lines.end());
}

// Joins lines that are pieces of one row into the earlier line's box; S, the longer image side,
// sets how wide a gap may be bridged.
void MergeOverlappingLines(std::vector<TextLine> &lines, int imageWidth, int imageHeight) {
    const int S = std::max(imageWidth, imageHeight);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        for (size_t k = i + 1; k < lines.size();) {
            TextLine &a = lines[i];
            const TextLine &b = lines[k];
            const int ov = VerticalOverlap(a, b);
            // The scan for a line stops at the first later line whose vertical overlap with it is
            // below -10.
            if (ov < -10) break;
            const int ha = a.rect.Height(), hb = b.rect.Height();
            // Pieces of one row; or a piece that reaches into the other and
            // lies within its height (a line chained twice, once with its
            // descenders and once without).
            const bool sameRow = ov >= 0.7 * std::max(ha, hb) &&
                                 (ov >= 0.93 * std::min(ha, hb) || std::abs(ha - hb) <= 2);
            // Example: heights 30 and 28 sharing 27 rows are one row, since 27 is at least 21 and
            // at least 26.04.
            const bool nested = a.rect.HorizontalGap(b.rect) < 0 && ov >= 0.93 * std::min(ha, hb) &&
                                2 * ov >= std::max(ha, hb);
            if (!sameRow && !nested) {
                ++k;
                continue;
            }
            const int gap = a.rect.HorizontalGap(b.rect);
            const int unionWidth = UnionOf(a.rect, b.rect).Width();
            const int wider = std::max(a.rect.Width(), b.rect.Width());
            if (20 * gap > S || (40 * gap > S && (3 * unionWidth > S || 7 * wider > S))) {
                ++k;
                continue;
            }
            // k is not advanced after the erase, so the grown line is also tested against the next
            // one.
            a.rect.Unite(b.rect);
            lines.erase(lines.begin() + static_cast<long>(k));
        }
    }
}

namespace {

// A piece of ink of a line: a run of inked columns and its rows.
struct InkPiece {
    int left, right, top, bottom;  // inclusive
    int Height() const { return bottom - top + 1; }
};

// Scans columns left to right within the clamped box; each run of columns holding ink becomes one
// piece spanning its highest and lowest ink, so touching letters form one piece.
std::vector<InkPiece> InkPieces(const CRawImage &binary, const PixelRect &rect) {
    std::vector<InkPiece> pieces;
    const int l = std::max(rect.left, 0), r = std::min(rect.right, binary.width - 1);
    const int t = std::max(rect.top, 0), b = std::min(rect.bottom, binary.height - 1);
    bool open = false;
    for (int x = l; x <= r; ++x) {
        int top = -1, bottom = -1;
        for (int y = t; y <= b; ++y)
            if (binary.GetBit(x, y)) {
                if (top < 0) top = y;
                bottom = y;
            }
        // A blank column closes the current piece.
        if (top < 0) {
            open = false;
            continue;
        }
        if (!open) pieces.push_back(InkPiece{x, x, top, bottom});
        InkPiece &p = pieces.back();
        p.right = x;
        p.top = std::min(p.top, top);
        p.bottom = std::max(p.bottom, bottom);
        open = true;
    }
    return pieces;
}

// The median of `values` (the upper one of an even count); 0 when empty.
int MedianOf(std::vector<int> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The height of the type of pieces [from, to): from their baseline (where
// most pieces end) up to the highest ink (capitals and ascenders), so that
// lower-case letters, descenders and touching letters do not change it.
int TypeHeight(const std::vector<InkPiece> &pieces, size_t from, size_t to) {
    if (from >= to) return 0;
    std::vector<int> bottoms;
    int top = pieces[from].top;
    for (size_t i = from; i < to; ++i) {
        bottoms.push_back(pieces[i].bottom);
        top = std::min(top, pieces[i].top);
    }
    // Example: bottoms 50, 50, 58, 50, 50 and top 20 give 50 - 20 + 1 = 31, ignoring the
    // descender's 58.
    return std::max(MedianOf(std::move(bottoms)) - top + 1, 0);
}

// The median height of pieces [from, to): the x-height of lower-case text.
int MedianHeight(const std::vector<InkPiece> &pieces, size_t from, size_t to) {
    std::vector<int> heights;
    for (size_t i = from; i < to; ++i) heights.push_back(pieces[i].Height());
    return MedianOf(std::move(heights));
}

// The binary image that holds `line`'s ink: the inverted one for a
// light-on-dark line when there is one.
const CRawImage &InkOf(const TextLine &line, const CRawImage &binary, const CRawImage *invertedBinary) {
    return line.polarity == kPolarityLightOnDark && invertedBinary && !invertedBinary->IsEmpty()
               ? *invertedBinary
               : binary;
}

// Ink pieces each side of a cut, and how much taller one side's type is.
constexpr size_t kMinPiecesEachSide = 4;
constexpr int kSizeStepPercent = 138;
// At most this many pieces of ink (a word's first letters) are given back
// to the line of their type.
constexpr size_t kMaxTailPieces = 3;
// A stop after a line: within this share of the line's height to its right,
// at most this share of it wide and high, its top below this share of it.
constexpr int kStopReachPercent = 40;
constexpr int kStopSizePercent = 25;
constexpr int kStopLowPercent = 55;
constexpr int kMinStopLineHeight = 12;

}  // namespace

void SplitAtTypeSizeSteps(std::vector<TextLine> &lines, const CRawImage &binary,
                          const CRawImage *invertedBinary) {
    std::vector<TextLine> out;
    out.reserve(lines.size());
    for (TextLine &line : lines) {
        const CRawImage &ink = InkOf(line, binary, invertedBinary);
        // Lines no wider than tall, or whose ink image is not 1-bit, pass through unchanged.
        if (ink.IsEmpty() || ink.bitsPerPixel != 1 || line.rect.Width() <= line.rect.Height()) {
            out.push_back(std::move(line));
            continue;
        }
        const std::vector<InkPiece> pieces = InkPieces(ink, line.rect);
        size_t cut = 0;
        // Candidate cuts leave at least four pieces on each side; the first qualifying one from
        // the left is taken, so a line splits at most once per call.
        for (size_t i = kMinPiecesEachSide; i + kMinPiecesEachSide <= pieces.size(); ++i) {
            const int left = TypeHeight(pieces, 0, i), right = TypeHeight(pieces, i, pieces.size());
            const int small = std::min(left, right), large = std::max(left, right);
            const int gap = pieces[i].left - pieces[i - 1].right - 1;
            // A cut needs the larger type at least 1.38 times the smaller and a blank gap of at
            // least three fifths of the smaller: type 20 needs a gap of 12.
            if (small <= 0 || 100 * large < kSizeStepPercent * small || 5 * gap < 3 * small) continue;
            // The middle piece heights step the same way: one side's type
            // is larger, not only its letters taller (".com" after "law").
            const int leftMiddle = MedianHeight(pieces, 0, i), rightMiddle = MedianHeight(pieces, i, pieces.size());
            // The median heights must also differ by at least 1.38 times, in the same direction.
            if ((left > right) == (leftMiddle > rightMiddle) &&
                100 * std::max(leftMiddle, rightMiddle) >=
                    kSizeStepPercent * std::max(std::min(leftMiddle, rightMiddle), 1)) {
                cut = i;
                break;
            }
        }
        if (cut == 0) {
            out.push_back(std::move(line));
            continue;
        }
        // Both halves copy the line; the first ends one column after its last piece, the second
        // starts one column before its first, and segments follow their left edges.
        TextLine first = line, second = line;
        first.rect.right = pieces[cut - 1].right + 1;
        second.rect.left = pieces[cut].left - 1;
        first.segments.clear();
        second.segments.clear();
        for (const PixelRect &segment : line.segments)
            (segment.left < pieces[cut].left ? first : second).segments.push_back(segment);
        out.push_back(std::move(first));
        out.push_back(std::move(second));
    }
    lines = std::move(out);
}

// Every ordered pair of same-polarity lines is tried; boxes changed by one pair are what later
// pairs see.
void ReturnTailsToTheirType(std::vector<TextLine> &lines, const CRawImage &binary,
                            const CRawImage *invertedBinary) {
    for (TextLine &left : lines)
        for (TextLine &right : lines) {
            if (&left == &right || left.polarity != right.polarity) continue;
            const PixelRect &a = left.rect, &b = right.rect;
            const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            // The right line must start at most one column before the left one ends, lie within
            // half its height to the right and share at least half its height.
            if (b.left < a.right - 1 || b.left - a.right > b.Height() / 2 || 2 * overlap < b.Height()) continue;
            const CRawImage &ink = InkOf(left, binary, invertedBinary);
            // Both lines must be read from the same image.
            if (ink.IsEmpty() || ink.bitsPerPixel != 1 || &ink != &InkOf(right, binary, invertedBinary)) continue;
            const std::vector<InkPiece> head = InkPieces(ink, a), tail = InkPieces(ink, b);
            // The left line needs five pieces, so that four remain after giving up at least one.
            if (head.size() < kMinPiecesEachSide + 1 || tail.size() < kMinPiecesEachSide) continue;
            const int smallType = TypeHeight(tail, 0, tail.size());
            // The last gap of the left line as wide as a word space of the
            // right line's type: what follows it is the tail.
            size_t cut = 0;
            // Only the last three gaps are tried, from the right, so the tail is one to three
            // pieces; its gap must be at least three fifths of the right line's type height.
            for (size_t i = head.size() - 1; i + kMaxTailPieces >= head.size() && i > 0; --i)
                if (5 * (head[i].left - head[i - 1].right - 1) >= 3 * smallType) {
                    cut = i;
                    break;
                }
            if (cut < kMinPiecesEachSide) continue;
            const int headType = TypeHeight(head, 0, cut), tailType = TypeHeight(head, cut, head.size());
            // The head's type must be at least 1.38 times the right line's, and the tail's within
            // that ratio of it both ways: right 20, head 30 and tail 22 pass.
            if (smallType <= 0 || 100 * headType < kSizeStepPercent * smallType ||
                100 * tailType >= kSizeStepPercent * smallType || 100 * smallType >= kSizeStepPercent * tailType)
                continue;
            // The boundary moves to the tail's first piece, the right box grows to that piece's
            // rows, and segments from that piece on move to the right line.
            left.rect.right = head[cut - 1].right + 1;
            right.rect.left = head[cut].left - 1;
            right.rect.top = std::min(right.rect.top, head[cut].top);
            right.rect.bottom = std::max(right.rect.bottom, head[cut].bottom + 1);
            std::vector<PixelRect> kept;
            for (const PixelRect &segment : left.segments)
                (segment.left < head[cut].left ? kept : right.segments).push_back(segment);
            left.segments = std::move(kept);
        }
}

void AttachTrailingStops(std::vector<TextLine> &lines, const CRawImage &binary,
                         const CRawImage *invertedBinary) {
    for (TextLine &line : lines) {
        const CRawImage &ink = InkOf(line, binary, invertedBinary);
        const PixelRect &r = line.rect;
        const int h = r.Height();
        if (ink.IsEmpty() || ink.bitsPerPixel != 1 || h < kMinStopLineHeight) continue;
        // The columns right of the line within a letter gap: the first ink
        // met must be a stop's, low on the line and small, and nothing may
        // follow it closely.
        const int top = std::max(r.top, 0), bottom = std::min(r.bottom, ink.height);
        const int reach = std::min(r.right + h * kStopReachPercent / 100, ink.width);
        int left = -1, right = -1, inkTop = bottom, inkBottom = top - 1;
        for (int x = std::max(r.right, 0); x < reach; ++x) {
            bool inked = false;
            for (int y = top; y < bottom; ++y)
                if (ink.GetBit(x, y)) {
                    inked = true;
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
            // Only the first run of inked columns is taken; the scan ends at the first blank
            // column after it.
            if (inked && left < 0) left = x;
            if (inked) right = x;
            else if (left >= 0) break;
        }
        if (left < 0) continue;
        const int width = right - left + 1, height = inkBottom - inkTop + 1;
        // A stop is at most a quarter of the line height wide and high and has its top at least
        // 55% down: for height 40, at most 10 by 10 with its top 22 rows down.
        const bool small = 100 * width <= kStopSizePercent * h && 100 * height <= kStopSizePercent * h;
        const bool low = 100 * (inkTop - r.top) >= kStopLowPercent * h;
        bool alone = true;
        // No ink may lie in the next half line height of columns after the stop.
        for (int x = right + 1; x < std::min(right + 1 + h / 2, ink.width) && alone; ++x)
            for (int y = top; y < bottom && alone; ++y) alone = !ink.GetBit(x, y);
        if (small && low && alone) line.rect.right = right + 1;
    }
}

namespace {

void AnalyzeBinary(const CRawImage &binary, const LayoutConfig &config, int templateId,
                   std::vector<TextLine> &lines, std::vector<TextLine> &columns) {
    // Block layout (kind 2) is never selected by the shipped templates; it
    // runs the same chaining analysis.
    CTextLayout layout(config, templateId);
    layout.Analyze(lines, config.textDirections, binary, columns);
}

}  // namespace

namespace {

bool RunLayout(std::vector<TextLine> &columns, const CRawImage &cardImage, int templateId,
               CRawImage &recognitionImage, const LayoutConfig &config,
               std::vector<TextLine> &lines);

}  // namespace

bool LayoutTextLines(std::vector<TextLine> &columns, const CRawImage &cardImage, int templateId,
                     CRawImage &recognitionImage, const LayoutConfig &config,
                     std::vector<TextLine> &lines) {
    // Without a method the outputs are left untouched and the result is false.
    if (config.methods.empty()) return false;
    try {
        return RunLayout(columns, cardImage, templateId, recognitionImage, config, lines);
    } catch (const std::bad_alloc &) {
        // Out of memory: the pipeline goes on without lines.
        lines.clear();
        columns.clear();
        return false;
    }
}

namespace {

bool RunLayout(std::vector<TextLine> &columns, const CRawImage &cardImage, int templateId,
               CRawImage &recognitionImage, const LayoutConfig &config,
               std::vector<TextLine> &lines) {
    // Only the first method's step lists are run.
    const LayoutMethod &method = config.methods.front();
    lines.clear();
    columns.clear();

    CRawImage normal(cardImage);
    CRawImage inverted(cardImage);
    // Inverting a whole image fails only for a depth it cannot hold; that copy
    // is then analysed as it stands and finds the same lines again.
    if (config.detectInvertedText && !inverted.IsEmpty())
        static_cast<void>(InvertInPlace(inverted));
    // Without memory for it the recognition image stays empty, and callers
    // read the lines from the card itself.
    static_cast<void>(recognitionImage.CopyFrom(normal));
    // invertedGray holds the inverted copy before binarisation: the gray for contrast of inverted
    // lines and the source pasted into the recognition image.
    CRawImage invertedGray(inverted);

    // Binarisation steps only: nothing here turns the card.
    method.normalSteps.Run(normal, nullptr);
    if (config.detectInvertedText) method.invertedSteps.Run(inverted, nullptr);

    std::vector<TextLine> normalLines, normalColumns, invertedLines, invertedColumns;
    if (config.detectInvertedText)
        AnalyzeBinary(inverted, config, templateId, invertedLines, invertedColumns);
    AnalyzeBinary(normal, config, templateId, normalLines, normalColumns);

    if (config.detectInvertedText) {
        // The normal view pairs the binarised card with the unbinarised recognition image as its
        // gray; if that copy failed, Usable rejects it and every contrast is 0.
        const PolarityView normalView{normal, recognitionImage};
        const PolarityView invertedView{inverted, invertedGray};
        lines = ResolvePolarity(std::move(normalLines), std::move(invertedLines), normalView, invertedView);
        // Columns go through the same polarity contest, independently of the lines.
        columns = ResolvePolarity(std::move(normalColumns), std::move(invertedColumns), normalView,
                                  invertedView);
    } else {
        lines = std::move(normalLines);
        columns = std::move(normalColumns);
    }

    FilterLinesBySize(lines, config);
    FilterLinesBySize(columns, config);
    if (config.mergeOverlappingLines)
        MergeOverlappingLines(lines, cardImage.width, cardImage.height);
    // The inverted binary is offered only when it was inverted and binarised; otherwise InkOf
    // always reads the normal one.
    SplitAtTypeSizeSteps(lines, normal, config.detectInvertedText ? &inverted : nullptr);
    ReturnTailsToTheirType(lines, normal, config.detectInvertedText ? &inverted : nullptr);
    AttachTrailingStops(lines, normal, config.detectInvertedText ? &inverted : nullptr);

    // Light-on-dark boxes are pasted only when the inverted copy has the recognition image's
    // depth.
    if (config.detectInvertedText && !invertedGray.IsEmpty() &&
        invertedGray.bitsPerPixel == recognitionImage.bitsPerPixel) {
        for (const TextLine &l : lines)
            if (l.polarity == kPolarityLightOnDark)
                recognitionImage.PasteFrom(invertedGray, l.rect, l.rect.left, l.rect.top);
    }

    // Success needs both counts within their bounds; with both column bounds at 0, as
    // DefaultLayoutConfig sets them, any surviving column makes it false.
    const int nl = static_cast<int>(lines.size()), nc = static_cast<int>(columns.size());
    return config.minLineCount <= nl && nl <= config.maxLineCount && config.minColumnCount <= nc &&
           nc <= config.maxColumnCount;
}

}  // namespace
