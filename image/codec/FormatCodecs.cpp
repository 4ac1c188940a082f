/*
 * Decodes a buffer by sending it to the format decoder that SniffImageFormat picks, or to
 * header-only parsing when the image pointer is null.
 */
#include "image/codec/FormatCodecs.h"

bool DecodeAnyFormat(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    // The header is reset first, so a failed or unknown format never leaves values from a previous
    // decode behind.
    header = ImageHeader();
    switch (SniffImageFormat(data, size)) {
    case ImageFormat::Bmp: return DecodeBmp(data, size, image, header);
    case ImageFormat::Jpeg: return DecodeJpeg(data, size, image, header);
    case ImageFormat::Png: return DecodePng(data, size, image, header);
    case ImageFormat::Tiff: return DecodeTiff(data, size, image, header);
    case ImageFormat::Gif: return DecodeGif(data, size, image, header);
    case ImageFormat::Webp: return DecodeWebp(data, size, image, header);
    case ImageFormat::J2k: return DecodeJ2k(data, size, false, image, header);
    case ImageFormat::Jp2: return DecodeJ2k(data, size, true, image, header);
    case ImageFormat::Unknown: break;
    }
    return false;
}
