// The codec every image owns, for any format the library reads or writes. It
// keeps no state: each call builds the worker codec on the stack and forwards.
// JPEG 2000 (codestreams and .jp2 files) is handled here; everything else goes
// to CCommonFormatsCodec.
#pragma once

#include "image/codec/ImageCodec.h"

class CAnyFormatCodec : public CImageCodec {
public:
    int Probe(CRawImage &image, const KXChar *path, int option) override;
    // Every supported format, told apart by content. On failure the image is
    // left empty.
    int ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) override;
    int Read(CRawImage &image, const KXChar *path, int format) override;
    // 0 for an empty image, -1 for a depth other than 1, 4, 8, 24. A path
    // ending in j2k gets a JPEG 2000 codestream (1 when it was written);
    // every other path goes to CCommonFormatsCodec::Write (always 1).
    int Write(const CRawImage &image, const KXChar *path, int option) override;
    int GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel, int *xDpi,
                int *yDpi) override;
    int ReadResized(CRawImage &image, const KXChar *path, int width, int height) override;
    int GetFrameCount(const KXChar *path) override;
};
