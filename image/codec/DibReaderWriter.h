// The file codec family every image owns: CDibRWOri only dispatches, the
// workers decode and encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/platform/KxText.h"

class CRawImage;

class CDibReaderWriter {
public:
    virtual ~CDibReaderWriter() = default;
    virtual int Probe(CRawImage &image, const KXChar *path, int option) = 0;
    virtual int ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) = 0;
    // 1 success, 0 failure.
    virtual int Read(CRawImage &image, const KXChar *path, int format) = 0;
    // 1 written (also when an encoder fails), 0 empty image, -1 unsupported depth.
    virtual int Write(const CRawImage &image, const KXChar *path, int option) = 0;
    virtual int GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel,
                        int *xDpi, int *yDpi) = 0;
    virtual int ReadResized(CRawImage &image, const KXChar *path, int width, int height) {
        return 0;
    }
    virtual int GetFrameCount(const KXChar *path) { return 0; }
};

// The codec every new image gets.
std::unique_ptr<CDibReaderWriter> MakeDefaultCodec();
