// Steps that move the card: deskew, crop to the card found in a frame,
// quarter and half turns, and the camera-frame chain that combines them.
#include <algorithm>
#include <cmath>

#include "image/BasicOperations.h"
#include "image/ComponentLabeller.h"
#include "image/GrayToBinary.h"
#include "image/Morphology.h"
#include "image/QuadWarp.h"
#include "image/Rotation.h"
#include "image/SkewEstimation.h"
#include "image/TrueColorToGray.h"
#include "image/steps/CardRegion.h"
#include "image/steps/ProcessStep.h"

namespace {

bool SkewInRange(double skew, double minSkew, double maxSkew) {
    const double a = std::fabs(skew);
    return std::isfinite(a) && a >= minSkew && a <= maxSkew;
}

// How a deskew turns the card: bilinear, and as the step's settings say.
RotationOptions Straightening(bool keepSize, int whiteFill) {
    RotationOptions how;
    how.bilinear = true;
    how.keepSize = keepSize;
    how.whiteFill = whiteFill != 0;
    return how;
}

// Crops to the first rectangle found, clamped inside the image.
void CropToRegion(CRawImage &image, const CardRegionResult &found) {
    if (found.rects.empty()) return;
    const PixelRect &r = found.rects.front();
    const int left = std::max(r.left, 0), top = std::max(r.top, 0);
    const int right = std::min(r.right, image.width - 1);
    const int bottom = std::min(r.bottom, image.height - 1);
    if (right <= left || bottom <= top) return;
    // A crop that fails (no memory) leaves the whole image.
    static_cast<void>(CropInPlace(image, PixelRect{left, top, right, bottom}));
}

double Distance(const float *corners, int a, int b) {
    return std::hypot(corners[2 * b] - corners[2 * a], corners[2 * b + 1] - corners[2 * a + 1]);
}

// Maps the card's four corners onto an upright rectangle of the card's own
// proportions: a card turned or tilted in perspective then reads as if
// scanned. The rectangle is sized the way the chain's resize step would size
// it, so the card is resampled once. False (image untouched) without corners
// or when the warp cannot run.
bool WarpToCorners(CRawImage &image, const CardRegionResult &found, int targetWidth,
                   int targetHeight) {
    if (!found.hasCorners || (image.bitsPerPixel != 8 && image.bitsPerPixel != 24)) return false;
    const float *c = found.corners;  // TL, TR, BL, BR
    const double width = (Distance(c, 0, 1) + Distance(c, 2, 3)) / 2;
    const double height = (Distance(c, 0, 2) + Distance(c, 1, 3)) / 2;
    if (!(width >= 16 && height >= 16)) return false;
    double scale = std::max(targetWidth / width, targetHeight / height);
    if (scale >= 0.8 && scale <= 1.4) scale = 1.0;
    scale = std::min(scale, 10.0);
    const int w = static_cast<int>(width * scale + 0.5), h = static_cast<int>(height * scale + 0.5);
    if (static_cast<long long>(w) * h > kMaxEnlargedPixels) return false;
    return WarpPerspectiveInPlace(image, c, w, h);
}

}  // namespace

int CKXTiltCorrection::Process(CRawImage &image) {
    if (image.IsEmpty()) return 0;
    const int w = image.width, h = image.height;
    CRawImage work;
    if (!Crop(image, work, PixelRect{w / 40, h / 20, w * 39 / 40, h * 49 / 50})) return 0;
    if (work.bitsPerPixel == 24 && !ColorToGrayInPlace(work, kGrayDropRedStamps)) return 0;
    if (work.bitsPerPixel == 8 && !GrayToBinaryInPlace(work, kBinaryBlockContrast)) return 0;
    if (work.bitsPerPixel != 1) return 0;
    const double skew = EstimateSkew(work);
    // A rotation that fails (no memory) leaves the card as it is.
    if (SkewInRange(skew, minSkew, maxSkew))
        static_cast<void>(RotateByAngleInPlace(image, skew, Straightening(keepSize, whiteFill)));
    return 0;
}

