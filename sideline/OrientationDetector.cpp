#include "sideline/OrientationDetector.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "image/BasicOperations.h"
#include "image/ComponentLabeller.h"
#include "image/GrayToBinary.h"
#include "image/Morphology.h"
#include "image/Rotation.h"
#include "image/SkewEstimation.h"
#include "image/TrueColorToGray.h"
#include "image/steps/ProcessStep.h"
#include "recog/RecognizerFacade.h"

namespace {

// Working images larger than this on their long side are reduced first:
// characters stay well above the classifier's useful size and the vote runs
// on a bounded number of pixels.
constexpr int kMaxWorkingSide = 2000;
constexpr int kMinWorkingSide = 1000;
// Boxes read per test (each is read twice) and per text row, so that
// several lines vote and a long line cannot outweigh the rest.
constexpr size_t kMaxBoxes = 60;
constexpr size_t kMaxBoxesPerRow = 12;
constexpr int kMinCharHeight = 8;
// The classifier reads at most 255 x 255 pixels of a box.
constexpr int kMaxCharSide = 255;

// The general printed-text recogniser, loaded once and selected before each
// test. Without a data folder nothing is loaded: dictionaries are never
// looked for in the current directory.
bool PrepareRecognizer(CRecognizerFacade &recognizers) {
    if (recognizers.DataFolder().empty() ||
        recognizers.Load(CRecognizerFacade::kGrayEngine, 12) != 0)
        return false;
    recognizers.Select(CRecognizerFacade::kGrayEngine, 12, 257, 1);
    return true;
}

// 8-bit copy of a 1-, 8- or 24-bit image, reduced when very large.
bool WorkingGray(const CRawImage &image, CRawImage &gray) {
    if (image.IsEmpty()) return false;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24)
        return false;
    if (!gray.CopyFrom(image)) return false;
    if (gray.bitsPerPixel == 24 && !ColorToGrayInPlace(gray, kGrayDropRedStamps)) return false;
    if (gray.bitsPerPixel == 1 && !BinaryToGrayInPlace(gray)) return false;
    if (gray.bitsPerPixel != 8) return false;
    const int longSide = std::max(gray.width, gray.height);
    const int factor = (longSide + kMaxWorkingSide - 1) / kMaxWorkingSide;
    // A resize that fails (no memory) leaves the copy at its size, which
    // still serves.
    if (factor > 1) static_cast<void>(ShrinkInPlace(gray, factor));
    // Small crops of camera frames carry small print; the classifier reads
    // it far more reliably at twice the size.
    else if (longSide < kMinWorkingSide) static_cast<void>(EnlargeInPlace(gray, 2.0));
    // Too small to hold a readable character.
    return !gray.IsEmpty() && gray.width >= 2 * kMinCharHeight && gray.height >= 2 * kMinCharHeight;
}

// Joins the ink pieces of one text group into character boxes: pieces that
// stack (i, j, the parts of many ideographs) always join; side-by-side pieces
// join when both are tall and together they make a roughly square character
// (left and right parts of an ideograph), which two letters rarely do.
std::vector<PixelRect> CharacterBoxes(std::vector<PixelRect> pieces) {
    std::vector<PixelRect> chars;
    if (pieces.empty()) return chars;
    std::sort(pieces.begin(), pieces.end(),
              [](const PixelRect &a, const PixelRect &b) { return a.left < b.left; });
    int charHeight = 0;
    for (const PixelRect &p : pieces) charHeight = std::max(charHeight, p.Height());

    PixelRect current = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        const PixelRect &p = pieces[i];
        const PixelRect joined = UnionOf(current, p);
        const int overlap = current.HorizontalOverlap(p);
        const bool stacked = overlap * 2 >= std::min(current.Width(), p.Width()) &&
                             joined.Height() * 10 <= charHeight * 13;
        const int gap = p.left - current.right;
        const bool sideBySide = gap * 5 <= charHeight && current.Height() * 10 >= charHeight * 6 &&
                                p.Height() * 10 >= charHeight * 6 &&
                                joined.Width() * 100 <= charHeight * 105 &&
                                joined.Width() * 100 >= joined.Height() * 75;
        if (stacked || sideBySide) {
            current = joined;
        } else {
            chars.push_back(current);
            current = p;
        }
    }
    chars.push_back(current);
    return chars;
}

