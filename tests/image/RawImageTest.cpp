#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "image/RawImage.h"
#include "tests/image/ImageTestUtil.h"

namespace {

struct StrideCase {
    int width, bpp, stride;
};

TEST(RawImageCreate, PaddedStrideAndInitialInk) {
    const StrideCase cases[] = {{1, 1, 4},  {32, 1, 4},  {33, 1, 8},  {1, 8, 4},
                                {5, 8, 8},  {1, 24, 4},  {3, 24, 12}, {5, 24, 16}};
    for (const auto &c : cases) {
        CRawImage img;
        ASSERT_EQ(img.Create(c.width, 2, c.bpp, 200), 1);
        EXPECT_EQ(img.rowStride, c.stride) << c.width << " x " << c.bpp;
        EXPECT_EQ(img.rowLayout, 1);
        EXPECT_EQ(img.xDpi, 200);
        EXPECT_EQ(img.rows[1], img.pixels + c.stride);
        // Zero bytes: black for gray and colour, white for 1 bit.
        for (int i = 0; i < c.stride * 2; ++i) EXPECT_EQ(img.pixels[i], 0);
    }
}

TEST(RawImageCreate, SameGeometryOnlyClearsAndKeepsResolution) {
    CRawImage img;
    ASSERT_EQ(img.Create(10, 4, 8, 150), 1);
    img.rows[2][3] = 77;
    uint8_t *before = img.pixels;
    ASSERT_EQ(img.Create(10, 4, 8, 600), 1);
    EXPECT_EQ(img.pixels, before);
    EXPECT_EQ(img.xDpi, 150);
    EXPECT_EQ(img.rows[2][3], 0);
}

TEST(RawImageCreate, RefusesBadDepthsAndHostileSizes) {
    const int bad[][3] = {{10, 10, 4},         {10, 10, 32},     {0, 10, 8},
                          {10, 0, 8},          {-5, 10, 8},      {10, -5, 24},
                          {100000, 100000, 8}, {INT32_MAX, 1, 24}, {1, INT32_MAX, 1},
                          {30000, 20000, 24}};
    for (const auto &b : bad) {
        CRawImage img;
        ASSERT_TRUE(img.Create(4, 4, 8, 300));
        EXPECT_EQ(img.Create(b[0], b[1], b[2], 300), 0) << b[0] << "x" << b[1] << "x" << b[2];
        EXPECT_TRUE(img.IsEmpty());
        EXPECT_EQ(img.width, 0);
    }
}

TEST(RawImageCreate, PackedRowsHaveNoPadding) {
    CRawImage img;
    img.xDpi = 123;
    ASSERT_EQ(img.CreatePacked(5, 3, 24), 1);
    EXPECT_EQ(img.rowStride, 15);
    EXPECT_EQ(img.rowLayout, 2);
    EXPECT_EQ(img.xDpi, 123);
    ASSERT_EQ(img.CreatePacked(9, 3, 1), 1);
    EXPECT_EQ(img.rowStride, 2);  // whole bytes even for 1 bit
    EXPECT_EQ(img.CreatePacked(9, 3, 16), 0);
}

TEST(RawImageCopy, DeepCopiesAndEmptySourceEmpties) {
    CRawImage a = MakeGray({{1, 2, 3}, {4, 5, 6}}, 150);
    KxCopyFixed(a.sourcePath, 256, KxFromUtf8("card.png").c_str());
    CRawImage b;
    ASSERT_EQ(b.CopyFrom(a), 1);
    EXPECT_EQ(GrayRows(b), GrayRows(a));
    EXPECT_EQ(b.xDpi, 150);
    EXPECT_EQ(b.sourcePath[0], 0);  // CopyFrom leaves the path alone
    b.rows[0][0] = 99;
    EXPECT_EQ(a.rows[0][0], 1);

    CRawImage c;
    KxCopyFixed(c.sourcePath, 256, KxFromUtf8(std::string(200, 'x')).c_str());
    c = a;  // Assign also takes the path
    EXPECT_EQ(KxToUtf8(c.sourcePath), "card.png");
    CRawImage longPath(a), e;
    KxCopyFixed(longPath.sourcePath, 256, KxFromUtf8(std::string(200, 'y')).c_str());
    e = longPath;  // only the first 128 units travel
    EXPECT_EQ(KxToUtf8(e.sourcePath), std::string(128, 'y'));
    CRawImage d(a);
    EXPECT_EQ(GrayRows(d), GrayRows(a));
    EXPECT_NE(d.pixels, a.pixels);
    EXPECT_NE(d.fileCodec.get(), a.fileCodec.get());

    CRawImage empty;
    EXPECT_EQ(b.CopyFrom(empty), 0);
    EXPECT_TRUE(b.IsEmpty());
    c = empty;
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(a.CopyFrom(a), 1);  // self copy keeps the pixels
    EXPECT_EQ(a.rows[1][2], 6);
}

TEST(RawImageFiles, LoadFailureAndNullPathsAreReported) {
    CRawImage img = MakeUniform(3, 3, 8, 9);
    EXPECT_FALSE(img.Load(nullptr));
    EXPECT_TRUE(img.IsEmpty());
    const KXString missing = KxFromUtf8("/nonexistent/dir/none.bmp");
    EXPECT_FALSE(img.Load(missing.c_str()));
    EXPECT_EQ(KxToUtf8(img.sourcePath), "/nonexistent/dir/none.bmp");
    img.Save(nullptr, 0);  // a null path writes nothing
}

TEST(RawImageCrop, ClampsAndRejectsEmptyRectangles) {
    const CRawImage src = MakeGray({{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}});
    struct Case {
        int l, t, r, b;
        std::vector<std::vector<int>> want;
    } cases[] = {
        {1, 1, 4, 3, {{11, 12, 13}, {21, 22, 23}}},  // through last column and row
        {-5, -5, 2, 1, {{0, 1}}},
        {3, 2, 100, 100, {{23}}},
        {2, 0, 1, 3, {}},  // left > right
        {1, 1, 1, 3, {}},  // empty
        {5, 0, 9, 3, {}},  // outside
    };
    for (const auto &c : cases) {
        CRawImage s(src), dst;
        const int ok = s.Crop(&dst, c.l, c.t, c.r, c.b);
        EXPECT_EQ(ok, c.want.empty() ? 0 : 1) << c.l << "," << c.t << "," << c.r << "," << c.b;
        if (ok) {
            EXPECT_EQ(GrayRows(dst), c.want);
        }
        EXPECT_EQ(GrayRows(s), GrayRows(src));
    }
}

TEST(RawImageCrop, BinaryAtUnalignedColumnsAndInPlace) {
    CRawImage img = MakeBinary({"..#.......#.#.", "#...........##"});
    ASSERT_EQ(img.Crop(nullptr, 2, 0, 14, 2), 1);
    EXPECT_EQ(BinaryRows(img), (std::vector<std::string>{"#.......#.#.", "..........##"}));
    CRawImage color = MakeColor(4, 2, 1, 2, 3);
    color.rows[1][9] = 7;
    CRawImage out;
    ASSERT_EQ(color.Crop(&out, 3, 1, 4, 2), 1);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{7, 2, 3}}));
}

