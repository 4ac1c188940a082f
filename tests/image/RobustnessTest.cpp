// Every operation on degenerate images and with hostile arguments: nothing
// may read or write out of bounds (run under ASan).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "image/RawImage.h"
#include "tests/image/ImageTestUtil.h"

namespace {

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
                AnyResult(a.Crop(&b, r[0], r[1], r[2], r[3]));
                AnyResult(a.Invert(&b, r[0], r[1], r[2], r[3]));
                AnyResult(a.FillRect(&b, r[0], r[1], r[2], r[3], -1, 1));
                AnyResult(a.FillRect(nullptr, r[0], r[1], r[2], r[3], 0, 0));
                CRawImage c(base);
                c.PasteFrom(base, r[0], r[1], r[2], r[3], r[2], r[0]);
                c.PasteFrom(c, r[0], r[1], r[2], r[3], 1, 1);
            }
            for (int factor : {0, 1, 2, 3, 40, INT_MAX, -4}) {
                CRawImage a(base), b;
                AnyResult(a.Shrink(&b, factor));
                AnyResult(a.Enlarge(factor));
            }
            for (int mode = 0; mode <= 4; ++mode)
                for (double angle : angles) {
                    CRawImage a(base), b;
                    AnyResult(a.Rotate(&b, mode, angle));
                    AnyResult(a.RotateEx(&b, mode, angle, true, false, true));
                    AnyResult(a.RotateEx(&b, mode, angle, false, true, false));
                }
            for (int method = -2; method <= 17; ++method) {
                CRawImage a(base), b;
                AnyResult(a.ColorToGray(&b, static_cast<GrayMethod>(method)));
                AnyResult(a.GrayToBinary(&b, static_cast<BinaryMethod>(method)));
                AnyResult(a.GrayToBinaryStrips(&b, 3, static_cast<BinaryMethod>(method)));
            }
            CRawImage a(base), b;
            AnyResult(a.MedianFilter(&b));
            AnyResult(a.AutoContrast(&b));
            AnyResult(a.BinaryToGray(&b));
            for (int dir = 0; dir <= 3; ++dir)
                for (int size : {-1, 0, 1, 2, 5, INT_MAX}) {
                    AnyResult(a.Dilate(dir, size));
                    AnyResult(a.Erode(dir, size));
                    AnyResult(a.Open(dir, size));
                    AnyResult(a.Close(dir, size));
                }
            AnyResult(a.WarpPerspective(&b, -3, -3, 40, 2, 1, 30, 50, 50, 7, 5));
            EXPECT_TRUE(std::isfinite(a.EstimateSkew()));
        }
}

}  // namespace
