#include "image/steps/CardRegion.h"

#include "image/RawImage.h"

int FindCardRegion(int bitsPerPixel, int height, const uint8_t *pixels, int width,
                   CardRegionResult &result) {
    result = CardRegionResult{};
    if (pixels == nullptr || width <= 0 || height <= 0) return kCardRegionBadInput;
    result.rects.push_back({0, 0, width - 1, height - 1});
    if (width < 100 || height < 100 || static_cast<long long>(width) * height < 40000)
        return kCardRegionTooSmall;
    return kCardRegionNotFound;
}

int FindCardRegion(const CRawImage &image, CardRegionResult &result) {
    if (image.IsEmpty()) {
        result = CardRegionResult{};
        return kCardRegionBadInput;
    }
    return FindCardRegion(image.bitsPerPixel, image.height, image.pixels, image.width, result);
}
