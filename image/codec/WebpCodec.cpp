// Still WebP images through libwebp, decoded straight into the image rows.
#include <webp/decode.h>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

bool DecodeWebp(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    if (!data || size < 12) return false;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
    // Animations need the demuxer; they are not card images.
    if (features.has_animation) return false;
    if (!IsAcceptableSize(features.width, features.height)) return false;
    header.width = features.width;
    header.height = features.height;
    header.bitsPerPixel = 24;
    if (!image) return true;
    if (!AllocateDecoded(*image, header)) return false;
    size_t bytes = static_cast<size_t>(image->rowStride) * static_cast<size_t>(image->height);
    return WebPDecodeBGRInto(data, size, image->pixels, bytes, image->rowStride) != nullptr;
}
