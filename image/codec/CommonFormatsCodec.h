// The codec of the common formats, everything but JPEG 2000: reads PNG, TIFF,
// GIF and WebP itself, JPEG and BMP through CJpegBmpPngCodec, and writes JPEG,
// PNG, BMP, TIFF and GIF, the encoder chosen by the path's extension.
#pragma once

#include "image/codec/ImageCodec.h"

class CCommonFormatsCodec : public CImageCodec {
public:
    // Quality of JPEG files written without a quality option.
    static constexpr int kDefaultJpegQuality = 75;

    int Probe(CRawImage &image, const KXChar *path, int option) override;
    int ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) override;
    int Read(CRawImage &image, const KXChar *path, int format) override;
    // Extensions jpg/jpeg, png, bmp, tif/tiff, gif. A JPEG quality option sends
    // 8- and 24-bit images to the JPEG encoder whatever the extension. Returns 1
    // also when no file could be made (unknown extension, encoder failure).
    int Write(const CRawImage &image, const KXChar *path, int option) override;
    int GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel, int *xDpi,
                int *yDpi) override;
    // Reads the file and resamples it (nearest pixel) to width x height.
    int ReadResized(CRawImage &image, const KXChar *path, int width, int height) override;
    // Pages of a TIFF, frames of a GIF, 1 for other images, 0 when unreadable.
    // Prints the frame dimension on standard output.
    int GetFrameCount(const KXChar *path) override;
};
