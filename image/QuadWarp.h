// Maps a quadrilateral of the source onto an upright rectangle.
#pragma once

#include "image/ImageProcessor.h"

class CPerspectiveTransform : public CImageProcessor {
public:
    // Corners: (x0, y0) top-left, (x1, y1) top-right, (x2, y2) bottom-left,
    // (x3, y3) bottom-right.
    CPerspectiveTransform(CRawImage &source, const float corners[8], int targetWidth,
                          int targetHeight);
    bool ProcessTo(CRawImage &dst) override;

    // Row-vector matrix: [x y 1] * m gives the homogeneous source position.
    const float (&Matrix() const)[3][3] { return matrix_; }
    bool Valid() const { return valid_; }

private:
    float corners_[8];
    int targetWidth_, targetHeight_;
    float matrix_[3][3] = {};
    bool valid_ = false;
};
