/*
 * Identifies image formats from their leading bytes, moves whole files between disk and memory,
 * reads extensions from UTF-16 paths, and applies the size, depth, resolution and padding rules
 * that decoders and encoders share. Each file function first converts the path to UTF-8 through
 * NarrowPath and opens it with OpenFileUtf8. Decoders are expected to fill an ImageHeader and then
 * call AllocateDecoded, which checks the size and depth before creating the image. Encoders are
 * expected to pass IsEncodableImage first.
 */
#include "image/codec/CodecSupport.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileAccess.h"
#include "platform/TextConvert.h"
#include "image/RawImage.h"
#include "image/codec/ImageCodec.h"

namespace {

// Upper bound, in KXChar units, on every path this file converts or scans for an extension.
constexpr size_t kMaxPathUnits = 4096;

// Paths that are null, empty, kMaxPathUnits long or longer, or that convert to an empty UTF-8
// string give false, so callers never open a path that was cut short.
bool NarrowPath(const KXChar *path, std::string &out) {
    if (!path) return false;
    size_t n = KxLength(path, kMaxPathUnits);
    if (n == 0 || n >= kMaxPathUnits) return false;
    out = Utf16ToUtf8(KXString(path, n));
    return !out.empty();
}

struct FileCloser {
    void operator()(FILE *f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The length is passed explicitly, so signatures with embedded NUL bytes (such as the TIFF and JP2
// ones) are compared in full instead of stopping at the first zero.
bool StartsWith(const uint8_t *data, size_t size, const char *magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

// Checks run in a fixed order and the first match wins; two bytes is the shortest input that can
// match anything, and each longer signature is only tested when enough bytes are present.
ImageFormat SniffImageFormat(const uint8_t *data, size_t size) {
    if (!data || size < 2) return ImageFormat::Unknown;
    // The two BMP letters are accepted in either case, so any buffer starting with those letters
    // counts as BMP before the other signatures are tried.
    if ((data[0] == 'B' || data[0] == 'b') && (data[1] == 'M' || data[1] == 'm'))
        return ImageFormat::Bmp;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return ImageFormat::Png;
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
        StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4))
        return ImageFormat::Tiff;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        return ImageFormat::Gif;
    // WebP needs 12 bytes because the container tag sits at offset 0 and the format tag at offset
    // 8, with the chunk size between them left unchecked.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFormat::Webp;
    if (StartsWith(data, size, "\xFF\x4F\xFF\x51", 4)) return ImageFormat::J2k;
    if (StartsWith(data, size, "\0\0\0\x0CjP  \r\n\x87\n", 12)) return ImageFormat::Jp2;
    return ImageFormat::Unknown;
}

const char *ImageFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::Bmp: return "bmp";
    case ImageFormat::Jpeg: return "jpeg";
    case ImageFormat::Png: return "png";
    case ImageFormat::Tiff: return "tiff";
    case ImageFormat::Gif: return "gif";
    case ImageFormat::Webp: return "webp";
    case ImageFormat::J2k: return "j2k";
    case ImageFormat::Jp2: return "jp2";
    case ImageFormat::Unknown: break;
    }
    // Also reached for values outside the enumerators, so the result is never null.
    return "unknown";
}

bool ReadFileBytes(const KXChar *path, std::vector<uint8_t> &bytes) {
    bytes.clear();
    std::string narrow;
    if (!NarrowPath(path, narrow)) return false;
    FilePtr file(OpenFileUtf8(narrow, "rb"));
    if (!file) return false;
    struct stat info;
    // Only regular files are read; fstat on the already open handle checks the same file that will
    // be read.
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Empty files and files above kMaxImageFileBytes are refused before any memory is reserved.
    if (info.st_size <= 0 || static_cast<uint64_t>(info.st_size) > kMaxImageFileBytes)
        return false;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short read shrinks the buffer to what arrived, and any non-zero amount still counts as
    // success.
    bytes.resize(got);
    return got > 0;
}

bool ReadFileHead(const KXChar *path, size_t limit, std::vector<uint8_t> &bytes) {
    bytes.clear();
    std::string narrow;
    if (!NarrowPath(path, narrow) || limit == 0) return false;
    FilePtr file(OpenFileUtf8(narrow, "rb"));
    if (!file) return false;
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    bytes.resize(limit);
    // The buffer is first sized to limit and then cut to the bytes actually read, so a 100-byte
    // file with limit 4096 yields 100 bytes.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return !bytes.empty();
}

bool WriteFileBytes(const KXChar *path, const std::vector<uint8_t> &bytes) {
    std::string narrow;
    if (!NarrowPath(path, narrow) || bytes.empty()) return false;
    // The "wb+" mode truncates an existing file, so a failed write afterwards has already
    // destroyed the old contents.
    FILE *file = OpenFileUtf8(narrow, "wb+");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked as well, because buffered data is only flushed on close; either failure
    // removes the partial file.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) RemoveFileUtf8(narrow);
    return ok;
}

// Scans backwards from the end, collecting characters in reverse until a dot; for "Scan.JPG" it
// collects "GPJ" lowered to "gpj" and returns "jpg".
std::string PathExtension(const KXChar *path) {
    if (!path) return std::string();
    size_t n = KxLength(path, kMaxPathUnits);
    std::string ext;
    for (size_t i = n; i > 0; --i) {
        KXChar c = path[i - 1];
        if (c == '.') {
            std::string out(ext.rbegin(), ext.rend());
            return out;
        }
        // A path separator before any dot, or a ninth character, gives "", so extensions longer
        // than 8 units and dots in directory names are ignored.
        if (c == '/' || c == '\\' || ext.size() >= 8) break;
        if (c >= 'A' && c <= 'Z') c = static_cast<KXChar>(c - 'A' + 'a');
        // Non-ASCII units become '?', so such an extension never equals any ASCII name a caller
        // compares against.
        ext.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return std::string();
}

bool IsAcceptableSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
           width * height <= kMaxImagePixels;
}

// Only depths 1, 8 and 24 are accepted for decoded images, whatever the source file stored.
bool AllocateDecoded(CRawImage &image, const ImageHeader &header) {
    if (!IsAcceptableSize(header.width, header.height)) return false;
    if (header.bitsPerPixel != 1 && header.bitsPerPixel != 8 && header.bitsPerPixel != 24)
        return false;
    if (!image.Create(header.width, header.height, header.bitsPerPixel, header.xDpi)) return false;
    // The created image is checked against the header, so a Create that reports success with other
    // dimensions is still treated as failure.
    if (image.IsEmpty() || image.width != header.width || image.height != header.height)
        return false;
    image.xDpi = header.xDpi;
    image.yDpi = header.yDpi;
    image.dpiKnown = header.dpiKnown ? 1 : 0;
    return true;
}

int DpiFromDotsPerMetre(double dotsPerMetre) {
    // The negated comparison also rejects NaN; zero, negative and absurdly large densities give 0.
    if (!(dotsPerMetre > 0.0) || dotsPerMetre > 1e9) return 0;
    // One inch is 0.0254 metre, so 3780 dots per metre gives lround(96.012) = 96 dpi.
    return static_cast<int>(std::lround(dotsPerMetre * 0.0254));
}

int DotsPerMetreFromDpi(int dpi) {
    if (dpi <= 0 || dpi > 1000000) return 0;
    // The inverse conversion: 300 dpi gives lround(11811.02) = 11811 dots per metre.
    return static_cast<int>(std::lround(dpi / 0.0254));
}

bool IsGrayPalette(const PaletteColor *palette, size_t count) {
    // An empty or missing palette is not gray, so such files take the 24-bit path.
    if (!palette || count == 0) return false;
    for (size_t i = 0; i < count; ++i)
        if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue) return false;
    return true;
}