bool Readable(const PixelRect &r) {
    return r.Height() >= kMinCharHeight && r.Width() >= 3 && r.Width() <= kMaxCharSide &&
           r.Height() <= kMaxCharSide;
}

// Splits the ink pieces of one text group into rows: closing joins lines
// with little leading into one block. Tall pieces found the rows; small ones
// (dots, punctuation, parts of characters) join the row around their middle.
std::vector<std::vector<PixelRect>> SplitIntoRows(std::vector<PixelRect> pieces) {
    std::vector<std::vector<PixelRect>> rows;
    if (pieces.empty()) return rows;
    std::vector<int> heights;
    for (const PixelRect &p : pieces) heights.push_back(p.Height());
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int typical = heights[heights.size() / 2];
    std::sort(pieces.begin(), pieces.end(), [](const PixelRect &a, const PixelRect &b) {
        return a.top + a.bottom < b.top + b.bottom;
    });
    std::vector<PixelRect> extent;  // vertical extent of each row
    for (const PixelRect &p : pieces) {
        if (p.Height() * 2 < typical) continue;
        const int middle = (p.top + p.bottom) / 2;
        if (rows.empty() || middle >= extent.back().bottom) {
            rows.push_back({p});
            extent.push_back(p);
        } else {
            rows.back().push_back(p);
            extent.back().Unite(p);
        }
    }
    for (const PixelRect &p : pieces) {
        if (p.Height() * 2 >= typical) continue;
        const int middle = (p.top + p.bottom) / 2;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (middle >= extent[r].top && middle < extent[r].bottom) {
                rows[r].push_back(p);
                break;
            }
        }
    }
    return rows;
}

// Character boxes of the text of `binary`: its black pixels are closed into
// word and line groups, and the ink pieces inside each group are split into
// rows and joined into characters. Larger groups first, a bounded number of
// boxes in all and per row.
std::vector<PixelRect> FindCharacterBoxes(const CRawImage &binary) {
    std::vector<PixelRect> boxes;
    CRawImage closed;
    if (!Close(binary, closed, kMorphologyBoth, 5)) return boxes;

    ComponentLimits groupLimits;
    groupLimits.maxLabels = 50000;
    std::vector<LabelledComponent> groups;
    for (const LabelledComponent &g : FindComponents(closed, groupLimits)) {
        const int w = g.box.Width(), h = g.box.Height();
        // Text groups: not specks, not frames around the card or columns.
        if (h < kMinCharHeight || w * 2 < h || w > binary.width * 9 / 10) continue;
        groups.push_back(g);
    }
    std::sort(groups.begin(), groups.end(),
              [](const LabelledComponent &a, const LabelledComponent &b) {
                  return a.pixelCount > b.pixelCount;
              });
    if (groups.size() > 4 * kMaxBoxes) groups.resize(4 * kMaxBoxes);

    // Pieces the classifier could not read whole are no characters.
    ComponentLimits pieceLimits;
    pieceLimits.maxSide = kMaxCharSide;
    pieceLimits.maxLabels = 200000;
    std::vector<std::vector<PixelRect>> piecesOfGroup(groups.size());
    for (const LabelledComponent &piece : FindComponents(binary, pieceLimits)) {
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].box.Contains(piece.box)) {
                piecesOfGroup[g].push_back(piece.box);
                break;
            }
        }
    }
    for (size_t g = 0; g < groups.size() && boxes.size() < kMaxBoxes; ++g) {
        for (std::vector<PixelRect> &row : SplitIntoRows(std::move(piecesOfGroup[g]))) {
            size_t taken = 0;
            for (const PixelRect &c : CharacterBoxes(std::move(row))) {
                if (!Readable(c)) continue;
                boxes.push_back(c);
                if (++taken >= kMaxBoxesPerRow || boxes.size() >= kMaxBoxes) break;
            }
            if (boxes.size() >= kMaxBoxes) break;
        }
    }
    return boxes;
}

