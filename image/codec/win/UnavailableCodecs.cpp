// A Windows build made without OpenJPEG and libwebp (tools/build-windows.sh
// always has them) has no decoder for JPEG 2000 and WebP: the platform imaging
// library reads neither. Such files are refused like any unreadable file.
#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

bool DecodeWebp(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    return false;
}

bool DecodeJ2k(const uint8_t *data, size_t size, bool jp2File, CRawImage *image,
               ImageHeader &header, std::string *error) {
    header = ImageHeader();
    if (error) *error = "J2K images are not supported on this platform";
    return false;
}

bool EncodeJ2k(const CRawImage &image, std::vector<uint8_t> &out) {
    out.clear();
    return false;
}
