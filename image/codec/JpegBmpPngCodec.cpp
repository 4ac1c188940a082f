/*
 * Implements the JPEG, BMP and PNG codec on top of the per-format decode and encode functions.
 * Files are read whole into memory, then ReadMemory picks the decoder. The sniffed content
 * decides; only unrecognised content falls back to the format named by the file extension or,
 * failing that, the caller's argument. GetInfo runs the same decoders with no image, so only the
 * header is filled.
 */
#include "image/codec/JpegBmpPngCodec.h"

#include <vector>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

bool DecodeDirect(ImageFormat format, const uint8_t *data, size_t size, CRawImage *image,
                  ImageHeader &header) {
    switch (format) {
    case ImageFormat::Jpeg: return DecodeJpeg(data, size, image, header);
    case ImageFormat::Bmp: return DecodeBmp(data, size, image, header);
    case ImageFormat::Png: return DecodePng(data, size, image, header);
    default: return false;
    }
}

ImageFormat FormatFromArgument(int format) {
    switch (format) {
    case CJpegBmpPngCodec::kFormatJpeg: return ImageFormat::Jpeg;
    case CJpegBmpPngCodec::kFormatBmp: return ImageFormat::Bmp;
    case CJpegBmpPngCodec::kFormatPng: return ImageFormat::Png;
    default: return ImageFormat::Unknown;
    }
}

// The content decides; the extension, then the caller's format, only name a
// decoder to try when the content matches none.
ImageFormat ChooseFormat(const uint8_t *data, size_t size, int format) {
    ImageFormat sniffed = SniffImageFormat(data, size);
    return sniffed != ImageFormat::Unknown ? sniffed : FormatFromArgument(format);
}

int FormatFromExtension(const KXChar *path, int format) {
    std::string ext = PathExtension(path);
    if (ext == "jpg" || ext == "jpeg") return CJpegBmpPngCodec::kFormatJpeg;
    if (ext == "bmp") return CJpegBmpPngCodec::kFormatBmp;
    if (ext == "png") return CJpegBmpPngCodec::kFormatPng;
    return format;
}

}  // namespace

// Accepts every path without opening it; bad files show up only when read.
int CJpegBmpPngCodec::Probe(CRawImage &, const KXChar *, int) { return 1; }

int CJpegBmpPngCodec::ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) {
    if (!buffer || size == 0) return 0;
    ImageHeader header;
    return DecodeDirect(ChooseFormat(buffer, size, format), buffer, size, &image, header) ? 1 : 0;
}

int CJpegBmpPngCodec::Read(CRawImage &image, const KXChar *path, int format) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return 0;
    // The extension outranks the caller's format, yet both still lose to the content.
    return ReadMemory(image, bytes.data(), bytes.size(), FormatFromExtension(path, format));
}

int CJpegBmpPngCodec::Write(const CRawImage &image, const KXChar *path, int option) {
    if (!IsEncodableImage(image) || !path) return 0;
    std::vector<uint8_t> bytes;
    bool encoded = false;
    // Only JPEG and PNG are written. Any other option, BMP included, writes nothing and returns 0.
    if (option == kWriteJpeg) encoded = EncodeJpeg(image, kJpegQuality, bytes);
    else if (option == kWritePng) encoded = EncodePng(image, bytes);
    return encoded && WriteFileBytes(path, bytes) ? 1 : 0;
}

int CJpegBmpPngCodec::GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel,
                              int *xDpi, int *yDpi) {
    std::vector<uint8_t> bytes;
    ImageHeader header;
    // Format -1 matches no enum value, so GetInfo fails when neither content nor extension names a
    // format.
    if (!ReadFileBytes(path, bytes) ||
        !DecodeDirect(ChooseFormat(bytes.data(), bytes.size(), FormatFromExtension(path, -1)),
                      bytes.data(), bytes.size(), nullptr, header))
        return 0;
    if (width) *width = header.width;
    if (height) *height = header.height;
    if (bitsPerPixel) *bitsPerPixel = header.bitsPerPixel;
    if (xDpi) *xDpi = header.xDpi;
    if (yDpi) *yDpi = header.yDpi;
    return 1;
}
