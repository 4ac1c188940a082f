// Decodes arbitrary bytes as an image file. Built once per decoder; the
// KARVEX_FUZZ_<WHAT> definition picks which.
#include <cstddef>
#include <cstdint>

#include "image/RawImage.h"
#include "image/codec/AnyFormatCodec.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Headers are always parsed; pixels only up to this size, so that inputs
// declaring 100-megapixel images do not slow every run to a crawl.
constexpr int64_t kFuzzDecodePixels = 4 * 1000 * 1000;

bool SmallEnough(const ImageHeader &header) {
    return int64_t(header.width) * header.height <= kFuzzDecodePixels;
}

template <typename Decode>
void HeaderThenPixels(const uint8_t *data, size_t size, Decode decode) {
    ImageHeader header;
    if (!decode(data, size, nullptr, header) || !SmallEnough(header)) return;
    CRawImage image;
    if (decode(data, size, &image, header)) {
        // Touch every row so that a short buffer shows up.
        volatile uint8_t sink = 0;
        for (int y = 0; y < image.height; ++y) sink ^= image.rows[y][image.rowStride - 1];
        (void)sink;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
#if defined(KARVEX_FUZZ_IMAGE_READ)
    ImageHeader header;
    if (DecodeAnyFormat(data, size, nullptr, header) && SmallEnough(header)) {
        CRawImage image;
        CAnyFormatCodec().ReadMemory(image, data, size, 0);
    }
#elif defined(KARVEX_FUZZ_BMP)
    HeaderThenPixels(data, size, DecodeBmp);
#elif defined(KARVEX_FUZZ_JPEG)
    HeaderThenPixels(data, size, DecodeJpeg);
#elif defined(KARVEX_FUZZ_PNG)
    HeaderThenPixels(data, size, DecodePng);
#elif defined(KARVEX_FUZZ_TIFF)
    HeaderThenPixels(data, size, DecodeTiff);
    CountTiffPages(data, size);
#elif defined(KARVEX_FUZZ_GIF)
    HeaderThenPixels(data, size, DecodeGif);
    CountGifFrames(data, size);
#elif defined(KARVEX_FUZZ_WEBP)
    HeaderThenPixels(data, size, DecodeWebp);
#elif defined(KARVEX_FUZZ_J2K)
    bool jp2 = SniffImageFormat(data, size) == ImageFormat::Jp2;
    HeaderThenPixels(data, size,
                     [jp2](const uint8_t *d, size_t n, CRawImage *image, ImageHeader &header) {
                         return DecodeJ2k(d, n, jp2, image, header);
                     });
#else
#error "define one KARVEX_FUZZ_<WHAT>"
#endif
    return 0;
}
