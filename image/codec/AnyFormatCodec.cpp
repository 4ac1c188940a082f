/*
 * Routes image reads and writes by content and by path. JPEG 2000 data is decoded here and j2k
 * paths are encoded here; every other case goes to a CCommonFormatsCodec built for the call. JPEG
 * reads are turned upright by their Exif orientation, and GetInfo swaps the reported sides to
 * match. A failed read always leaves the image released.
 */
#include "image/codec/AnyFormatCodec.h"

#include <utility>
#include <vector>

#include "image/RawImage.h"
#include "image/codec/CommonFormatsCodec.h"
#include "image/codec/ExifOrientation.h"
#include "image/codec/FormatCodecs.h"

std::unique_ptr<CImageCodec> MakeDefaultCodec() { return std::make_unique<CAnyFormatCodec>(); }

int CAnyFormatCodec::Probe(CRawImage &image, const KXChar *path, int option) {
    return CCommonFormatsCodec().Probe(image, path, option);
}

int CAnyFormatCodec::ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) {
    int result = 0;
    // The format is sniffed from the bytes, so the format argument matters only on the forwarded
    // path.
    ImageFormat sniffed = SniffImageFormat(buffer, size);
    if (sniffed == ImageFormat::J2k || sniffed == ImageFormat::Jp2) {
        ImageHeader header;
        result = DecodeJ2k(buffer, size, sniffed == ImageFormat::Jp2, &image, header) ? 1 : 0;
    } else {
        result = CCommonFormatsCodec().ReadMemory(image, buffer, size, format);
        // Photos are read the way up their camera says they were taken.
        if (result == 1 && sniffed == ImageFormat::Jpeg && !MakeUpright(image, JpegExifOrientation(buffer, size)))
            result = 0;
    }
    // A half-decoded image must not be mistaken for a card.
    if (result != 1) image.Release();
    return result;
}

int CAnyFormatCodec::Read(CRawImage &image, const KXChar *path, int format) {
    std::vector<uint8_t> bytes;
    // A file that cannot be read releases the image, just as a failed decode does.
    if (!ReadFileBytes(path, bytes)) {
        image.Release();
        return 0;
    }
    return ReadMemory(image, bytes.data(), bytes.size(), format);
}

int CAnyFormatCodec::Write(const CRawImage &image, const KXChar *path, int option) {
    if (image.IsEmpty()) return 0;
    int depth = image.bitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return -1;
    // Only the extension j2k selects JPEG 2000 output; other paths, jp2 among them, go to the
    // common codec.
    if (PathExtension(path) == "j2k") {
        std::vector<uint8_t> bytes;
        return IsEncodableImage(image) && EncodeJ2k(image, bytes) && WriteFileBytes(path, bytes)
                   ? 1
                   : 0;
    }
    return CCommonFormatsCodec().Write(image, path, option);
}

int CAnyFormatCodec::GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel,
                             int *xDpi, int *yDpi) {
    const int result = CCommonFormatsCodec().GetInfo(path, width, height, bitsPerPixel, xDpi, yDpi);
    // The sides the image has once upright, as Read gives it.
    std::vector<uint8_t> head;
    // Only the first kExifSearchBytes of the file are read to find the orientation. The swap needs
    // both the width and height pointers to be non-null.
    if (result == 1 && width && height && ReadFileHead(path, kExifSearchBytes, head) &&
        SniffImageFormat(head.data(), head.size()) == ImageFormat::Jpeg &&
        OrientationSwapsSides(JpegExifOrientation(head.data(), head.size())))
        std::swap(*width, *height);
    return result;
}

int CAnyFormatCodec::ReadResized(CRawImage &image, const KXChar *path, int width, int height) {
    return CCommonFormatsCodec().ReadResized(image, path, width, height);
}

int CAnyFormatCodec::GetFrameCount(const KXChar *path) {
    return CCommonFormatsCodec().GetFrameCount(path);
}