void ClearRowPadding(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 1) return;
    // Packed 1-bit rows: a width of 10 uses (10 + 7) / 8 = 2 bytes, with 10 & 7 = 2 pixels in the
    // last byte.
    int usedBytes = (image.width + 7) / 8;
    int tailBits = image.width & 7;
    for (int y = 0; y < image.height; ++y) {
        uint8_t *row = image.rows[y];
        // The mask keeps the high tailBits bits of the last byte; for 2 bits 0xFF00 >> 2 = 0x3FC0,
        // truncated to 0xC0.
        if (tailBits) row[usedBytes - 1] &= static_cast<uint8_t>(0xFF00u >> tailBits);
        // Bytes after the used ones, up to the row stride, are zeroed too, so encoders that write
        // whole strides emit no stale data.
        if (image.rowStride > usedBytes)
            std::memset(row + usedBytes, 0, static_cast<size_t>(image.rowStride - usedBytes));
    }
}

bool IsEncodableImage(const CRawImage &image) {
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0) return false;
    if (!IsAcceptableSize(image.width, image.height)) return false;
    // PaddedStride must give a positive value for the width and depth; zero or negative means the
    // row length cannot be represented.
    int32_t needed = CPixelBuffer::PaddedStride(image.width, image.bitsPerPixel);
    if (needed <= 0) return false;
    // Packed rows are shorter than padded ones; the used bytes are what count.
    int64_t used = image.bitsPerPixel == 1 ? (int64_t(image.width) + 7) / 8
                                           : int64_t(image.width) * (image.bitsPerPixel / 8);
    // For depth 24 and width 10 the row needs 30 bytes; a stride of 32 passes, 28 fails.
    return image.rowStride >= used;
}