TEST(RawImagePaste, OrsBitsAndClipsNegativeTargets) {
    CRawImage dst = MakeBinary({"#.....", "......", "......"});
    CRawImage src = MakeBinary({"##.", ".#."});
    dst.PasteFrom(src, 0, 0, 3, 2, 4, 1);
    EXPECT_EQ(BinaryRows(dst), (std::vector<std::string>{"#.....", "....##", ".....#"}));
    CRawImage gray = MakeUniform(3, 3, 8, 0);
    CRawImage patch = MakeGray({{1, 2, 3}, {4, 5, 6}});
    gray.PasteFrom(patch, 0, 0, 3, 2, -1, 2);  // starts one column in, clipped below
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}, {2, 3, 0}}));
    CRawImage before(gray);
    gray.PasteFrom(src, 0, 0, 3, 2, 0, 0);  // depth mismatch
    gray.PasteFrom(patch, 0, 0, 3, 2, 5, 5);
    gray.PasteFrom(patch, 0, 0, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    EXPECT_EQ(GrayRows(gray), GrayRows(before));
}

TEST(RawImageInvert, ZeroRectangleMeansWholeImage) {
    CRawImage gray = MakeGray({{0, 100}, {255, 5}});
    ASSERT_EQ(gray.Invert(nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{255, 155}, {0, 250}}));
    CRawImage bin = MakeBinary({"#...", "...."});
    CRawImage out;
    ASSERT_EQ(bin.Invert(&out, 1, 0, 3, 1), 1);
    EXPECT_EQ(BinaryRows(out), (std::vector<std::string>{"###.", "...."}));
    ASSERT_EQ(bin.Invert(nullptr, 2, 0, 2, 2), 1);  // empty: unchanged
    ASSERT_EQ(bin.Invert(nullptr, -3, -3, 99, 99), 1);  // clamped
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{"...#", "####"}));
}

