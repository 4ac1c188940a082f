#include "sideline/SideLineDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "image/BasicOperations.h"
#include "image/QuadWarp.h"
#include "image/TrueColorToGray.h"
#include "sideline/CardTextRegion.h"
#include "sideline/EdgeSegments.h"
#include "sideline/OrientationDetector.h"
#include "sideline/SideLineBoxes.h"
#include "sideline/SideSelection.h"

struct SideLineWorkspace {
    CRawImage reduced, outerCrop, outerGray, upright, print;
    CGuideTextFinder text;
};

namespace {

// Frames above this many pixels are searched on a reduced copy.
constexpr long long kReduceAbovePixels = 20000000;
// How far the inner box may grow towards the guide frame to take in the
// card's text, as a share of the guide frame's extent: cards in the guide
// frame sit up to about 8 % inside it, and their edges must stay in the strips.
constexpr double kInnerGrowthLimit = 0.10;
// Long side of the straightened card that the orientation test reads: the
// test reads print of this size without enlarging it first.
constexpr double kUprightLongSide = 1000.0;
// The print of a card that stands for it from one frame to the next, and
// how alike two prints must be (correlation) to show the same card lying
// the same way.
constexpr int kPrintWidth = 48, kPrintHeight = 30, kPrintSampling = 4;
constexpr double kSamePrint = 0.9;

using Workspace = SideLineWorkspace;

// Copies the host rows into `frame`: 8 and 24 bits with rows padded to 4
// bytes; 12 bits (NV21) as its luminance plane of `width` bytes a row, the
// layout of that plane, so that no row is read across the next one.
bool CopyHostFrame(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                   CRawImage &frame) {
    const bool nv21 = bitsPerPixel == 12;
    const int depth = nv21 ? 8 : bitsPerPixel;
    if (pixels == nullptr || width <= 0 || height <= 0 || (depth != 8 && depth != 24) ||
        static_cast<long long>(width) * height > CRawImage::kMaxPixels ||
        !frame.Create(width, height, depth, 300)) {
        frame.Release();
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * (depth / 8);
    const size_t stride = nv21 ? rowBytes : static_cast<size_t>(CPixelBuffer::PaddedStride(width, depth));
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.rows[y], pixels + stride * static_cast<size_t>(y), rowBytes);
    return true;
}

// The boxes are kept from one frame to the next; they are computed again only
// when the guide frame or the frame size changes, so that a host that moves
// its guide frame is searched where it now points.
bool UpdateBoxes(SideLineState &state, const PixelRect &roi, int width, int height) {
    if (state.boxesSet && state.boxesRoi == roi && state.boxesWidth == width &&
        state.boxesHeight == height)
        return true;
    SideLineBoxes boxes;
    if (!ComputeSideLineBoxes(roi, width, height, boxes)) return false;
    state.guideBox = boxes.guide;
    state.innerBox = boxes.inner;
    state.outerBox = boxes.outer;
    state.boxesSet = true;
    state.boxesRoi = roi;
    state.boxesWidth = width;
    state.boxesHeight = height;
    return true;
}

// The inner box grows to take in the card's text (so that printed rules and
// the edges of text lines near the card's border stay out of the strips),
// but never closer to the guide frame than kInnerGrowthLimit of its extent.
// Without text away from the crop's border, the middle 20 % .. 80 % of the
// guide frame stands for the text. The kept inner box is not changed.
PixelRect AdjustedInner(const SideLinePixelBoxes &boxes, const CardTextRegion &text) {
    const PixelRect &g = boxes.guide;
    // Measured from the first to the last column and row.
    const int gw = g.Width() - 1, gh = g.Height() - 1;
    PixelRect band;
    if (text.hasExtent) {
        // One column and row past the text's own box, as the limits were tuned.
        band = text.extent.Shifted(g.left, g.top);
        ++band.right;
        ++band.bottom;
    } else {
        // Columns and rows at 20 % and 80 % both inside.
        band = PixelRect{g.left + gw / 5, g.top + gh / 5, g.left + gw * 4 / 5 + 1,
                         g.top + gh * 4 / 5 + 1};
    }
    const int limitX = static_cast<int>(gw * kInnerGrowthLimit);
    const int limitY = static_cast<int>(gh * kInnerGrowthLimit);
    PixelRect inner = boxes.inner;
    inner.left = std::min(inner.left, std::max(band.left, g.left + limitX));
    inner.right = std::max(inner.right, std::min(band.right, g.right - limitX));
    inner.top = std::min(inner.top, std::max(band.top, g.top + limitY));
    inner.bottom = std::max(inner.bottom, std::min(band.bottom, g.bottom - limitY));
    // The outer box still encloses the inner one.
    inner.left = std::max(inner.left, boxes.outer.left);
    inner.top = std::max(inner.top, boxes.outer.top);
    inner.right = std::min(inner.right, boxes.outer.right);
    inner.bottom = std::min(inner.bottom, boxes.outer.bottom);
    return inner;
}

// Gray copy of the outer box of the frame: every strip lies inside it.
const CRawImage *OuterGray(const CRawImage &frame, const PixelRect &outer, Workspace &work) {
    if (!Crop(frame, work.outerCrop, outer)) return nullptr;
    const CRawImage *gray = &work.outerCrop;
    if (work.outerCrop.bitsPerPixel == 24) {
        if (!ColorToGray(work.outerCrop, work.outerGray, kGrayDropRedStamps)) return nullptr;
        gray = &work.outerGray;
    }
    return !gray->IsEmpty() && gray->bitsPerPixel == 8 ? gray : nullptr;
}

// The strip of a side: from the outer box's edge to the inner box's edge
// column (row), which both strips and inner box hold.
PixelRect Strip(const SideLinePixelBoxes &b, int side) {
    const PixelRect &o = b.outer, &i = b.inner;
    switch (side) {
        case kSideLeft: return PixelRect{o.left, o.top, i.left + 1, o.bottom};
        case kSideRight: return PixelRect{i.right - 1, o.top, o.right, o.bottom};
        case kSideTop: return PixelRect{o.left, o.top, o.right, i.top + 1};
        default: return PixelRect{o.left, i.bottom - 1, o.right, o.bottom};
    }
}

// The quadrilateral TL, TR, BL, BR (pixels of `gray`) warped onto an
// upright rectangle of its own proportions whose long side is `longSide`.
bool WarpQuad(const CRawImage &gray, const double q[8], double longSide, CRawImage &out) {
    const double across = (std::hypot(q[2] - q[0], q[3] - q[1]) + std::hypot(q[6] - q[4], q[7] - q[5])) / 2;
    const double down = (std::hypot(q[4] - q[0], q[5] - q[1]) + std::hypot(q[6] - q[2], q[7] - q[3])) / 2;
    if (!(across >= 2 && down >= 2)) return false;
    const double scale = longSide / std::max(across, down);
    const int w = std::max(2, static_cast<int>(across * scale + 0.5));
    const int h = std::max(2, static_cast<int>(down * scale + 0.5));
    float c[8];
    for (int i = 0; i < 8; ++i) c[i] = static_cast<float>(q[i]);
    return WarpPerspective(gray, out, c, w, h) && !out.IsEmpty();
}

// A small gray print of the card as the frame shows it (not turned upright),
// each value standing for a block of the card.
std::vector<uint8_t> CardPrint(const CRawImage &gray, const double q[8], Workspace &work) {
    std::vector<uint8_t> print;
    const double across = std::hypot(q[2] - q[0], q[3] - q[1]);
    const double down = std::hypot(q[4] - q[0], q[5] - q[1]);
    const int w = (across >= down ? kPrintWidth : kPrintHeight) * kPrintSampling;
    const int h = (across >= down ? kPrintHeight : kPrintWidth) * kPrintSampling;
    float c[8];
    for (int i = 0; i < 8; ++i) c[i] = static_cast<float>(q[i]);
    if (!WarpPerspective(gray, work.print, c, w, h) || !ShrinkInPlace(work.print, kPrintSampling) ||
        work.print.bitsPerPixel != 8)
        return print;
    print.reserve(static_cast<size_t>(work.print.width) * work.print.height + 1);
    print.push_back(static_cast<uint8_t>(across >= down ? 0 : 1));  // which way it lies
    for (int y = 0; y < work.print.height; ++y)
        print.insert(print.end(), work.print.rows[y], work.print.rows[y] + work.print.width);
    return print;
}

// Whether two prints show the same card lying the same way: same shape and
// correlated gray values.
bool SamePrint(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size() || a.size() < 2 || a[0] != b[0]) return false;
    const double n = static_cast<double>(a.size() - 1);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        sa += a[i];
        sb += b[i];
        saa += static_cast<double>(a[i]) * a[i];
        sbb += static_cast<double>(b[i]) * b[i];
        sab += static_cast<double>(a[i]) * b[i];
    }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n, cov = sab - sa * sb / n;
    if (va <= 0 || vb <= 0) return false;
    return cov / std::sqrt(va * vb) >= kSamePrint;
}

