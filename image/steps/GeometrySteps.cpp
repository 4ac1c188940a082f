// Steps that move the card: deskew, crop to the card found in a frame,
// quarter and half turns, and the camera-frame chain that combines them.
#include <algorithm>
#include <cmath>

#include "image/ComponentLabeller.h"
#include "image/steps/CardRegion.h"
#include "image/steps/ProcessStep.h"

namespace {

bool SkewInRange(double skew, double minSkew, double maxSkew) {
    const double a = std::fabs(skew);
    return std::isfinite(a) && a >= minSkew && a <= maxSkew;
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
    static_cast<void>(image.Crop(nullptr, left, top, right, bottom));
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
    return image.WarpPerspective(nullptr, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], w, h);
}

}  // namespace

int CKXTiltCorrection::Process(CRawImage &image) {
    if (image.IsEmpty()) return 0;
    const int w = image.width, h = image.height;
    CRawImage work;
    if (!image.Crop(&work, w / 40, h / 20, w * 39 / 40, h * 49 / 50)) return 0;
    if (work.bitsPerPixel == 24 && !work.ColorToGray(nullptr, kGrayDropRedStamps)) return 0;
    if (work.bitsPerPixel == 8 && !work.GrayToBinary(nullptr, kBinaryBlockContrast)) return 0;
    if (work.bitsPerPixel != 1) return 0;
    const double skew = work.EstimateSkew();
    // A rotation that fails (no memory) leaves the card as it is.
    if (SkewInRange(skew, minSkew, maxSkew))
        static_cast<void>(image.RotateEx(nullptr, 0, skew, true, keepSize, whiteFill != 0));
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
    if (factor > 1) static_cast<void>(gray.Shrink(nullptr, factor));
    if (gray.bitsPerPixel == 24 && !gray.ColorToGray(nullptr, kGrayDropRedStamps)) return false;
    if (gray.bitsPerPixel == 1 && !gray.BinaryToGray(nullptr)) return false;
    return gray.bitsPerPixel == 8;
}

int CountAfterBinarising(CRawImage &gray) {
    CRawImage binary;
    if (!gray.GrayToBinary(&binary, kBinaryDegradedDocument) || binary.bitsPerPixel != 1) return 0;
    // Join the letters of a word so that words, not letters, are counted.
    if (!binary.Close(2, 5)) return 0;
    return CountTextComponents(binary);
}

}  // namespace

bool CKXRotateImage::LiesOnItsSide(const CRawImage &image) {
    quarterTurnEvidence.clear();
    CRawImage gray, turned;
    if (!ReducedGray(image, gray) || !gray.Rotate(&turned, 1, 0.0)) return false;
    const int asIs = CountAfterBinarising(gray);
    const int afterTurn = CountAfterBinarising(turned);
    quarterTurnEvidence = {asIs, afterTurn};
    return afterTurn > asIs;
}

int CKXRotateImage::ProcessWithJudge(CRawImage &image, const OrientationJudge *judge) {
    if (image.IsEmpty()) return -1;
    int code = 0;
    if (mode != 2 && LiesOnItsSide(image) && image.Rotate(nullptr, 1, 0.0)) code = 1;
    if (mode == 1) return code;
    if (judge != nullptr && judge->IsUpsideDown(image) && image.Rotate(nullptr, 2, 0.0))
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
        static_cast<void>(image.Rotate(nullptr, quarterTurns, 0.0));  // fails only without memory

    if (SkewInRange(skew, minSkew, maxSkew))
        static_cast<void>(image.RotateEx(nullptr, 0, skew, true, keepSize, whiteFill != 0));
    return 0;
}
