/*
 * Dispatches every codec call to a worker. JPEG 2000 data is handled here through DecodeJ2k and
 * EncodeJ2k, and everything else goes to a CDibRWGdiPlus built for each call. Reads release the
 * image on any failure, so callers never see a half-filled image.
 */
#include "image/codec/DibRWOri.h"

#include <vector>

#include "image/RawImage.h"
#include "image/codec/DibRWGdiPlus.h"
#include "image/codec/FormatCodecs.h"

// New images get this dispatcher as their codec.
std::unique_ptr<CDibReaderWriter> MakeDefaultCodec() { return std::make_unique<CDibRWOri>(); }

int CDibRWOri::Probe(CRawImage &image, const KXChar *path, int option) {
    return CDibRWGdiPlus().Probe(image, path, option);
}

int CDibRWOri::ReadMemory(CRawImage &image, const uint8_t *buffer, size_t size, int format) {
    int result = 0;
    ImageFormat sniffed = SniffImageFormat(buffer, size);
    // Raw codestreams and .jp2 containers share one decoder; the flag tells it which framing to
    // expect.
    if (sniffed == ImageFormat::J2k || sniffed == ImageFormat::Jp2) {
        ImageHeader header;
        result = DecodeJ2k(buffer, size, sniffed == ImageFormat::Jp2, &image, header) ? 1 : 0;
    } else {
        result = CDibRWGdiPlus().ReadMemory(image, buffer, size, format);
    }
    // A half-decoded image must not be mistaken for a card.
    if (result != 1) image.Release();
    return result;
}

int CDibRWOri::Read(CRawImage &image, const KXChar *path, int format) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        // A failed file read also releases the image, matching the failure rule of ReadMemory.
        image.Release();
        return 0;
    }
    return ReadMemory(image, bytes.data(), bytes.size(), format);
}

int CDibRWOri::Write(const CRawImage &image, const KXChar *path, int option) {
    if (image.IsEmpty()) return 0;
    int depth = image.bitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return -1;
    // Only the extension "j2k" reaches the JPEG 2000 encoder; here a failed encode or write
    // returns 0, unlike the worker's Write.
    if (PathExtension(path) == "j2k") {
        std::vector<uint8_t> bytes;
        return IsEncodableImage(image) && EncodeJ2k(image, bytes) && WriteFileBytes(path, bytes)
                   ? 1
                   : 0;
    }
    // All other extensions, "jp2" included, are left to the worker.
    return CDibRWGdiPlus().Write(image, path, option);
}

int CDibRWOri::GetInfo(const KXChar *path, int *width, int *height, int *bitsPerPixel, int *xDpi,
                       int *yDpi) {
    return CDibRWGdiPlus().GetInfo(path, width, height, bitsPerPixel, xDpi, yDpi);
}

int CDibRWOri::ReadResized(CRawImage &image, const KXChar *path, int width, int height) {
    return CDibRWGdiPlus().ReadResized(image, path, width, height);
}

int CDibRWOri::GetFrameCount(const KXChar *path) { return CDibRWGdiPlus().GetFrameCount(path); }
