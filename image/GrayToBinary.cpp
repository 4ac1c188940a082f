#include "image/GrayToBinary.h"

#include "image/BlockContrastBinary.h"
#include "image/DegradedDocumentBinary.h"
#include "image/GlobalThreshold.h"
#include "image/LocalThreshold.h"
#include "image/PixelOps.h"

bool CGrayToBinary::BinarizeRows(uint8_t *const *gray, int width, int height, int method,
                                 uint8_t *const *out) {
    // Methods 1, 2, 5 and 8 say whether they found a threshold; the others
    // always give an answer (white where they cannot work).
    switch (method) {
        case 0: CModeThreshold().Run(gray, width, height, out); return true;
        case 1: return CConThld().Run(gray, width, height, out);
        case 2: return CImgPro(4, 20.0).Run(gray, width, height, out);
        case 3: CNiblackBinary().Run(gray, width, height, out); return true;
        case 4: return true;
        case 5: return CFuzz().Run(gray, width, height, out);
        case 6: CBlockContrastBinary().Run(gray, width, height, out); return true;
        case 7: COtsu().Run(gray, width, height, out); return true;
        case 8: return CDegradedDocumentBinary().Run(gray, width, height, out);
        case 9: CNiblackBinaryLab().Run(gray, width, height, out); return true;
        case 10: CNiblackBinaryLayout().Run(gray, width, height, out); return true;
        default: return false;
    }
}

bool CGrayToBinary::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    if (src.IsEmpty() || src.bitsPerPixel != 8) return false;
    // Methods 3 and 7 flatten the background in place: give them a copy.
    CRawImage work;
    const CRawImage *gray = &src;
    if (method_ == 3 || method_ == 7) {
        if (!work.CopyFrom(src)) return false;
        gray = &work;
    }
    if (!CreateLike(dst, src, src.width, src.height, 1)) return false;
    return BinarizeRows(gray->rows, src.width, src.height, method_, dst.rows);
}

bool CGrayToBinaryBlock::ProcessTo(CRawImage &dst) {
    CRawImage &src = source_;
    if (src.IsEmpty() || src.bitsPerPixel != 8) return false;
    if (!CreateLike(dst, src, src.width, src.height, 1)) return false;
    if (strips_ <= 0) return false;
    // More strips than columns: every strip but the last is empty, and the
    // last one spans the image.
    const int strips = strips_ > src.width ? 1 : strips_;
    const int stripWidth = src.width / strips;
    bool result = true;
    for (int i = 0; i < strips; ++i) {
        const int left = i * stripWidth;
        const int right = i == strips - 1 ? src.width : left + stripWidth;
        CRawImage strip, binary;
        if (!src.Crop(&strip, left, 0, right, src.height)) return false;
        if (!CGrayToBinary(strip, method_).ProcessTo(binary)) result = false;
        if (binary.IsEmpty()) continue;
        for (int y = 0; y < src.height; ++y) OrBits(binary.rows[y], 0, dst.rows[y], left, right - left);
    }
    return result;
}
