// 3 x 3 median, per channel; the one-pixel frame of the result stays 0.
#pragma once

#include "image/ImageProcessor.h"

class CMedianFilter : public CImageProcessor {
public:
    using CImageProcessor::CImageProcessor;
    bool ProcessTo(CRawImage &dst) override;
};