// The card's orientation, read from its text once the card has been
// straightened: the reading is then not disturbed by the desk around the card
// or by its tilt, and frames without a card never pay for it. Reading costs
// far more than the rest of the search, so while the frames of a live preview
// go on showing the same card the same way (its print stays alike), the
// orientation read for the first of them is kept.
bool ReadOrientation(CRecognizerFacade &recognizers, SideLineState &state, const CRawImage &gray,
                     const double q[8], int hint, Workspace &work, int &orientation) {
    std::vector<uint8_t> print = CardPrint(gray, q, work);
    if (!print.empty() && hint == state.printHint && state.printOrientation >= 0 &&
        SamePrint(print, state.cardPrint)) {
        orientation = state.printOrientation;
        return true;
    }
    state.cardPrint.clear();
    state.printHint = state.printOrientation = -1;
    if (!WarpQuad(gray, q, kUprightLongSide, work.upright) ||
        DetectOrientation(recognizers, work.upright, hint, orientation) != 0)
        return false;
    state.cardPrint.swap(print);
    state.printHint = hint;
    state.printOrientation = orientation;
    return true;
}

int SearchCard(CRecognizerFacade &recognizers, SideLineState &state, Workspace &work,
               SideLineOutcome &out) {
    if (state.frame.IsEmpty()) return kSideLineEmptyFrame;

    // Very large frames are searched at a half or a quarter.
    const CRawImage *frame = &state.frame;
    int factor = 1;
    if (static_cast<long long>(state.frame.width) * state.frame.height > kReduceAbovePixels) {
        const int m = std::min(state.frame.width, state.frame.height) / 1000;
        factor = m > 3 ? 4 : 2;
        if (!Shrink(state.frame, work.reduced, factor) || work.reduced.IsEmpty())
            return kSideLineEmptyFrame;
        frame = &work.reduced;
    }
    if (!state.roiSet) return kSideLineNoGuide;
    const PixelRect roi{state.roi.left / factor, state.roi.top / factor, state.roi.right / factor,
                        state.roi.bottom / factor};
    const int width = frame->width, height = frame->height;
    if (!UpdateBoxes(state, roi, width, height)) return kSideLineBadGuide;
    if (width <= 0) return kSideLineNoText;
    SideLinePixelBoxes boxes = ToPixelBoxes(
        SideLineBoxes{state.guideBox, state.innerBox, state.outerBox}, width, height);

    // The card's text inside the guide frame: which way it runs, where it lies.
    CardTextRegion text;
    if (!work.text.Find(*frame, boxes.guide, text)) return kSideLineNoText;
    const int hint = text.RunsVertically() ? kOrientationOnItsSide : kOrientationHorizontal;
    boxes.inner = AdjustedInner(boxes, text);

    // Edge segments in the four strips between the inner and the outer box.
    const CRawImage *gray = OuterGray(*frame, boxes.outer, work);
    if (gray == nullptr) return kSideLineNoText;
    std::vector<SideSegment> sides[5];
    for (int side = kSideLeft; side <= kSideBottom; ++side) {
        sides[side] = FindStripSegments(*gray, boxes.outer.left, boxes.outer.top,
                                        Strip(boxes, side), side, width, height);
        if (sides[side].empty()) {
            out.side = side;
            return kSideLineNoSegments;
        }
    }
    for (int side = kSideLeft; side <= kSideBottom; ++side) {
        ScoreSideSegments(sides[side], side, boxes);
        FilterSideSegments(sides[side], side, boxes);
        if (sides[side].empty()) {
            out.side = side;
            return kSideLineNotACard;
        }
    }
    FitSidesToCorners(sides, boxes);
    for (int side = kSideLeft; side <= kSideBottom; ++side)
        if (sides[side].empty()) {
            out.side = side;
            return kSideLineNotACard;
        }
    const SideSegment &left = sides[kSideLeft][0], &right = sides[kSideRight][0];
    const SideSegment &top = sides[kSideTop][0], &bottom = sides[kSideBottom][0];
    if (!BestSidesAgree(left, right, top, bottom, boxes)) return kSideLineNotACard;

    // Corners, each inside the outer box on its own two sides.
    int p[8];
    IntersectSegmentLines(left, top, p[0], p[1]);
    if (p[0] < boxes.outer.left || p[1] < boxes.outer.top) return kSideLineTopLeftOutside;
    IntersectSegmentLines(right, top, p[2], p[3]);
    if (p[2] >= boxes.outer.right || p[3] < boxes.outer.top) return kSideLineTopRightOutside;
    IntersectSegmentLines(left, bottom, p[4], p[5]);
    if (p[4] < boxes.outer.left || p[5] >= boxes.outer.bottom) return kSideLineBottomLeftOutside;
    IntersectSegmentLines(right, bottom, p[6], p[7]);
    if (p[6] >= boxes.outer.right || p[7] >= boxes.outer.bottom) return kSideLineBottomRightOutside;

    double q[8];  // the corners in pixels of the gray outer box
    for (int i = 0; i < 8; ++i) q[i] = p[i] - (i % 2 == 0 ? boxes.outer.left : boxes.outer.top);
    int orientation = 0;
    if (!ReadOrientation(recognizers, state, *gray, q, hint, work, orientation))
        return kSideLineOrientationFailed;
    state.orientation = orientation;
    out.orientation = orientation;

    for (int &v : p) v *= factor;
    std::copy(p, p + 8, out.framePositions);
    OrderCornersUpright(p, orientation, out.corners);
    out.cardRect = InscribedRect(p);
    return kSideLineFound;
}

}  // namespace

