#include "image/GrayToBinary.h"

#include "image/BasicOperations.h"
#include "image/BlockContrastBinary.h"
#include "image/DegradedDocumentBinary.h"
#include "image/GlobalThreshold.h"
#include "image/LocalThreshold.h"
#include "image/PixelOps.h"

namespace {

// Runs a method on gray rows (which methods 3 and 7 modify) into white 1-bit
// rows; returns the result GrayToBinary reports.
bool BinarizeRows(uint8_t *const *gray, int width, int height, BinaryMethod method,
                  uint8_t *const *out) {
    // Four methods say whether they found a threshold; the others always
    // give an answer (white where they cannot work).
    switch (method) {
        case kBinaryHistogramMode:
            CHistogramModeThreshold().Run(gray, width, height, out);
            return true;
        case kBinaryHistogramValley:
            return CHistogramValleyThreshold().Run(gray, width, height, out);
        case kBinaryLocalMean: return CLocalMeanThreshold(4, 20.0).Run(gray, width, height, out);
        case kBinaryNiblack: CNiblackThreshold().Run(gray, width, height, out); return true;
        case kBinaryWhite: return true;
        case kBinaryFuzzy: return CFuzzyThreshold().Run(gray, width, height, out);
        case kBinaryBlockContrast:
            CBlockContrastBinary().Run(gray, width, height, out);
            return true;
        case kBinaryOtsu: COtsuThreshold().Run(gray, width, height, out); return true;
        case kBinaryDegradedDocument:
            return CDegradedDocumentBinary().Run(gray, width, height, out);
        case kBinaryTwoWindowsLine:
            CTwoWindowsLineThreshold().Run(gray, width, height, out);
            return true;
        case kBinaryTwoWindowsCard:
            CTwoWindowsCardThreshold().Run(gray, width, height, out);
            return true;
    }
    return false;  // a number no method has
}

bool Binarizable(const CRawImage &image) { return !image.IsEmpty() && image.bitsPerPixel == 8; }

}  // namespace

bool GrayToBinary(const CRawImage &src, CRawImage &dst, BinaryMethod method) {
    if (&src == &dst || !Binarizable(src)) return false;
    // Methods 3 and 7 flatten the background in place: give them a copy.
    CRawImage work;
    const CRawImage *gray = &src;
    if (method == kBinaryNiblack || method == kBinaryOtsu) {
        if (!work.CopyFrom(src)) return false;
        gray = &work;
    }
    if (!CreateLike(dst, src, src.width, src.height, 1)) return false;
    return BinarizeRows(gray->rows, src.width, src.height, method, dst.rows);
}

bool GrayToBinaryInPlace(CRawImage &image, BinaryMethod method) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return GrayToBinary(src, dst, method);
    });
}

bool GrayToBinaryStrips(const CRawImage &src, CRawImage &dst, int stripCount, BinaryMethod method) {
    if (&src == &dst || !Binarizable(src)) return false;
    if (!CreateLike(dst, src, src.width, src.height, 1)) return false;
    if (stripCount <= 0) return false;
    // More strips than columns: every strip but the last is empty, and the
    // last one spans the image.
    const int strips = stripCount > src.width ? 1 : stripCount;
    const int stripWidth = src.width / strips;
    bool result = true;
    for (int i = 0; i < strips; ++i) {
        const int left = i * stripWidth;
        const int right = i == strips - 1 ? src.width : left + stripWidth;
        CRawImage strip, binary;
        if (!Crop(src, strip, PixelRect{left, 0, right, src.height})) return false;
        if (!GrayToBinary(strip, binary, method)) result = false;
        if (binary.IsEmpty()) continue;
        for (int y = 0; y < src.height; ++y) OrBits(binary.rows[y], 0, dst.rows[y], left, right - left);
    }
    return result;
}

bool GrayToBinaryStripsInPlace(CRawImage &image, int strips, BinaryMethod method) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return GrayToBinaryStrips(src, dst, strips, method);
    });
}