int CKXAutoCropImage::Process(CRawImage &image) {
    if (image.IsEmpty()) return kCardRegionBadInput;
    CardRegionResult found;
    const int code = FindCardRegion(image, found);
    CropToRegion(image, found);
    return code;
}

namespace {

// Text components of a reduced binary copy; more of them upright than after
// a quarter turn means the text runs the way the copy is turned.
int CountTextComponents(const CRawImage &binary) {
    int count = 0;
    for (const LabelledComponent &box : FindComponents(binary)) {
        const int w = box.box.Width(), h = box.box.Height();
        // Letters closed into words: far longer than high. Single letters,
        // even turned ones, stay below four to one.
        if (h >= 4 && h <= 60 && w >= 20 && w >= h * 4) ++count;
    }
    return count;
}

// Gray copy reduced to a height of about 300 pixels.
bool ReducedGray(const CRawImage &image, CRawImage &gray) {
    if (!gray.CopyFrom(image)) return false;
    const int factor = std::max(1, (gray.height + 150) / 300);
    // Without memory to reduce it the full-size copy serves, only slower.
    if (factor > 1) static_cast<void>(ShrinkInPlace(gray, factor));
    if (gray.bitsPerPixel == 24 && !ColorToGrayInPlace(gray, kGrayDropRedStamps)) return false;
    if (gray.bitsPerPixel == 1 && !BinaryToGrayInPlace(gray)) return false;
    return gray.bitsPerPixel == 8;
}

int CountAfterBinarising(const CRawImage &gray) {
    CRawImage binary;
    if (!GrayToBinary(gray, binary, kBinaryDegradedDocument) || binary.bitsPerPixel != 1) return 0;
    // Join the letters of a word so that words, not letters, are counted.
    if (!CloseInPlace(binary, kMorphologyHorizontal, 5)) return 0;
    return CountTextComponents(binary);
}

}  // namespace

bool CKXRotateImage::LiesOnItsSide(const CRawImage &image) {
    quarterTurnEvidence.clear();
    CRawImage gray, turned;
    if (!ReducedGray(image, gray) || !QuarterTurn(gray, turned, 1)) return false;
    const int asIs = CountAfterBinarising(gray);
    const int afterTurn = CountAfterBinarising(turned);
    quarterTurnEvidence = {asIs, afterTurn};
    return afterTurn > asIs;
}

int CKXRotateImage::ProcessWithJudge(CRawImage &image, const OrientationJudge *judge) {
    if (image.IsEmpty()) return -1;
    int code = 0;
    if (mode != 2 && LiesOnItsSide(image) && QuarterTurnInPlace(image, 1)) code = 1;
    if (mode == 1) return code;
    if (judge != nullptr && judge->IsUpsideDown(image) && QuarterTurnInPlace(image, 2))
        code += 2;
    return code;
}

int CKXAutoProcess::ProcessWithJudge(CRawImage &image, const OrientationJudge *judge) {
    if (image.IsEmpty()) return 0;
    CardRegionResult found;
    FindCardRegion(image, found);
    int layoutFlag = found.layoutFlag;
    double skew = found.skew;
    if (WarpToCorners(image, found, kWorkWidth, kWorkHeight)) {
        skew = 0.0;  // the warp has straightened the card
    } else {
        CropToRegion(image, found);
        if (found.rects.empty()) {
            layoutFlag = 0;
            skew = 0.0;
        }
    }

    CKXReSizeImage(kWorkWidth, kWorkHeight).Process(image);

    int hint = orientationHint;
    if (layoutFlag == 0) {
        if (hint == 3) hint = 2;
        else if (hint == 1) hint = 0;
    } else if (layoutFlag == 1) {
        if (hint == 3) hint = 1;
        else if (hint == 2) hint = 0;
    }
    int quarterTurns = 0;
    if (hint != 0 && judge != nullptr && judge->DetectOrientation(image, hint, quarterTurns) &&
        quarterTurns >= 1 && quarterTurns <= 3)
        static_cast<void>(QuarterTurnInPlace(image, quarterTurns));  // fails only without memory

    if (SkewInRange(skew, minSkew, maxSkew))
        static_cast<void>(RotateByAngleInPlace(image, skew, Straightening(keepSize, whiteFill)));
    return 0;
}
