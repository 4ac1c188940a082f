// Run-length morphology on 1-bit images with a line element, in place.
#pragma once

#include "image/ImageProcessor.h"

class CMorphoProcessor : public CImageProcessor {
public:
    CMorphoProcessor(CRawImage &source, int size) : CImageProcessor(source), size_(size) {}

    // Direction 1 vertical, 2 horizontal, 3 vertical then horizontal; any
    // other direction does nothing. 1 on success, 0 for empty or non-1-bit.
    int Dilate(int direction);
    int Erode(int direction);
    int Open(int direction);
    int Close(int direction);

    // Results land in the source; ProcessTo copies them out after a dilation.
    int ProcessTo(CRawImage &dst) override;
    int ProcessInPlace() override { return Dilate(3); }

private:
    bool Usable() const;
    void DilateHorizontal();
    void ErodeHorizontal();
    void DilateVertical();
    void ErodeVertical();
    int size_;
};