void OrderCornersUpright(const int f[8], int orientation, int corners[8]) {
    // Frame positions 0 TL, 1 TR, 2 BL, 3 BR; each row names the frame
    // position that becomes the card's TL, TR, BL and BR.
    static const int kOrder[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    const int *order = kOrder[(orientation >= 0 && orientation <= 3) ? orientation : 0];
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = f[2 * order[i]];
        corners[2 * i + 1] = f[2 * order[i] + 1];
    }
}

PixelRect InscribedRect(const int f[8]) {
    return PixelRect{std::max(f[0], f[4]), std::max(f[1], f[3]), std::min(f[2], f[6]),
                        std::min(f[5], f[7])};
}

CSideLineDetector::CSideLineDetector() : work_(std::make_unique<SideLineWorkspace>()) {}

CSideLineDetector::~CSideLineDetector() = default;

SideLineOutcome CSideLineDetector::Detect(CRecognizerFacade &recognizers, const uint8_t *pixels,
                                          int width, int height, int bitsPerPixel) {
    SideLineOutcome out;
    state.cardRect = PixelRect{};
    try {
        CopyHostFrame(pixels, width, height, bitsPerPixel, state.frame);
        out.code = SearchCard(recognizers, state, *work_, out);
    } catch (const std::bad_alloc &) {
        out.code = kSideLineEmptyFrame;
    }
    if (out.Found()) {
        state.cardRect = out.cardRect;
    } else {
        // A failure leaves no corners and no rectangle behind, and the next
        // card found has its orientation read afresh.
        const int orientation = out.orientation, side = out.side, code = out.code;
        out = SideLineOutcome{};
        out.code = code;
        out.side = side;
        out.orientation = orientation;
        state.cardPrint.clear();
        state.printHint = state.printOrientation = -1;
    }
    last_ = out;
    return out;
}

const char *SideLineCodeText(int code) {
    switch (code) {
        case kSideLineFound: return "found";
        case kSideLineEmptyFrame: return "empty frame";
        case kSideLineNoSegments: return "a strip without edge segments";
        case kSideLineNotACard: return "the edges found do not make a card";
        case kSideLineTopLeftOutside: return "top-left corner outside the outer box";
        case kSideLineTopRightOutside: return "top-right corner outside the outer box";
        case kSideLineBottomLeftOutside: return "bottom-left corner outside the outer box";
        case kSideLineBottomRightOutside: return "bottom-right corner outside the outer box";
        case kSideLineNoText: return "no text inside the guide frame";
        case kSideLineOrientationFailed: return "orientation test could not run";
        case kSideLineBadGuide: return "guide frame gives no search boxes";
        case kSideLineNoGuide: return "guide frame never set";
        default: return "unknown";
    }
}
