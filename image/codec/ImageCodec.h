// The file codec family every image owns: CAnyFormatCodec only dispatches, the
// workers decode and encode.
//
// Reading picks the decoder by the file's content (magic bytes), so a missing
// or wrong extension still reads. Writing picks the encoder by the extension.
// Pixel conventions across files: 1-bit images are stored the files' way
// (0 = black) and inverted on the way in and out; 8-bit images are gray;
// 24-bit pixels are blue, green, red.
//
// Limits: a file may declare at most kMaxImagePixels pixels (100 megapixels)
// and may be at most kMaxImageFileBytes long; anything larger fails to read
// before the pixels are allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/KxText.h"

class CRawImage;

constexpr int64_t kMaxImagePixels = 100000000;
constexpr size_t kMaxImageFileBytes = 256u * 1024u * 1024u;

class CImageCodec {
public:
    virtual ~CImageCodec() = default;
    // 1 when the file can be opened as an image.
    virtual int Probe(CRawImage &image, const KXChar *path, int option) = 0;
    // Decodes a whole file held in memory; 1 success, 0 failure.
    virtual int ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) = 0;
    // 1 success, 0 failure.
    virtual int Read(CRawImage &image, const KXChar *path, int format) = 0;
    // 1 written (also when an encoder fails), 0 empty image, -1 unsupported depth.
    virtual int Write(const CRawImage &image, const KXChar *path, int option) = 0;
    // Size, output depth and resolution without decoding the pixels; 1 success.
    virtual int GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel,
                        int *xDpi, int *yDpi) = 0;
    virtual int ReadResized(CRawImage &image, const KXChar *path, int width, int height) {
        return 0;
    }
    virtual int GetFrameCount(const KXChar *path) { return 0; }
};

// The codec every new image gets.
std::unique_ptr<CImageCodec> MakeDefaultCodec();

// Write options: bits 24-31 select, bits 0-7 carry the value.
constexpr int kWriteSelectJpegQuality = 2;  // value = JPEG quality
constexpr int kWriteSelectTiffCompression = 1;
constexpr int kTiffCompressionGroup4 = 3;   // 1-bit images
constexpr int kTiffCompressionGroup3 = 9;   // 1-bit images
constexpr int kTiffCompressionLzw = 2;      // 8- and 24-bit images
inline int MakeWriteOption(int selector, int value) {
    return static_cast<int>((static_cast<uint32_t>(selector & 0xFF) << 24) |
                            static_cast<uint32_t>(value & 0xFF));
}