// Camera chains ask before they deskew; tilted lines would close into blocks
// and their characters would be cut badly, so the test straightens its copy.
void Straighten(CRawImage &gray) {
    CRawImage binary;
    if (!GrayToBinary(gray, binary, kBinaryBlockContrast) || binary.bitsPerPixel != 1) return;
    const double skew = EstimateSkew(binary);
    const double a = std::fabs(skew);
    // A rotation that fails (no memory) leaves the copy as it stands.
    RotationOptions sameSize;
    sameSize.keepSize = true;
    if (std::isfinite(a) && a >= 0.01 && a <= 0.3)
        static_cast<void>(RotateByAngleInPlace(gray, skew, sameSize));
}

bool UpsideDownTest(CRecognizerFacade &recognizers, const CRawImage &image, OrientationVote vote,
                    bool &ran) {
    ran = false;
    CRawImage gray, turned, binary;
    if (!WorkingGray(image, gray)) return false;
    Straighten(gray);
    if (gray.IsEmpty() || gray.bitsPerPixel != 8 || !QuarterTurn(gray, turned, 2)) return false;
    if (!GrayToBinary(turned, binary, kBinaryBlockContrast) || binary.IsEmpty() || binary.bitsPerPixel != 1)
        return false;
    if (!PrepareRecognizer(recognizers)) return false;

    // The boxes are found on the turned card and read at their place there
    // and at the point-mirrored place of the card as it stands.
    std::vector<PixelRect> boxes;
    for (const PixelRect &b : FindCharacterBoxes(binary))
        boxes.push_back(b.HalfTurned(gray.width, gray.height));
    bool upsideDown = false;
    if (IsUpsideDown(recognizers, gray, turned, boxes, upsideDown, vote) != kRecogSucceeded)
        return false;
    ran = true;
    return upsideDown;
}

}  // namespace

bool TextRunsVertically(const CRawImage &image) {
    if (image.IsEmpty()) return false;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24)
        return false;
    try {
        CKXRotateImage probe(1);
        return probe.LiesOnItsSide(image);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CardIsUpsideDown(CRecognizerFacade &recognizers, const CRawImage &image, OrientationVote vote,
                      bool *ran) {
    bool didRun = false;
    bool result = false;
    try {
        result = UpsideDownTest(recognizers, image, vote, didRun);
    } catch (const std::bad_alloc &) {
        didRun = false;
        result = false;
    }
    if (ran) *ran = didRun;
    return result;
}

int DetectOrientation(CRecognizerFacade &recognizers, const CRawImage &image, int hint, int &code) {
    code = 0;
    if (hint == kOrientationNoTest) return 0;
    if (hint < kOrientationNoTest || hint > kOrientationUnknown) return 1;
    if (image.IsEmpty()) return 1;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24) return 1;
    if (!PrepareRecognizer(recognizers)) return 1;

    try {
        // A negative or failed direction test leaves the text horizontal.
        const bool sideways = hint == kOrientationOnItsSide ||
                              (hint == kOrientationUnknown && TextRunsVertically(image));
        CRawImage quarterTurned;
        const CRawImage *test = &image;
        if (sideways) {
            if (!QuarterTurn(image, quarterTurned, 1) || quarterTurned.IsEmpty())
                return 1;
            test = &quarterTurned;
        }
        bool ran = false;
        const bool upsideDown =
            CardIsUpsideDown(recognizers, *test, OrientationVote::kWeighted, &ran);
        if (!ran) return 1;
        code = sideways ? (upsideDown ? 3 : 1) : (upsideDown ? 2 : 0);
        return 0;
    } catch (const std::bad_alloc &) {
        code = 0;
        return 1;
    }
}

CardOrientationJudge::CardOrientationJudge(CRecognizerFacade &recognizers)
    : recognizers_(recognizers) {}

bool CardOrientationJudge::DetectOrientation(const CRawImage &image, int hint, int &code) const {
    return ::DetectOrientation(recognizers_, image, hint, code) == 0;
}

// The rotate step asks without any hint from the card search, on cards of
// every kind; only a clear majority turns the card.
bool CardOrientationJudge::IsUpsideDown(const CRawImage &image) const {
    return CardIsUpsideDown(recognizers_, image, OrientationVote::kStrict, nullptr);
}
