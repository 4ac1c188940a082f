/*
 * Implements the image codec interface on in-memory bytes. Each path call reads the whole file
 * with ReadFileBytes and then decodes the buffer. Decoding sends JPEG and BMP to CJpegBmpPngCodec
 * and every other format to DecodeAnyFormat, which picks a decoder by content. Writing encodes
 * into memory, choosing the encoder from the option and the path's extension, and only then writes
 * the file. Resized reads and frame counts reuse the full read and the sniffed format.
 */
#include "image/codec/CommonFormatsCodec.h"

#include <cstdio>
#include <vector>

#include "image/RawImage.h"
#include "image/codec/JpegBmpPngCodec.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Frame dimension identifiers a host knows from the platform imaging library.
const char kPageDimension[] = "{7462DC86-6180-4C7E-8E3F-EE7333A7A483}";
const char kTimeDimension[] = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";

// option packs a selector in its top byte and a value in its low byte, so (selector << 24) | 90
// carries the value 90; the bits between are ignored.
bool EncodeForPath(const CRawImage &image, const std::string &ext, int option,
                   std::vector<uint8_t> &out) {
    int selector = (static_cast<uint32_t>(option) >> 24) & 0xFF;
    int value = option & 0xFF;
    int depth = image.bitsPerPixel;
    // A JPEG quality selector wins over the extension, but only for 8- and 24-bit images; other
    // depths fall through to the extension.
    if (selector == kWriteSelectJpegQuality && (depth == 8 || depth == 24))
        return EncodeJpeg(image, value, out);
    // The JPEG extensions use the option's quality when the selector asks for it, otherwise
    // kDefaultJpegQuality.
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe")
        return EncodeJpeg(image,
                          selector == kWriteSelectJpegQuality
                              ? value
                              : CCommonFormatsCodec::kDefaultJpegQuality,
                          out);
    if (ext == "png") return EncodePng(image, out);
    if (ext == "bmp" || ext == "dib") return EncodeBmp(image, out);
    if (ext == "gif") return EncodeGif(image, out);
    if (ext == "tif" || ext == "tiff") {
        TiffCompression compression = TiffCompression::None;
        // Only a compression selector with one of the three known values changes the compression;
        // anything else writes uncompressed TIFF.
        if (selector == kWriteSelectTiffCompression) {
            if (value == kTiffCompressionGroup4) compression = TiffCompression::Group4;
            else if (value == kTiffCompressionGroup3) compression = TiffCompression::Group3;
            else if (value == kTiffCompressionLzw) compression = TiffCompression::Lzw;
        }
        return EncodeTiff(image, compression, out);
    }
    // Unknown extensions produce no bytes, and Write then skips the file.
    return false;
}

// Nearest-pixel resampling of any depth into a new image.
bool Resample(const CRawImage &src, int width, int height, CRawImage &dst) {
    if (!dst.Create(width, height, src.bitsPerPixel, src.xDpi)) return false;
    dst.yDpi = src.yDpi;
    dst.dpiKnown = src.dpiKnown;
    for (int y = 0; y < height; ++y) {
        // Nearest source row by integer scaling in 64 bits, so large products cannot overflow;
        // shrinking 100 rows to 40 maps row 39 to 39 * 100 / 40 = 97.
        int sy = static_cast<int>(int64_t(y) * src.height / height);
        const uint8_t *s = src.rows[sy];
        uint8_t *d = dst.rows[y];
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>(int64_t(x) * src.width / width);
            if (src.bitsPerPixel == 1) {
                // For 1-bit images only set source bits are ORed into the destination; bit
                // positions come from BitMask for both images.
                if (s[sx >> 3] & BitMask(sx)) d[x >> 3] |= BitMask(x);
            } else if (src.bitsPerPixel == 8) {
                d[x] = s[sx];
            } else {
                // 24-bit pixels are copied as three bytes, keeping their channel order.
                d[3 * x] = s[3 * sx];
                d[3 * x + 1] = s[3 * sx + 1];
                d[3 * x + 2] = s[3 * sx + 2];
            }
        }
    }
    return true;
}

}  // namespace

