// The codec of the three oldest formats, each read directly: BMP with our own
// parser, JPEG through libjpeg and PNG through libpng.
#pragma once

#include "image/codec/ImageCodec.h"

class CJpegBmpPngCodec : public CImageCodec {
public:
    // Read formats when the content is not recognised.
    enum Format { kFormatJpeg = 0, kFormatBmp = 1, kFormatPng = 2 };
    // Write options.
    enum WriteOption { kWriteJpeg = 0, kWritePng = 2 };
    static constexpr int kJpegQuality = 80;

    int Probe(CRawImage &image, const KXChar *path, int option) override;
    // JPEG, BMP and PNG, told apart by content.
    int ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) override;
    int Read(CRawImage &image, const KXChar *path, int format) override;
    // kWriteJpeg: baseline JPEG at kJpegQuality; kWritePng: PNG. 1 when written.
    int Write(const CRawImage &image, const KXChar *path, int option) override;
    int GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel, int *xDpi,
                int *yDpi) override;
};
