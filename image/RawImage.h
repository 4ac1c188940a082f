// The one in-memory raster type. CPixelBuffer holds the pixels and geometry;
// CRawImage adds their storage, copies, files and bit access.
//
// The image operations live beside it, one room each (BasicOperations.h,
// TrueColorToGray.h, GrayToBinary.h, Rotation.h, QuadWarp.h, Morphology.h,
// MedianFilter.h, AutoContrast.h, SkewEstimation.h), and all follow one form:
//
//     [[nodiscard]] bool Operation(const CRawImage &src, CRawImage &dst, parameters...);
//
// The source is only read; the result is made in dst, which must be another
// image (dst == src is refused). True on success. False when the source is
// refused (empty, a depth the operation does not take, parameters it cannot
// use) or memory runs out; dst is then not to be used unless the operation
// says what it holds. Where callers change an image in place the room also
// offers OperationInPlace(CRawImage &image, parameters...): the result
// replaces the image, and a failure leaves it as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "image/PixelOps.h"
#include "image/PixelRect.h"
#include "platform/KxText.h"

class CImageCodec;

// Pixel layouts: 24 bits = blue, green, red; 8 bits = gray (0 black);
// 1 bit = MSB leftmost, set bit black. Rows top first.
class CPixelBuffer {
public:
    CPixelBuffer();
    virtual ~CPixelBuffer();

    KXChar sourcePath[256] = {0};   // file the image was last loaded from
    uint8_t **rows = nullptr;       // rows[y] = pixels + y * rowStride
    uint8_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t rowStride = 0;
    int32_t rowLayout = 1;          // 1 = rows padded to 4 bytes, 2 = packed
    int32_t dpiKnown = 0;
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    std::unique_ptr<CImageCodec> fileCodec;  // every image gets its own CAnyFormatCodec

    bool IsEmpty() const { return rows == nullptr || pixels == nullptr; }

    // Stride of padded rows for a depth (1, 8, 24); 0 for other depths.
    static int32_t PaddedStride(int32_t width, int32_t bitsPerPixel);

protected:
    CPixelBuffer(const CPixelBuffer &) = delete;
    CPixelBuffer &operator=(const CPixelBuffer &) = delete;
};

class CRawImage : public CPixelBuffer {
public:
    CRawImage();
    CRawImage(const CRawImage &other);          // deep copy with its own codec
    CRawImage &operator=(const CRawImage &src);  // Assign
    ~CRawImage() override;

    // Storage. Operations that can fail say so with false.
    [[nodiscard]] bool Create(int width, int height, int bitsPerPixel, int dpi);
    [[nodiscard]] bool CreatePacked(int width, int height, int bitsPerPixel);
    void Release();
    [[nodiscard]] bool CopyFrom(const CRawImage &src);
    [[nodiscard]] bool Assign(const CRawImage &src);
    // False when the file cannot be read; the image is then empty.
    [[nodiscard]] bool Load(const KXChar *path);
    // Writes in the format the extension names. A write that fails is not
    // reported: the card image a template saves is a by-product.
    void Save(const KXChar *path, int option);

    // Moves pixels and geometry out of `from` (left empty) into this image;
    // the path and codec of each image stay with it.
    void TakePixels(CRawImage &from);

    // Largest image Create accepts, so hostile sizes cannot exhaust memory
    // or overflow int offsets.
    static constexpr int64_t kMaxPixels = 400LL * 1000 * 1000;

    // Pixel access helpers (no bounds checks; callers stay inside).
    bool GetBit(int x, int y) const { return (rows[y][x >> 3] & BitMask(x)) != 0; }
    void SetBit(int x, int y, bool black) {
        if (black) rows[y][x >> 3] |= BitMask(x);
        else rows[y][x >> 3] &= static_cast<uint8_t>(~BitMask(x));
    }

    // Copies `area` of `src` (clipped to it) to (dstX, dstY), clipped to this
    // image; 1-bit sources only add black. Nothing when the depths differ or
    // nothing of it lies on both images; `src` may be this image.
    void PasteFrom(const CRawImage &src, const PixelRect &area, int dstX, int dstY);
};

// Creates dst with the given size and depth and the resolution of `like`;
// false as Create.
[[nodiscard]] bool CreateLike(CRawImage &dst, const CRawImage &like, int width, int height,
                              int bitsPerPixel);

// The in-place form of an image operation: runs `operation(image, result)`
// into a fresh image and moves the result into `image` when it succeeds, so a
// failure leaves `image` as it was.
template <typename Operation>
[[nodiscard]] bool ReplaceWithResult(CRawImage &image, Operation &&operation) {
    CRawImage result;
    if (!operation(std::as_const(image), result)) return false;
    image.TakePixels(result);
    return true;
}