// The image and option arguments are ignored; the file is read whole and decoded with a null
// image, so only its header is parsed.
int CCommonFormatsCodec::Probe(CRawImage &, const KXChar *path, int) {
    std::vector<uint8_t> bytes;
    ImageHeader header;
    return ReadFileBytes(path, bytes) &&
                   DecodeAnyFormat(bytes.data(), bytes.size(), nullptr, header)
               ? 1
               : 0;
}

int CCommonFormatsCodec::ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size,
                                    int format) {
    if (!buffer || size == 0) return 0;
    // The buffer is sniffed here to pick the worker, and DecodeAnyFormat sniffs it again to pick
    // the decoder.
    ImageFormat sniffed = SniffImageFormat(buffer, size);
    // JPEG and BMP go to the direct codec, as they always have.
    if (sniffed == ImageFormat::Jpeg || sniffed == ImageFormat::Bmp)
        return CJpegBmpPngCodec().ReadMemory(image, buffer, size, format);
    ImageHeader header;
    return DecodeAnyFormat(buffer, size, &image, header) ? 1 : 0;
}

int CCommonFormatsCodec::Read(CRawImage &image, const KXChar *path, int format) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return 0;
    return ReadMemory(image, bytes.data(), bytes.size(), format);
}

int CCommonFormatsCodec::Write(const CRawImage &image, const KXChar *path, int option) {
    if (image.IsEmpty()) return 0;
    int depth = image.bitsPerPixel;
    // Depth 4 passes this check, but IsEncodableImage and the encoders then decide whether
    // anything is written.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return -1;
    std::vector<uint8_t> bytes;
    // A file that cannot be written still reports 1: Save never asks.
    if (path && IsEncodableImage(image) && EncodeForPath(image, PathExtension(path), option, bytes))
        static_cast<void>(WriteFileBytes(path, bytes));
    // Reached for a null path, a rejected image, an encoder failure and a write failure alike.
    return 1;
}

int CCommonFormatsCodec::GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel,
                                 int *xDpi, int *yDpi) {
    std::vector<uint8_t> bytes;
    ImageHeader header;
    // Header-only decode; the dpiKnown flag is not reported, so an unknown resolution appears as
    // whatever the decoder left in the header.
    if (!ReadFileBytes(path, bytes) || !DecodeAnyFormat(bytes.data(), bytes.size(), nullptr, header))
        return 0;
    if (width) *width = header.width;
    if (height) *height = header.height;
    // Each out pointer is optional and only written when non-null.
    if (bitsPerPixel) *bitsPerPixel = header.bitsPerPixel;
    if (xDpi) *xDpi = header.xDpi;
    if (yDpi) *yDpi = header.yDpi;
    return 1;
}

int CCommonFormatsCodec::ReadResized(CRawImage &image, const KXChar *path, int width, int height) {
    // The requested size is checked before the file is read, so an impossible size costs no
    // decoding.
    if (!IsAcceptableSize(width, height)) return 0;
    CRawImage full;
    // Reads at full size with format 0, then scales into a separate image; the caller's image is
    // only touched by the final CopyFrom.
    if (Read(full, path, 0) != 1 || full.IsEmpty()) return 0;
    CRawImage scaled;
    if (!Resample(full, width, height, scaled)) return 0;
    return image.CopyFrom(scaled) ? 1 : 0;
}

int CCommonFormatsCodec::GetFrameCount(const KXChar *path) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return 0;
    ImageFormat format = SniffImageFormat(bytes.data(), bytes.size());
    int frames = 0;
    const char *dimension = kPageDimension;
    // TIFF counts pages and GIF counts frames with the time dimension; any other decodable format
    // counts as one page.
    if (format == ImageFormat::Tiff) {
        frames = CountTiffPages(bytes.data(), bytes.size());
    } else if (format == ImageFormat::Gif) {
        frames = CountGifFrames(bytes.data(), bytes.size());
        dimension = kTimeDimension;
    } else {
        ImageHeader header;
        frames = DecodeAnyFormat(bytes.data(), bytes.size(), nullptr, header) ? 1 : 0;
    }
    // The dimension report is printed only when at least one frame was found.
    if (frames <= 0) return 0;
    std::printf("The number of dimensions is %d.\n", 1);
    std::printf("The first (and only) dimension ID is %s.\n", dimension);
    std::printf("The number of frames in that dimension is %d.\n", frames);
    return frames;
}
