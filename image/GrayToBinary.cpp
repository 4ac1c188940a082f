#include "image/GrayToBinary.h"

#include "image/BlockContrastBinary.h"
#include "image/DegradedDocumentBinary.h"
#include "image/GlobalThreshold.h"
#include "image/LocalThreshold.h"
#include "image/PixelOps.h"

int CGrayToBinary::BinarizeRows(uint8_t *const *gray, int width, int height, int method,
                                uint8_t *const *out) {
    switch (method) {
        case 0: CModeThreshold().Run(gray, width, height, out); return 1;
        case 1: return CConThld().Run(gray, width, height, out);
        case 2: return CImgPro(4, 20.0).Run(gray, width, height, out);
        case 3: CNiblackBinary().Run(gray, width, height, out); return 1;
        case 4: return 1;
        case 5: return CFuzz().Run(gray, width, height, out);
        case 6: CBlockContrastBinary().Run(gray, width, height, out); return 1;
        case 7: COtsu().Run(gray, width, height, out); return 1;
        case 8: return CDegradedDocumentBinary().Run(gray, width, height, out);
        case 9: CNiblackBinaryLab().Run(gray, width, height, out); return 1;
        case 10: CNiblackBinaryLayout().Run(gray, width, height, out); return 1;
        default: return 0;
    }
}

int CGrayToBinary::ProcessTo(CRawImage &dst) {
    const CRawImage &src = source_;
    if (src.IsEmpty() || src.bitsPerPixel != 8) return 0;
    // Methods 3 and 7 flatten the background in place: give them a copy.
    CRawImage work;
    const CRawImage *gray = &src;
    if (method_ == 3 || method_ == 7) {
        if (!work.CopyFrom(src)) return 0;
        gray = &work;
    }
    if (!CreateLike(dst, src, src.width, src.height, 1)) return 0;
    return BinarizeRows(gray->rows, src.width, src.height, method_, dst.rows);
}

int CGrayToBinaryBlock::ProcessTo(CRawImage &dst) {
    CRawImage &src = source_;
    if (src.IsEmpty() || src.bitsPerPixel != 8) return 0;
    if (!CreateLike(dst, src, src.width, src.height, 1)) return 0;
    if (strips_ <= 0) return 0;
    // More strips than columns: every strip but the last is empty, and the
    // last one spans the image.
    const int strips = strips_ > src.width ? 1 : strips_;
    const int stripWidth = src.width / strips;
    int result = 1;
    for (int i = 0; i < strips; ++i) {
        const int left = i * stripWidth;
        const int right = i == strips - 1 ? src.width : left + stripWidth;
        CRawImage strip, binary;
        if (!src.Crop(&strip, left, 0, right, src.height)) return 0;
        if (!CGrayToBinary(strip, method_).ProcessTo(binary)) result = 0;
        if (binary.IsEmpty()) continue;
        for (int y = 0; y < src.height; ++y) OrBits(binary.rows[y], 0, dst.rows[y], left, right - left);
    }
    return result;
}
