// Every operation on degenerate images and with hostile arguments: results
// must be 0 or 1 and nothing may read or write out of bounds (run under ASan).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "image/RawImage.h"
#include "tests/image/ImageTestUtil.h"

namespace {

CRawImage MakeAny(int w, int h, int bpp) {
    CRawImage img;
    img.Create(w, h, bpp, 300);
    uint32_t seed = static_cast<uint32_t>(w * 31 + h * 7 + bpp);
    for (int i = 0; i < img.rowStride * img.height; ++i) {
        seed = seed * 1103515245u + 12345u;
        img.pixels[i] = static_cast<uint8_t>(seed >> 16);
    }
    return img;
}

bool ZeroOrOne(int r) { return r == 0 || r == 1; }

TEST(Robustness, EveryOperationOnTinyAndThinImages) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {1, 9}, {9, 1}, {3, 2}, {17, 3}};
    const int rects[][4] = {{0, 0, 0, 0},         {-5, -5, 3, 3},      {1, 1, 1, 1},
                            {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MIN, 5}};
    const double angles[] = {0.3, -2.0, 1e-3, 100.0, std::numeric_limits<double>::infinity()};
    for (const auto &sz : sizes)
        for (int bpp : {1, 8, 24}) {
            const CRawImage base = MakeAny(sz[0], sz[1], bpp);
            SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + "x" + std::to_string(bpp));
            for (const auto &r : rects) {
                CRawImage a(base), b;
                EXPECT_TRUE(ZeroOrOne(a.Crop(&b, r[0], r[1], r[2], r[3])));
                EXPECT_TRUE(ZeroOrOne(a.Invert(&b, r[0], r[1], r[2], r[3])));
                EXPECT_TRUE(ZeroOrOne(a.FillRect(&b, r[0], r[1], r[2], r[3], -1, 1)));
                EXPECT_TRUE(ZeroOrOne(a.FillRect(nullptr, r[0], r[1], r[2], r[3], 0, 0)));
                CRawImage c(base);
                EXPECT_EQ(c.PasteFrom(base, r[0], r[1], r[2], r[3], r[2], r[0]), 0);
                EXPECT_EQ(c.PasteFrom(c, r[0], r[1], r[2], r[3], 1, 1), 0);
            }
            for (int factor : {0, 1, 2, 3, 40, INT_MAX, -4}) {
                CRawImage a(base), b;
                EXPECT_TRUE(ZeroOrOne(a.Shrink(&b, factor)));
                EXPECT_TRUE(ZeroOrOne(a.Enlarge(factor)));
            }
            for (int mode = 0; mode <= 4; ++mode)
                for (double angle : angles) {
                    CRawImage a(base), b;
                    EXPECT_TRUE(ZeroOrOne(a.Rotate(&b, mode, angle)));
                    EXPECT_TRUE(ZeroOrOne(a.RotateEx(&b, mode, angle, true, false, true)));
                    EXPECT_TRUE(ZeroOrOne(a.RotateEx(&b, mode, angle, false, true, false)));
                }
            for (int method = -2; method <= 17; ++method) {
                CRawImage a(base), b;
                EXPECT_TRUE(ZeroOrOne(a.ColorToGray(&b, method)));
                EXPECT_TRUE(ZeroOrOne(a.GrayToBinary(&b, method)));
                EXPECT_TRUE(ZeroOrOne(a.GrayToBinaryStrips(&b, 3, method)));
            }
            CRawImage a(base), b;
            EXPECT_TRUE(ZeroOrOne(a.MedianFilter(&b)));
            EXPECT_TRUE(ZeroOrOne(a.AutoContrast(&b)));
            EXPECT_TRUE(ZeroOrOne(a.BinaryToGray(&b)));
            for (int dir = 0; dir <= 3; ++dir)
                for (int size : {-1, 0, 1, 2, 5, INT_MAX}) {
                    EXPECT_TRUE(ZeroOrOne(a.Dilate(dir, size)));
                    EXPECT_TRUE(ZeroOrOne(a.Erode(dir, size)));
                    EXPECT_TRUE(ZeroOrOne(a.Open(dir, size)));
                    EXPECT_TRUE(ZeroOrOne(a.Close(dir, size)));
                }
            EXPECT_TRUE(ZeroOrOne(a.WarpPerspective(&b, -3, -3, 40, 2, 1, 30, 50, 50, 7, 5)));
            EXPECT_TRUE(std::isfinite(a.EstimateSkew()));
        }
}

}  // namespace
