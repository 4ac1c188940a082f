// Run-length morphology on 1-bit images with a line element, in place.
#pragma once

#include "image/ImageProcessor.h"

class CMorphoProcessor : public CImageProcessor {
public:
    CMorphoProcessor(CRawImage &source, int size) : CImageProcessor(source), size_(size) {}

    // Direction 1 vertical, 2 horizontal, 3 vertical then horizontal; any
    // other direction does nothing. 1 on success, 0 for empty or non-1-bit.
    [[nodiscard]] bool Dilate(int direction);
    [[nodiscard]] bool Erode(int direction);
    [[nodiscard]] bool Open(int direction);
    [[nodiscard]] bool Close(int direction);

    // Results land in the source; ProcessTo copies them out after a dilation.
    bool ProcessTo(CRawImage &dst) override;
    bool ProcessInPlace() override { return Dilate(3); }

private:
    bool Usable() const;
    void DilateHorizontal();
    void ErodeHorizontal();
    void DilateVertical();
    void ErodeVertical();
    int size_;
};
