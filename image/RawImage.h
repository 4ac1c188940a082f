// The one in-memory raster type. CDib holds the pixels and geometry; CRawImage
// adds the image operations, each carried out by a short-lived processor.
#pragma once

#include <cstdint>
#include <memory>

#include "image/ConversionMethods.h"
#include "platform/KxText.h"

class CDibReaderWriter;

// Pixel layouts: 24 bits = blue, green, red; 8 bits = gray (0 black);
// 1 bit = MSB leftmost, set bit black. Rows top first.
class CDib {
public:
    CDib();
    virtual ~CDib();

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
    std::unique_ptr<CDibReaderWriter> fileCodec;  // every image gets its own CDibRWOri
    int32_t reserved = 0;

    bool IsEmpty() const { return rows == nullptr || pixels == nullptr; }

    // Stride of padded rows for a depth (1, 8, 24); 0 for other depths.
    static int32_t PaddedStride(int32_t width, int32_t bitsPerPixel);

protected:
    CDib(const CDib &) = delete;
    CDib &operator=(const CDib &) = delete;
};

// Bit mask for column x of a 1-bit row.
inline uint8_t BitMask(int x) { return static_cast<uint8_t>(0x80u >> (x & 7)); }

class CRawImage : public CDib {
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

    // Image operations, true on success: with dst the result goes to dst and
    // the source is left unchanged; with dst null the result replaces this
    // image, and a failure leaves it as it was.
    [[nodiscard]] bool Crop(CRawImage *dst, int left, int top, int right, int bottom);
    // Copies the clipped rectangle of `src` to (dstX, dstY); nothing when the
    // depths differ or nothing of it lies on both images.
    void PasteFrom(const CRawImage &src, int left, int top, int right, int bottom, int dstX,
                   int dstY);
    [[nodiscard]] bool Invert(CRawImage *dst, int left, int top, int right, int bottom);
    [[nodiscard]] bool FillRect(CRawImage *dst, int left, int top, int right, int bottom, int ink,
                                int inside);
    [[nodiscard]] bool BinaryToGray(CRawImage *dst);
    [[nodiscard]] bool Shrink(CRawImage *dst, int factor);
    // Factors below 2 leave the image as it is (and succeed).
    [[nodiscard]] bool Enlarge(double factor);
    [[nodiscard]] bool Rotate(CRawImage *dst, int mode, double slope);
    // Positive angles turn the content clockwise on screen, so RotateEx(EstimateSkew())
    // straightens lines that rise to the right.
    [[nodiscard]] bool RotateEx(CRawImage *dst, int mode, double angle, bool interpolate,
                                bool keepSize, bool whiteFill);
    double EstimateSkew();
    [[nodiscard]] bool ColorToGray(CRawImage *dst, GrayMethod method);
    // False also when a method finds no threshold; dst then still holds what
    // the method marked (all white at worst).
    [[nodiscard]] bool GrayToBinary(CRawImage *dst, BinaryMethod method);
    [[nodiscard]] bool GrayToBinaryStrips(CRawImage *dst, int strips, BinaryMethod method);
    [[nodiscard]] bool MedianFilter(CRawImage *dst);
    [[nodiscard]] bool AutoContrast(CRawImage *dst);
    [[nodiscard]] bool Dilate(int direction, int size);
    [[nodiscard]] bool Erode(int direction, int size);
    [[nodiscard]] bool Open(int direction, int size);
    [[nodiscard]] bool Close(int direction, int size);
    [[nodiscard]] bool WarpPerspective(CRawImage *dst, float x0, float y0, float x1, float y1,
                                       float x2, float y2, float x3, float y3, int targetWidth,
                                       int targetHeight);
};
