#include "sideline/ClarityCheck.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/RawImage.h"
#include "image/TrueColorToGray.h"

namespace {

// Gray copy of the rows top..bottom - 1 and columns left..right - 1 of the
// host frame (24 bits through the colour-to-gray method 0).
bool GrayRegion(const uint8_t *pixels, int width, int bitsPerPixel, int left, int top, int right,
                int bottom, CRawImage &gray) {
    const bool colour = bitsPerPixel == 24;
    const size_t stride = colour ? static_cast<size_t>(CPixelBuffer::PaddedStride(width, 24))
                                 : static_cast<size_t>(width);
    const int bytes = colour ? 3 : 1;
    if (!gray.Create(right - left, bottom - top, colour ? 24 : 8, 300)) return false;
    for (int y = top; y < bottom; ++y)
        std::memcpy(gray.rows[y - top], pixels + stride * static_cast<size_t>(y) + static_cast<size_t>(left) * bytes,
                    static_cast<size_t>(right - left) * bytes);
    if (colour && !ColorToGrayInPlace(gray, kGrayDropRedStamps)) return false;
    return !gray.IsEmpty() && gray.bitsPerPixel == 8;
}

}  // namespace

long long ClarityScore(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                       const PixelRect &card) {
    if (pixels == nullptr || width <= 0 || height <= 0) return 0;
    if (bitsPerPixel != 8 && bitsPerPixel != 12 && bitsPerPixel != 24) return 0;
    const long long declared = static_cast<long long>(width) * height;
    if (declared > CRawImage::kMaxPixels) return 0;
    // Rows that can be read whole within the declared size: all of them,
    // except for padded 24-bit rows, whose padding the declared size leaves
    // out.
    int readableRows = height;
    if (bitsPerPixel == 24) {
        const long long stride = CPixelBuffer::PaddedStride(width, 24);
        const long long rowBytes = 3LL * width;
        const long long total = declared * 3;
        readableRows = static_cast<int>(std::min<long long>(height, (total - rowBytes) / stride + 1));
    }
    // The card rectangle comes from the last detection, perhaps on another
    // frame: only what lies inside this one is examined.
    const int left = std::max(card.left, 0), top = std::max(card.top, 0);
    const int right = std::min(card.right, width), bottom = std::min(card.bottom, readableRows);
    if (right - left < 3 || bottom - top < 3) return 0;

    CRawImage gray;
    try {
        // The last examined column and row are right - 1 and bottom - 1.
        if (!GrayRegion(pixels, width, bitsPerPixel, left, top, right, bottom, gray)) return 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    long long sum = 0;
    for (int y = 0; y + 1 < gray.height; ++y) {
        const uint8_t *row = gray.rows[y], *below = gray.rows[y + 1];
        long long rowSum = 0;
        for (int x = 0; x + 1 < gray.width; ++x) {
            const int dx = row[x + 1] - row[x], dy = below[x] - row[x];
            rowSum += dx * dx + dy * dy;
        }
        sum += rowSum;
    }
    return sum / (static_cast<long long>(right - left - 1) * (bottom - top - 1));
}

int FrameIsClear(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                 const PixelRect &card) {
    return ClarityScore(pixels, width, height, bitsPerPixel, card) > kClearScoreAbove ? 1 : 0;
}
