// Pixel-copy processors: crop, invert, fill, 1-bit to gray, shrink, enlarge.
#pragma once

#include "image/ImageProcessor.h"

// Columns left..right-1, rows top..bottom-1, clamped to the image.
class CCropper : public CImageProcessor {
public:
    CCropper(CRawImage &source, int left, int top, int right, int bottom)
        : CImageProcessor(source), left_(left), top_(top), right_(right), bottom_(bottom) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    int left_, top_, right_, bottom_;
};

// Inverts the rectangle in the source itself; ProcessTo then copies the whole
// source to dst. All four bounds 0 mean the whole image.
class CReverser : public CImageProcessor {
public:
    CReverser(CRawImage &source, int left, int top, int right, int bottom)
        : CImageProcessor(source), left_(left), top_(top), right_(right), bottom_(bottom) {}
    bool ProcessTo(CRawImage &dst) override;
    bool ProcessInPlace() override;

private:
    int left_, top_, right_, bottom_;
};

// inside != 0: paints the inclusive rectangle with the complement of `ink`
// in the source (then copies to dst). inside == 0: keeps only the rectangle,
// everything else becomes white.
class CEraseRect : public CImageProcessor {
public:
    CEraseRect(CRawImage &source, int left, int top, int right, int bottom, int ink, int inside)
        : CImageProcessor(source), left_(left), top_(top), right_(right), bottom_(bottom),
          ink_(ink), inside_(inside) {}
    bool ProcessTo(CRawImage &dst) override;
    bool ProcessInPlace() override;

private:
    void Paint();
    [[nodiscard]] bool KeepOnly(CRawImage &dst);
    int left_, top_, right_, bottom_, ink_, inside_;
};

// 1 bit to 8 bits: black 0, white 255.
class CBinToGray : public CImageProcessor {
public:
    using CImageProcessor::CImageProcessor;
    bool ProcessTo(CRawImage &dst) override;
};

// Box-average reduction by an integer factor (1-bit sources give gray).
class CShrinker : public CImageProcessor {
public:
    CShrinker(CRawImage &source, int factor) : CImageProcessor(source), factor_(factor) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    int factor_;
};

// Bilinear enlargement by an integer factor, 8 and 24 bits.
class CEnlarger : public CImageProcessor {
public:
    CEnlarger(CRawImage &source, int factor) : CImageProcessor(source), factor_(factor) {}
    bool ProcessTo(CRawImage &dst) override;

private:
    int factor_;
};
