/*
 * Holds the storage side of the raster: padded or packed row buffers with a row-pointer table,
 * deep copies, ownership moves, file loading and saving through the per-image codec, and clipped
 * pasting. AllocateRows is the single allocator; Create and CreatePacked release the old pixels,
 * choose a stride and call it, while CopyFrom allocates into a temporary and moves it in with
 * TakePixels. Release frees only the pixels and row table and zeroes the geometry, keeping path,
 * codec, row layout and resolution. Buffers come from calloc and malloc and go back with free.
 */
#include "image/RawImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/codec/ImageCodec.h"

CPixelBuffer::CPixelBuffer() : fileCodec(MakeDefaultCodec()) {}

CPixelBuffer::~CPixelBuffer() {
    std::free(rows);
    std::free(pixels);
}

// Rows are padded to a multiple of four bytes: width 33 at 1 bit takes 8 bytes, width 5 at 8 bits
// takes 8, width 5 at 24 bits needs 15 and gets 16. The sum is done in 64 bits; a stride past
// INT32_MAX gives 0, which AllocateRows refuses.
int32_t CPixelBuffer::PaddedStride(int32_t width, int32_t bitsPerPixel) {
    if (width <= 0) return 0;
    const int64_t w = width;
    int64_t stride;
    switch (bitsPerPixel) {
        case 1: stride = ((w + 31) / 32) * 4; break;
        case 8: stride = ((w + 3) / 4) * 4; break;
        case 24: stride = ((3 * w + 3) / 4) * 4; break;
        default: return 0;
    }
    return stride > INT32_MAX ? 0 : static_cast<int32_t>(stride);
}

CRawImage::CRawImage() = default;

// A copy that cannot be made (empty source, no memory) is an empty image,
// which every operation refuses in turn.
CRawImage::CRawImage(const CRawImage &other) : CRawImage() {
    std::memcpy(sourcePath, other.sourcePath, sizeof(sourcePath));
    static_cast<void>(CopyFrom(other));
}

CRawImage &CRawImage::operator=(const CRawImage &src) {
    static_cast<void>(Assign(src));
    return *this;
}

CRawImage::~CRawImage() = default;

namespace {
// Allocates stride * height bytes of zeros plus the row pointers; false when
// the size is refused or memory runs out.
bool AllocateRows(CRawImage &img, int width, int height, int stride) {
    if (width <= 0 || height <= 0 || stride <= 0) return false;
    if (static_cast<int64_t>(width) * height > CRawImage::kMaxPixels) return false;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // The division check catches a size_t product that wrapped around.
    if (bytes / static_cast<size_t>(height) != static_cast<size_t>(stride)) return false;
    // Caps the buffer at three bytes per pixel for kMaxPixels pixels, plus four bytes of slack per
    // row for padding.
    if (bytes > static_cast<size_t>(CRawImage::kMaxPixels) * 3 + static_cast<size_t>(height) * 4)
        return false;
    // calloc zeroes the pixels, which is white in 1-bit images and black in 8 and 24 bits.
    uint8_t *pixels = static_cast<uint8_t *>(std::calloc(bytes, 1));
    uint8_t **rows = static_cast<uint8_t **>(std::malloc(sizeof(uint8_t *) * height));
    if (!pixels || !rows) {
        std::free(pixels);
        std::free(rows);
        return false;
    }
    for (int y = 0; y < height; ++y) rows[y] = pixels + static_cast<size_t>(y) * stride;
    img.pixels = pixels;
    img.rows = rows;
    img.width = width;
    img.height = height;
    img.rowStride = stride;
    return true;
}
}  // namespace

bool CRawImage::Create(int w, int h, int bpp, int dpi) {
    // A same-size, same-depth request reuses the buffer and only zeroes it; the dpi argument is
    // then not applied, so callers that need a resolution set xDpi and yDpi afterwards.
    if (!IsEmpty() && w == width && h == height && bpp == bitsPerPixel) {
        std::memset(pixels, 0, static_cast<size_t>(rowStride) * height);
        return true;
    }
    Release();
    rowLayout = 1;
    // An unsupported depth fails after Release, leaving the image empty.
    if (!IsSupportedDepth(bpp)) return false;
    if (!AllocateRows(*this, w, h, PaddedStride(w, bpp))) {
        Release();
        return false;
    }
    bitsPerPixel = bpp;
    xDpi = yDpi = dpi;
    return true;
}

bool CRawImage::CreatePacked(int w, int h, int bpp) {
    Release();
    if (!IsSupportedDepth(bpp) || w <= 0) return false;
    // A 1-bit packed row still needs whole bytes.
    const int64_t stride = bpp == 1 ? (static_cast<int64_t>(w) + 7) / 8
                                    : static_cast<int64_t>(w) * (bpp / 8);
    if (stride > INT32_MAX) return false;
    if (!AllocateRows(*this, w, h, static_cast<int>(stride))) {
        Release();
        return false;
    }
    bitsPerPixel = bpp;
    rowLayout = 2;
    return true;
}

void CRawImage::Release() {
    std::free(rows);
    std::free(pixels);
    rows = nullptr;
    pixels = nullptr;
    width = height = bitsPerPixel = rowStride = 0;
}

