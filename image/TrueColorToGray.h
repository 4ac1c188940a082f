// 24-bit colour to 8-bit gray by one of 17 channel formulas.
#pragma once

#include "image/ImageProcessor.h"

class CTrueColorToGray : public CImageProcessor {
public:
    explicit CTrueColorToGray(CRawImage &source, int method = -1)
        : CImageProcessor(source), method_(method) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    int method_;
};