TEST(RawImageFillRect, InkZeroPaintsWhiteOnEveryDepth) {
    CRawImage gray = MakeUniform(3, 3, 8, 0);
    ASSERT_EQ(gray.FillRect(nullptr, 1, 1, 5, 5, 0, 1), 1);  // inclusive, clamped
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 255, 255}, {0, 255, 255}}));
    CRawImage color = MakeColor(2, 1, 0, 0, 0);
    ASSERT_EQ(color.FillRect(nullptr, 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(GrayRows(color), (std::vector<std::vector<int>>{{255, 255, 255, 0, 0, 0}}));
    CRawImage bin = MakeBinary({"###", "###"});
    ASSERT_EQ(bin.FillRect(nullptr, 0, 0, 1, 0, 0, 1), 1);
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{"..#", "###"}));
    ASSERT_EQ(bin.FillRect(nullptr, 0, 1, 0, 1, 1, 1), 1);  // odd ink paints black
    // Colour ink: complement per channel, blue from bits 16-23.
    CRawImage c2 = MakeColor(1, 1, 0, 0, 0);
    ASSERT_TRUE(c2.FillRect(nullptr, 0, 0, 0, 0, 0x102030, 1));
    EXPECT_EQ(GrayRows(c2), (std::vector<std::vector<int>>{{255 - 0x10, 255 - 0x20, 255 - 0x30}}));
}

TEST(RawImageFillRect, OutsideModeKeepsOnlyTheRectangle) {
    CRawImage gray = MakeUniform(4, 4, 8, 7);
    CRawImage out;
    ASSERT_EQ(gray.FillRect(&out, 1, 1, 3, 3, 0, 0), 1);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{
                                 {255, 255, 255, 255}, {255, 7, 7, 255}, {255, 7, 7, 255}, {255, 255, 255, 255}}));
    EXPECT_EQ(gray.rows[0][0], 7);
    CRawImage bin = MakeBinary({"####", "####", "####"});
    ASSERT_EQ(bin.FillRect(nullptr, 1, 0, 3, 2, 0, 0), 1);
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{".##.", ".##.", "...."}));
}

TEST(RawImageBinaryToGray, BlackIsZero) {
    CRawImage bin = MakeBinary({"#.", ".#"});
    CRawImage out;
    ASSERT_EQ(bin.BinaryToGray(&out), 1);
    EXPECT_EQ(out.bitsPerPixel, 8);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{0, 255}, {255, 0}}));
    CRawImage gray = MakeUniform(2, 2, 8, 1);
    EXPECT_EQ(gray.BinaryToGray(&out), 0);
}

TEST(RawImageShrink, BlockAverages) {
    CRawImage bin = MakeBinary({"..##.", "..##.", "#...."});
    CRawImage out;
    ASSERT_EQ(bin.Shrink(&out, 2), 1);
    EXPECT_EQ(out.bitsPerPixel, 8);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{255, 3}}));
    CRawImage gray = MakeGray({{0, 1, 2}, {3, 4, 5}, {6, 7, 100}});
    ASSERT_EQ(gray.Shrink(&out, 3), 1);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{128 / 9}}));
    CRawImage color = MakeColor(2, 2, 10, 20, 31);
    color.rows[0][2] = 30;
    ASSERT_EQ(color.Shrink(nullptr, 2), 1);
    EXPECT_EQ(GrayRows(color), (std::vector<std::vector<int>>{{10, 20, 30}}));
    for (int f : {0, -1, 4, INT32_MAX, INT32_MIN}) EXPECT_EQ(gray.Shrink(&out, f), 0) << f;
    ASSERT_EQ(gray.Shrink(nullptr, 1), 1);
    EXPECT_EQ(gray.width, 3);
}

TEST(RawImageEnlarge, BilinearInFixedPoint) {
    CRawImage gray = MakeGray({{0, 200}}, 72);
    ASSERT_EQ(gray.Enlarge(2.9), 1);
    EXPECT_EQ(gray.xDpi, 300);
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{0, 100, 200, 200}, {0, 100, 200, 200}}));
    CRawImage g3 = MakeGray({{0, 90}});
    ASSERT_EQ(g3.Enlarge(3), 1);
    // Weights 0, 682, 1365 of 2048.
    EXPECT_EQ(g3.rows[0][1], (90 * 682 * 2048) >> 22);
    EXPECT_EQ(g3.rows[0][2], (90 * 1365 * 2048) >> 22);
    CRawImage one = MakeGray({{5}});
    EXPECT_EQ(one.Enlarge(1.5), 1);
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.Enlarge(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(one.Enlarge(1e12), 0);
    EXPECT_EQ(one.width, 1);
    CRawImage wide = MakeUniform(60000, 1, 8, 1);
    EXPECT_EQ(wide.Enlarge(30000), 0);
    CRawImage bin = MakeBinary({"#"});
    EXPECT_EQ(bin.Enlarge(2), 0);
}

