// Histogram stretch of gray or colour images (mode 0; the other modes are
// unused and refuse to run).
#pragma once

#include "image/ImageProcessor.h"

class CColorAdjuster : public CImageProcessor {
public:
    explicit CColorAdjuster(CRawImage &source, int mode = 0) : CImageProcessor(source), mode_(mode) {}
    bool ProcessTo(CRawImage &dst) override;
    bool ProcessInPlace() override;

private:
    // Fills the 256-entry stretch table; false when the image has no spread.
    bool BuildTable(uint8_t table[256]) const;
    void ApplyTable(const uint8_t table[256], const CRawImage &from, CRawImage &to) const;
    int mode_;
};
