// Rotation processors: quarter turns, small-angle rotation by a slope and
// rotation by an arbitrary angle about the centre.
#pragma once

#include "image/ImageProcessor.h"

// Mode 1: 90 degrees clockwise, 2: 180, 3: 90 counter-clockwise; any other
// mode rotates by atan(slope).
class CRotator : public CImageProcessor {
public:
    CRotator(CRawImage &source, int mode, double slope)
        : CImageProcessor(source), mode_(mode), slope_(slope) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    [[nodiscard]] bool RotateBinaryBySlope(CRawImage &dst);
    [[nodiscard]] bool ShearBySlope(CRawImage &dst);
    int mode_;
    double slope_;
};

// Quarter turn (mode 1, 2 or 3) of any supported depth into dst.
[[nodiscard]] bool QuarterTurn(const CRawImage &src, CRawImage &dst, int mode);

class CRotateProcessor : public CImageProcessor {
public:
    CRotateProcessor(CRawImage &source, int mode, double angle, bool interpolate, bool keepSize,
                     bool whiteFill)
        : CImageProcessor(source), mode_(mode), angle_(angle), interpolate_(interpolate),
          keepSize_(keepSize), whiteFill_(whiteFill) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    int mode_;
    double angle_;
    bool interpolate_, keepSize_, whiteFill_;
};
