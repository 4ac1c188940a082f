/*
 * Reads a host camera frame into an image and straightens the detected card out of it.
 * HostFrameToImage copies 8 and 24 bit rows, or converts NV21 to blue, green, red.
 * StraightenSideLineCard picks the card's shape with StraightenedIsPortrait and warps its corners
 * onto a fixed-size rectangle. When the warp cannot run it crops the guide frame instead, and
 * failing that it takes the whole frame.
 */
#include "sideline/SideLineRectifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "image/BasicOperations.h"
#include "image/QuadWarp.h"

namespace {

uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

double Distance(const int corners[8], int a, int b) {
    return std::hypot(corners[2 * a] - corners[2 * b], corners[2 * a + 1] - corners[2 * b + 1]);
}

// A coordinate of zero or less counts as unset, so a corner lying on the frame's top or left edge
// also fails this test.
bool AllCornersSet(const int corners[8]) {
    for (int i = 0; i < 8; ++i)
        if (corners[i] <= 0) return false;
    return true;
}

// Whether TL, TR, BR, BL go round a convex quadrilateral of some area: only
// then is there a card to warp.
bool IsWarpableQuad(const int c[8]) {
    // The corners are stored TL, TR, BL, BR, so this order, TL, TR, BR, BL, walks round the
    // quadrilateral.
    const double x[4] = {double(c[0]), double(c[2]), double(c[6]), double(c[4])};
    const double y[4] = {double(c[1]), double(c[3]), double(c[7]), double(c[5])};
    int sign = 0;
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4, k = (i + 2) % 4;
        // This is the cross product of the two edges meeting at corner j. All four must share one
        // nonzero sign, which rules out crossed, concave and degenerate shapes.
        const double cross = (x[j] - x[i]) * (y[k] - y[j]) - (y[j] - y[i]) * (x[k] - x[j]);
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
        // Shoelace sum: a 10 x 10 square adds up to plus or minus 200, giving an area of 100.
        area += x[i] * y[j] - x[j] * y[i];
    }
    return std::fabs(area) / 2 >= 1.0;
}

}  // namespace

void Nv21PixelToBgr(int y, int v, int u, uint8_t bgr[3]) {
    // Pure black and pure white stay gray whatever their chroma.
    if (y == 0 || y == 255) {
        bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(y);
        return;
    }
    const int cv = v - 128, cu = u - 128;
    // Full-range YCbCr coefficients in fixed point, scaled by 10000. Example: y 100 and v 138 give
    // red (1000000 + 140200) / 10000 = 114.
    bgr[2] = Clamp255((10000 * y + 14020 * cv) / 10000);
    bgr[1] = Clamp255((10000 * y - 3441 * cu - 7141 * cv) / 10000);
    bgr[0] = Clamp255((10000 * y + 17720 * cu) / 10000);
}

int HostFrameToImage(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                     CRawImage &image) {
    image.Release();
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 12)
        return kHostFrameUnsupportedDepth;
    if (pixels == nullptr || width <= 0 || height <= 0) return kHostFrameUnreadable;
    const long long count = static_cast<long long>(width) * height;
    if (count > CRawImage::kMaxPixels) return kHostFrameUnreadable;
    // NV21 frames become 24 bit blue, green, red images.
    const int depth = bitsPerPixel == 8 ? 8 : 24;
    try {
        if (!image.Create(width, height, depth, 300)) return kHostFrameUnreadable;
    } catch (const std::bad_alloc &) {
        return kHostFrameUnreadable;
    }
    if (bitsPerPixel != 12) {
        const size_t stride = static_cast<size_t>(CPixelBuffer::PaddedStride(width, depth));
        const size_t rowBytes = static_cast<size_t>(width) * (depth / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.rows[y], pixels + stride * static_cast<size_t>(y), rowBytes);
        return kHostFrameRead;
    }
    const size_t lumaBytes = static_cast<size_t>(count);
    // An NV21 buffer is the luminance plane followed by half as many bytes of interleaved V, U
    // pairs.
    const size_t totalBytes = lumaBytes + lumaBytes / 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t *luma = pixels + static_cast<size_t>(y) * width;
        // Each chroma row serves two luminance rows, and each pair, starting at an even column,
        // serves two columns.
        const size_t pairRow = lumaBytes + static_cast<size_t>(width) * (y / 2);
        uint8_t *out = image.rows[y];
        for (int x = 0; x < width; ++x, out += 3) {
            const size_t pair = pairRow + static_cast<size_t>(x & ~1);
            int v = 128, u = 128;
            // A pair beyond the expected buffer end falls back to the neutral chroma 128, which
            // gives gray.
            if (pair + 1 < totalBytes) {
                v = pixels[pair];
                u = pixels[pair + 1];
            }
            Nv21PixelToBgr(luma[x], v, u, out);
        }
    }
    return kHostFrameRead;
}

bool StraightenedIsPortrait(const int corners[8], int orientation) {
    const bool byOrientation = orientation != 0 && orientation != 2;
    // Without all corners, only the orientation decides: odd quarter turns make the card portrait.
    if (!AllCornersSet(corners)) return byOrientation;
    // A card standing upright in a portrait guide frame, or lying in one,
    // reads as text running across: the corners tell its real shape.
    const double across = Distance(corners, 0, 1) + Distance(corners, 2, 3);
    const double down = Distance(corners, 0, 2) + Distance(corners, 1, 3);
    // Either direction must exceed the other by 15 % to decide. Example: sides summing to 300
    // across and 200 down give landscape.
    if (across > 1.15 * down) return false;
    if (down > 1.15 * across) return true;
    return byOrientation;
}

int StraightenSideLineCard(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                           const int corners[8], int orientation, const PixelRect &guide,
                           StraightenedCard &card) {
    // The card is reset first, so every failure returns an empty card with warped false.
    card = StraightenedCard{};
    CRawImage frame;
    const int read = HostFrameToImage(pixels, width, height, bitsPerPixel, frame);
    if (read != kHostFrameRead) return read;
    card.portrait = StraightenedIsPortrait(corners, orientation);
    try {
        if (AllCornersSet(corners) && IsWarpableQuad(corners)) {
            const int w = card.portrait ? kStraightenedShort : kStraightenedLong;
            const int h = card.portrait ? kStraightenedLong : kStraightenedShort;
            float quad[8];
            for (int i = 0; i < 8; ++i) quad[i] = static_cast<float>(corners[i]);
            card.warped = WarpPerspective(frame, card.image, quad, w, h) && !card.image.IsEmpty();
        }
        // When the warp is skipped or fails, the guide frame crop stands in for the card.
        if (!card.warped &&
            !(Crop(frame, card.image, guide) && !card.image.IsEmpty())) {
            // No usable guide frame either: the whole frame is the card.
            card.image.TakePixels(frame);
        }
    } catch (const std::bad_alloc &) {
        // An allocation failure leaves no partial image behind.
        card.image.Release();
        return kHostFrameUnreadable;
    }
    return card.image.IsEmpty() ? kHostFrameUnreadable : kHostFrameRead;
}