TEST(RawImageRotate, QuarterTurnsMapPixelsAndRoundTrip) {
    CRawImage gray = MakeGray({{1, 2, 3}, {4, 5, 6}});
    CRawImage cw, ccw, half;
    ASSERT_EQ(gray.Rotate(&cw, 1, 0), 1);
    EXPECT_EQ(GrayRows(cw), (std::vector<std::vector<int>>{{4, 1}, {5, 2}, {6, 3}}));
    ASSERT_EQ(gray.Rotate(&ccw, 3, 0), 1);
    EXPECT_EQ(GrayRows(ccw), (std::vector<std::vector<int>>{{3, 6}, {2, 5}, {1, 4}}));
    ASSERT_EQ(gray.Rotate(&half, 2, 0), 1);
    EXPECT_EQ(GrayRows(half), (std::vector<std::vector<int>>{{6, 5, 4}, {3, 2, 1}}));

    CRawImage bin = MakeBinary({"#........#", "..#......."});
    CRawImage color = MakeColor(3, 2, 1, 2, 3);
    color.rows[1][0] = 200;
    for (CRawImage *img : {&gray, &bin, &color}) {
        CRawImage copy(*img);
        ASSERT_EQ(copy.Rotate(nullptr, 1, 0), 1);
        EXPECT_EQ(copy.width, img->height);
        ASSERT_EQ(copy.Rotate(nullptr, 3, 0), 1);
        EXPECT_EQ(GrayRows(copy), GrayRows(*img));
        ASSERT_EQ(copy.Rotate(nullptr, 2, 0), 1);
        ASSERT_EQ(copy.Rotate(nullptr, 2, 0), 1);
        EXPECT_EQ(GrayRows(copy), GrayRows(*img));
    }
    ASSERT_EQ(bin.Rotate(nullptr, 1, 0), 1);
    EXPECT_EQ(BinaryRows(bin),
              (std::vector<std::string>{".#", "..", "#.", "..", "..", "..", "..", "..", "..", ".#"}));
    CRawImage same(gray);
    EXPECT_EQ(same.Rotate(nullptr, 0, 1e-8), 1);
    EXPECT_EQ(GrayRows(same), GrayRows(gray));
}

TEST(RawImageOperations, EmptySourceFailsEverywhere) {
    CRawImage empty, dst;
    EXPECT_EQ(empty.Crop(&dst, 0, 0, 1, 1), 0);
    EXPECT_EQ(empty.Invert(&dst, 0, 0, 0, 0), 0);
    EXPECT_EQ(empty.FillRect(&dst, 0, 0, 1, 1, 0, 1), 0);
    EXPECT_EQ(empty.FillRect(&dst, 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(empty.BinaryToGray(&dst), 0);
    EXPECT_EQ(empty.Shrink(&dst, 2), 0);
    EXPECT_EQ(empty.Enlarge(2), 0);
    EXPECT_EQ(empty.Rotate(&dst, 1, 0), 0);
    EXPECT_EQ(empty.RotateEx(&dst, 0, 0.3, true, false, true), 0);
    EXPECT_EQ(empty.ColorToGray(&dst, kGrayDropRedStamps), 0);
    EXPECT_EQ(empty.GrayToBinary(&dst, kBinaryBlockContrast), 0);
    EXPECT_EQ(empty.GrayToBinaryStrips(&dst, 2, kBinaryBlockContrast), 0);
    EXPECT_EQ(empty.MedianFilter(&dst), 0);
    EXPECT_EQ(empty.AutoContrast(&dst), 0);
    EXPECT_EQ(empty.Dilate(3, 3), 0);
    EXPECT_EQ(empty.Close(3, 3), 0);
    EXPECT_EQ(empty.WarpPerspective(&dst, 0, 0, 1, 0, 0, 1, 1, 1, 2, 2), 0);
    EXPECT_EQ(empty.EstimateSkew(), 0.0);
    EXPECT_TRUE(dst.IsEmpty());
}

}  // namespace
