// Every operation on degenerate images and with hostile arguments: nothing
// may read or write out of bounds (run under ASan).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "image/AutoContrast.h"
#include "image/BasicOperations.h"
#include "image/GrayToBinary.h"
#include "image/MedianFilter.h"
#include "image/Morphology.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "image/SkewEstimation.h"
#include "image/TrueColorToGray.h"
#include "tests/image/ImageTestUtil.h"

namespace {

// If Create refuses the size or depth, the empty image is returned. Otherwise every byte, padding
// included, gets a repeatable value, and the seed mixes in size and depth so each shape gets
// different content.
CRawImage MakeAny(int w, int h, int bpp) {
    CRawImage img;
    if (!img.Create(w, h, bpp, 300)) return img;
    uint32_t seed = static_cast<uint32_t>(w * 31 + h * 7 + bpp);
    for (int i = 0; i < img.rowStride * img.height; ++i) {
        seed = seed * 1103515245u + 12345u;
        img.pixels[i] = static_cast<uint8_t>(seed >> 16);
    }
    return img;
}

// Success or failure are both fine here; only the memory accesses count.
void AnyResult(bool) {}

TEST(Robustness, EveryOperationOnTinyAndThinImages) {
    // One-pixel-wide and one-pixel-tall shapes make neighbourhood operations meet two opposite
    // edges at once.
    const int sizes[][2] = {{1, 1}, {2, 2}, {1, 9}, {9, 1}, {3, 2}, {17, 3}};
    // The rectangles include empty, inverted and full-int-range ones, where right - left overflows
    // an int.
    const int rects[][4] = {{0, 0, 0, 0},         {-5, -5, 3, 3},      {1, 1, 1, 1},
                            {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MIN, 5}};
    const double angles[] = {0.3, -2.0, 1e-3, 100.0, std::numeric_limits<double>::infinity()};
    for (const auto &sz : sizes)
        for (int bpp : {1, 8, 24}) {
            const CRawImage base = MakeAny(sz[0], sz[1], bpp);
            SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + "x" + std::to_string(bpp));
            for (const auto &r : rects) {
                CRawImage a(base), b;
                AnyResult(Crop(a, b, PixelRect{r[0], r[1], r[2], r[3]}));
                AnyResult(Invert(a, b, PixelRect{r[0], r[1], r[2], r[3]}));
                AnyResult(PaintRect(a, b, PixelRect{r[0], r[1], r[2], r[3]}, -1));
                AnyResult(KeepOnlyRectInPlace(a, PixelRect{r[0], r[1], r[2], r[3]}));
                CRawImage c(base);
                // The target offsets come from the rectangle values themselves. The second call
                // pastes an image into itself, so source and destination share one buffer.
                c.PasteFrom(base, PixelRect{r[0], r[1], r[2], r[3]}, r[2], r[0]);
                c.PasteFrom(c, PixelRect{r[0], r[1], r[2], r[3]}, 1, 1);
            }
            // EnlargeInPlace receives the int factors converted to double, including INT_MAX and
            // negative values.
            for (int factor : {0, 1, 2, 3, 40, INT_MAX, -4}) {
                CRawImage a(base), b;
                AnyResult(Shrink(a, b, factor));
                AnyResult(EnlargeInPlace(a, factor));
            }
            // Turns -1 and 4 lie outside 1 to 3.
            for (int turns = -1; turns <= 4; ++turns) {
                CRawImage a(base), b;
                AnyResult(QuarterTurn(a, b, turns));
                AnyResult(QuarterTurnInPlace(a, turns));
            }
            for (double angle : angles) {
                CRawImage a(base), b;
                AnyResult(RotateBySlope(a, b, angle));
                AnyResult(RotateByAngle(a, b, angle, RotationOptions{true, false, true}));
                AnyResult(RotateByAngle(a, b, angle, RotationOptions{false, true, false}));
            }
            // Values from -2 to 17 are cast to the enums without a check, running past the named
            // methods.
            for (int method = -2; method <= 17; ++method) {
                CRawImage a(base), b;
                AnyResult(ColorToGray(a, b, static_cast<GrayMethod>(method)));
                AnyResult(GrayToBinary(a, b, static_cast<BinaryMethod>(method)));
                AnyResult(GrayToBinaryStrips(a, b, 3, static_cast<BinaryMethod>(method)));
            }
            // a is not reset between the calls that follow. Each later operation, including every
            // morphology call, runs on whatever the earlier ones left, possibly a refused or
            // changed image.
            CRawImage a(base), b;
            AnyResult(MedianFilter(a, b));
            AnyResult(AutoContrast(a, b));
            AnyResult(BinaryToGray(a, b));
            for (int dir = 0; dir <= 3; ++dir)
                for (int size : {-1, 0, 1, 2, 5, INT_MAX}) {
                    AnyResult(DilateInPlace(a, static_cast<MorphologyDirection>(dir), size));
                    AnyResult(ErodeInPlace(a, static_cast<MorphologyDirection>(dir), size));
                    AnyResult(OpenInPlace(a, static_cast<MorphologyDirection>(dir), size));
                    AnyResult(CloseInPlace(a, static_cast<MorphologyDirection>(dir), size));
                }
            // Some corners lie outside the source and the quadrilateral is irregular.
            AnyResult(Warp(a, b, {-3, -3, 40, 2, 1, 30, 50, 50}, 7, 5));
            // The skew estimate must stay finite whatever state a is in after the calls above.
            EXPECT_TRUE(std::isfinite(EstimateSkew(a)));
        }
}

}  // namespace