// Self-transfer is a no-op. The pointers in from are cleared before from.Release so the moved
// buffers are not freed twice; Release then zeroes its geometry.
void CRawImage::TakePixels(CRawImage &from) {
    if (&from == this) return;
    Release();
    rows = from.rows;
    pixels = from.pixels;
    width = from.width;
    height = from.height;
    bitsPerPixel = from.bitsPerPixel;
    rowStride = from.rowStride;
    rowLayout = from.rowLayout;
    dpiKnown = from.dpiKnown;
    xDpi = from.xDpi;
    yDpi = from.yDpi;
    from.rows = nullptr;
    from.pixels = nullptr;
    from.Release();
}

bool CRawImage::CopyFrom(const CRawImage &src) {
    // Copying onto itself changes nothing and only reports whether there are pixels.
    if (&src == this) return !IsEmpty();
    if (src.IsEmpty() || src.width <= 0 || src.height <= 0 || src.rowStride <= 0) {
        Release();
        return false;
    }
    // The pixels are built in a temporary and moved in, but each false return from here on has
    // released this image, so failure leaves it empty.
    CRawImage copy;
    if (!AllocateRows(copy, src.width, src.height, src.rowStride)) {
        Release();
        return false;
    }
    // Whole strides are copied, padding included, and the stride is kept, so padded and packed
    // layouts both survive the copy.
    for (int y = 0; y < src.height; ++y) std::memcpy(copy.rows[y], src.rows[y], src.rowStride);
    copy.bitsPerPixel = src.bitsPerPixel;
    copy.rowLayout = src.rowLayout;
    copy.dpiKnown = src.dpiKnown;
    copy.xDpi = src.xDpi;
    copy.yDpi = src.yDpi;
    TakePixels(copy);
    return true;
}

bool CRawImage::Assign(const CRawImage &src) {
    if (&src == this) return !IsEmpty();
    // The path copy covers the first 128 units (256 bytes) of the field; the
    // rest is cleared so no tail of an older, longer path survives.
    std::memcpy(sourcePath, src.sourcePath, 256);
    std::fill(sourcePath + 128, sourcePath + 256, KXChar(0));
    return CopyFrom(src);
}

bool CRawImage::Load(const KXChar *path) {
    Release();
    if (path == nullptr || !fileCodec) return false;
    const int ok = fileCodec->Read(*this, path, 0);
    const size_t len = KxLength(path, 255);
    // The path is recorded even when the read failed.
    std::memcpy(sourcePath, path, len * sizeof(KXChar));
    sourcePath[len] = 0;
    // A resolution outside 75..1200 dpi, such as 0 or 2400, is replaced by 300 on both axes.
    if (xDpi < 75 || xDpi > 1200) xDpi = yDpi = 300;
    // Success needs the codec to return exactly 1 and the image to hold pixels.
    return ok == 1 && !IsEmpty();
}

void CRawImage::Save(const KXChar *path, int option) {
    if (path != nullptr && fileCodec) fileCodec->Write(*this, path, option);
}

void CRawImage::PasteFrom(const CRawImage &src, const PixelRect &area, int dstX, int dstY) {
    if (IsEmpty() || src.IsEmpty() || src.bitsPerPixel != bitsPerPixel ||
        !IsSupportedDepth(bitsPerPixel))
        return;
    // Clip the source rectangle to the source, then to the destination; 64-bit
    // so extreme arguments cannot overflow.
    int64_t l = area.left, t = area.top, r = area.right, b = area.bottom, dx = dstX, dy = dstY;
    // Worked clip: area.left = -5 with dstX = 10 gives l = 0 and dx = 15, so columns left of the
    // source are dropped and the rest stays aligned; dstX = -3 instead advances l by 3 and puts dx
    // at 0.
    if (l < 0) { dx -= l; l = 0; }
    if (t < 0) { dy -= t; t = 0; }
    if (dx < 0) { l -= dx; dx = 0; }
    if (dy < 0) { t -= dy; dy = 0; }
    r = std::min<int64_t>(r, src.width);
    b = std::min<int64_t>(b, src.height);
    // The copied width is the smaller of what remains in the source row and in the destination
    // row; zero or less means no overlap.
    const int64_t w = std::min<int64_t>(r - l, static_cast<int64_t>(width) - dx);
    const int64_t h = std::min<int64_t>(b - t, static_cast<int64_t>(height) - dy);
    if (w <= 0 || h <= 0) return;
    // A copy of itself must read the original pixels.
    CRawImage scratch;
    const CRawImage *from = &src;
    if (&src == this) {
        if (!scratch.CopyFrom(src)) return;
        from = &scratch;
    }
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t *s = from->rows[t + y];
        uint8_t *d = rows[dy + y];
        if (bitsPerPixel == 1) {
            // 1-bit rows are OR-ed in, so black is added and no pixel is turned white.
            OrBits(s, static_cast<int>(l), d, static_cast<int>(dx), static_cast<int>(w));
        } else {
            const int ch = BytesPerPixel(bitsPerPixel);
            std::memcpy(d + static_cast<size_t>(dx) * ch, s + static_cast<size_t>(l) * ch,
                        static_cast<size_t>(w) * ch);
        }
    }
}

bool CreateLike(CRawImage &dst, const CRawImage &like, int width, int height, int bitsPerPixel) {
    // Create leaves the resolution alone when it reuses a buffer, so both axes are copied from
    // like afterwards.
    if (!dst.Create(width, height, bitsPerPixel, like.xDpi)) return false;
    dst.xDpi = like.xDpi;
    dst.yDpi = like.yDpi;
    return true;
}
