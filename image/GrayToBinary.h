// Gray-to-binary processors: the whole image by one method, or vertical
// strips binarised separately.
#pragma once

#include "image/ImageProcessor.h"

// Methods: 0 histogram mode, 1 CConThld, 2 CImgPro, 3 CNiblackBinary, 4 none
// (white), 5 CFuzz, 6 block contrast, 7 COtsu, 8 degraded-document,
// 9 CNiblackBinaryLab, 10 CNiblackBinaryLayout.
class CGrayToBinary : public CImageProcessor {
public:
    CGrayToBinary(CRawImage &source, int method) : CImageProcessor(source), method_(method) {}
    bool ProcessTo(CRawImage &dst) override;

    // Runs a method on gray rows (which methods 3 and 7 modify) into white
    // 1-bit rows; returns the result GrayToBinary reports.
    [[nodiscard]] static bool BinarizeRows(uint8_t *const *gray, int width, int height, int method,
                                           uint8_t *const *out);

private:
    int method_;
};

class CGrayToBinaryBlock : public CImageProcessor {
public:
    CGrayToBinaryBlock(CRawImage &source, int strips, int method)
        : CImageProcessor(source), strips_(strips), method_(method) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    int strips_, method_;
};
