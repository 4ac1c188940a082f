/*
 * Pins down how CRawImage stores pixels and how the basic operations built on it behave: row
 * stride and padding, re-creation, copying and assignment, load failure, crop, paste, invert,
 * painting, keeping a rectangle, binary to gray, shrink, enlarge and quarter turns. Most
 * operations come as a pair, one writing a separate destination and an InPlace form. The tests
 * check the returned 1 or 0 and that the source of the copying form is untouched. PixelRect is
 * {left, top, right, bottom}, with right and bottom exclusive and the rectangle clamped to the
 * image. The last test passes an empty image to every operation and expects 0 and an empty
 * destination.
 */
#include <gtest/gtest.h>

#include <cstring>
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

struct StrideCase {
    int width, bpp, stride;
};

TEST(RawImageCreate, PaddedStrideAndInitialInk) {
    // The stride is the row's byte count rounded up to a multiple of 4. For example, 33 one-bit
    // pixels take 5 bytes, giving 8; 3 pixels at 24 bits take 9 bytes, giving 12; 32 one-bit
    // pixels take exactly 4.
    const StrideCase cases[] = {{1, 1, 4},  {32, 1, 4},  {33, 1, 8},  {1, 8, 4},
                                {5, 8, 8},  {1, 24, 4},  {3, 24, 12}, {5, 24, 16}};
    for (const auto &c : cases) {
        CRawImage img;
        ASSERT_EQ(img.Create(c.width, 2, c.bpp, 200), 1);
        EXPECT_EQ(img.rowStride, c.stride) << c.width << " x " << c.bpp;
        // Create sets rowLayout 1, and rows[1] lying one stride past pixels shows the rows are
        // stored top-down and back to back.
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
    // The same width, height and depth reuse the buffer and zero it, but the new dpi is ignored
    // and xDpi stays 150.
    ASSERT_EQ(img.Create(10, 4, 8, 600), 1);
    EXPECT_EQ(img.pixels, before);
    EXPECT_EQ(img.xDpi, 150);
    EXPECT_EQ(img.rows[2][3], 0);
}

TEST(RawImageCreate, RefusesBadDepthsAndHostileSizes) {
    // Refused: depths other than 1, 8 and 24, zero or negative sizes, and sizes whose byte count
    // is too large (for example 100000 squared, or INT32_MAX pixels at 3 bytes each). Each refusal
    // also empties the valid 4 x 4 image that was there before.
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
    // CreatePacked takes no dpi and keeps the existing xDpi. Its rows are exactly width times
    // bytes per pixel, 5 * 3 = 15, and it sets rowLayout 2.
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
    // CopyFrom copies pixels and dpi but leaves sourcePath alone. Assignment copies the path as
    // well, but only its first 128 units, as the 200-unit path below shows.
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
    // The copy constructor gives the copy its own pixel buffer and its own fileCodec object.
    EXPECT_NE(d.pixels, a.pixels);
    EXPECT_NE(d.fileCodec.get(), a.fileCodec.get());

    CRawImage empty;
    // Copying from an empty image returns 0 and empties the destination. Copying an image onto
    // itself returns 1 and keeps the pixels.
    EXPECT_EQ(b.CopyFrom(empty), 0);
    EXPECT_TRUE(b.IsEmpty());
    c = empty;
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(a.CopyFrom(a), 1);  // self copy keeps the pixels
    EXPECT_EQ(a.rows[1][2], 6);
}

TEST(RawImageFiles, LoadFailureAndNullPathsAreReported) {
    CRawImage img = MakeUniform(3, 3, 8, 9);
    // A null path fails and empties the image. A failed load from a missing file still records the
    // path in sourcePath.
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
        // Each case crops a fresh copy and then checks that the source is unchanged. Cases with
        // left > right, zero width after clamping, or a rectangle wholly outside the image return
        // 0.
        const int ok = Crop(s, dst, PixelRect{c.l, c.t, c.r, c.b});
        EXPECT_EQ(ok, c.want.empty() ? 0 : 1) << c.l << "," << c.t << "," << c.r << "," << c.b;
        if (ok) {
            EXPECT_EQ(GrayRows(dst), c.want);
        }
        EXPECT_EQ(GrayRows(s), GrayRows(src));
    }
}

TEST(RawImageCrop, BinaryAtUnalignedColumnsAndInPlace) {
    CRawImage img = MakeBinary({"..#.......#.#.", "#...........##"});
    // Column 2 is not at a byte boundary, so the 12 remaining pixels must be shifted across byte
    // edges.
    ASSERT_EQ(CropInPlace(img, PixelRect{2, 0, 14, 2}), 1);
    EXPECT_EQ(BinaryRows(img), (std::vector<std::string>{"#.......#.#.", "..........##"}));
    CRawImage color = MakeColor(4, 2, 1, 2, 3);
    color.rows[1][9] = 7;
    CRawImage out;
    // Pixel (3, 1) sits at bytes 9 to 11 of row 1: the 7 written above, then 2 and 3.
    ASSERT_EQ(Crop(color, out, PixelRect{3, 1, 4, 2}), 1);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{7, 2, 3}}));
}

TEST(RawImagePaste, OrsBitsAndClipsNegativeTargets) {
    CRawImage dst = MakeBinary({"#.....", "......", "......"});
    CRawImage src = MakeBinary({"##.", ".#."});
    // The 3 x 2 source lands at (4, 1). Its third column falls past the 6-pixel width and is
    // clipped, and the black pixel at (0, 0) outside the pasted area stays.
    dst.PasteFrom(src, PixelRect{0, 0, 3, 2}, 4, 1);
    EXPECT_EQ(BinaryRows(dst), (std::vector<std::string>{"#.....", "....##", ".....#"}));
    CRawImage gray = MakeUniform(3, 3, 8, 0);
    CRawImage patch = MakeGray({{1, 2, 3}, {4, 5, 6}});
    // With x = -1, source column 0 is dropped and values 2 and 3 land in columns 0 and 1. With y =
    // 2 only source row 0 fits.
    gray.PasteFrom(patch, PixelRect{0, 0, 3, 2}, -1, 2);  // starts one column in, clipped below
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}, {2, 3, 0}}));
    CRawImage before(gray);
    // PasteFrom returns nothing, so these cases — a depth mismatch, a target outside the image,
    // and extreme rectangle and offset values — are checked only by the pixels staying as they
    // were.
    gray.PasteFrom(src, PixelRect{0, 0, 3, 2}, 0, 0);  // depth mismatch
    gray.PasteFrom(patch, PixelRect{0, 0, 3, 2}, 5, 5);
    gray.PasteFrom(patch, PixelRect{0, 0, INT32_MAX, INT32_MAX}, INT32_MIN, INT32_MIN);
    EXPECT_EQ(GrayRows(gray), GrayRows(before));
}

TEST(RawImageInvert, WholeImageOrClampedRectangle) {
    CRawImage gray = MakeGray({{0, 100}, {255, 5}});
    ASSERT_EQ(InvertInPlace(gray), 1);
    // An 8-bit pixel becomes 255 - v.
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{255, 155}, {0, 250}}));
    CRawImage bin = MakeBinary({"#...", "...."});
    CRawImage out;
    ASSERT_EQ(Invert(bin, out, PixelRect{1, 0, 3, 1}), 1);
    EXPECT_EQ(BinaryRows(out), (std::vector<std::string>{"###.", "...."}));
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{"#...", "...."}));  // source kept
    ASSERT_EQ(InvertInPlace(bin, PixelRect{1, 0, 3, 1}), 1);
    EXPECT_EQ(BinaryRows(bin), BinaryRows(out));
    // An empty rectangle still returns 1 and changes nothing. An oversized one clamps to the whole
    // image and flips every bit: "###." becomes "...#" and "...." becomes "####".
    ASSERT_EQ(InvertInPlace(bin, PixelRect{2, 0, 2, 2}), 1);  // empty: unchanged
    ASSERT_EQ(InvertInPlace(bin, PixelRect{-3, -3, 99, 99}), 1);  // clamped
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{"...#", "####"}));
}

TEST(RawImagePaintRect, InkZeroPaintsWhiteOnEveryDepth) {
    CRawImage gray = MakeUniform(3, 3, 8, 0);
    // Ink 0 is white at every depth. The rectangle clamps to columns and rows 1 to 2.
    ASSERT_EQ(PaintRectInPlace(gray, PixelRect{1, 1, 6, 6}, 0), 1);  // clamped
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 255, 255}, {0, 255, 255}}));
    CRawImage color = MakeColor(2, 1, 0, 0, 0);
    ASSERT_EQ(PaintRectInPlace(color, PixelRect{0, 0, 1, 1}, 0), 1);
    EXPECT_EQ(GrayRows(color), (std::vector<std::vector<int>>{{255, 255, 255, 0, 0, 0}}));
    CRawImage bin = MakeBinary({"###", "###"});
    ASSERT_EQ(PaintRectInPlace(bin, PixelRect{0, 0, 2, 1}, 0), 1);
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{"..#", "###"}));
    ASSERT_EQ(PaintRectInPlace(bin, PixelRect{0, 1, 1, 2}, 1), 1);  // odd ink paints black
    // Colour ink: complement per channel, blue from bits 16-23.
    CRawImage c2 = MakeColor(1, 1, 0, 0, 0);
    // Ink 0x102030 gives blue 0x10, green 0x20 and red 0x30, each stored complemented: 239, 223,
    // 207.
    ASSERT_TRUE(PaintRectInPlace(c2, PixelRect{0, 0, 1, 1}, 0x102030));
    EXPECT_EQ(GrayRows(c2), (std::vector<std::vector<int>>{{255 - 0x10, 255 - 0x20, 255 - 0x30}}));
}

TEST(RawImageKeepOnlyRect, EverythingElseTurnsWhite) {
    CRawImage gray = MakeUniform(4, 4, 8, 7);
    CRawImage out;
    // Everything outside the rectangle becomes white (255) and the inside is copied. The source
    // keeps its 7s.
    ASSERT_EQ(KeepOnlyRect(gray, out, PixelRect{1, 1, 3, 3}), 1);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{
                                 {255, 255, 255, 255}, {255, 7, 7, 255}, {255, 7, 7, 255}, {255, 255, 255, 255}}));
    EXPECT_EQ(gray.rows[0][0], 7);
    CRawImage bin = MakeBinary({"####", "####", "####"});
    ASSERT_EQ(KeepOnlyRectInPlace(bin, PixelRect{1, 0, 3, 2}), 1);
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{".##.", ".##.", "...."}));
}

TEST(RawImageBinaryToGray, BlackIsZero) {
    CRawImage bin = MakeBinary({"#.", ".#"});
    CRawImage out;
    // The output is 8-bit, with black bits becoming 0 and white becoming 255. 8-bit input is
    // refused.
    ASSERT_EQ(BinaryToGray(bin, out), 1);
    EXPECT_EQ(out.bitsPerPixel, 8);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{0, 255}, {255, 0}}));
    CRawImage gray = MakeUniform(2, 2, 8, 1);
    EXPECT_EQ(BinaryToGray(gray, out), 0);
}

TEST(RawImageShrink, BlockAverages) {
    CRawImage bin = MakeBinary({"..##.", "..##.", "#...."});
    CRawImage out;
    // The output is 8-bit with whole blocks only: 5 / 2 gives 2 columns and 3 / 2 gives 1 row. The
    // all-white block gives 255.
    ASSERT_EQ(Shrink(bin, out, 2), 1);
    EXPECT_EQ(out.bitsPerPixel, 8);
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{255, 3}}));
    CRawImage gray = MakeGray({{0, 1, 2}, {3, 4, 5}, {6, 7, 100}});
    ASSERT_EQ(Shrink(gray, out, 3), 1);
    // The block sum is 0 + 1 + ... + 7 + 100 = 128, and the average 128 / 9 truncates to 14.
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{128 / 9}}));
    CRawImage color = MakeColor(2, 2, 10, 20, 31);
    color.rows[0][2] = 30;
    ASSERT_EQ(ShrinkInPlace(color, 2), 1);
    // Red averages 30, 31, 31, 31 to 123 / 4, truncated to 30. Blue and green stay at 10 and 20.
    EXPECT_EQ(GrayRows(color), (std::vector<std::vector<int>>{{10, 20, 30}}));
    // Factor 4 is larger than the 3-pixel image and is refused, as are zero, negative and extreme
    // factors. Factor 1 succeeds and changes nothing.
    for (int f : {0, -1, 4, INT32_MAX, INT32_MIN}) EXPECT_EQ(Shrink(gray, out, f), 0) << f;
    ASSERT_EQ(ShrinkInPlace(gray, 1), 1);
    EXPECT_EQ(gray.width, 3);
}

TEST(RawImageEnlarge, BilinearInFixedPoint) {
    CRawImage gray = MakeGray({{0, 200}}, 72);
    ASSERT_EQ(EnlargeInPlace(gray, 2.9), 1);
    EXPECT_EQ(gray.xDpi, 300);
    // The right-hand column repeats 200 because there is no pixel beyond it to blend toward.
    EXPECT_EQ(GrayRows(gray), (std::vector<std::vector<int>>{{0, 100, 200, 200}, {0, 100, 200, 200}}));
    CRawImage g3 = MakeGray({{0, 90}});
    ASSERT_EQ(EnlargeInPlace(g3, 3), 1);
    // Weights 0, 682, 1365 of 2048.
    EXPECT_EQ(g3.rows[0][1], (90 * 682 * 2048) >> 22);
    // Each weight is scaled by 2048 and then shifted by 22 bits, dividing by 2048 twice. This
    // gives 90 * 682 / 2048 = 29 and 90 * 1365 / 2048 = 59, both truncated.
    EXPECT_EQ(g3.rows[0][2], (90 * 1365 * 2048) >> 22);
    CRawImage one = MakeGray({{5}});
    // A 1 x 1 image stays one pixel wide at factor 1.5, and NaN also returns 1. A factor of 1e12,
    // or a 60000-pixel row enlarged 30000 times, is refused with 0 and leaves the width unchanged.
    EXPECT_EQ(EnlargeInPlace(one, 1.5), 1);
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(EnlargeInPlace(one, std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(EnlargeInPlace(one, 1e12), 0);
    EXPECT_EQ(one.width, 1);
    CRawImage wide = MakeUniform(60000, 1, 8, 1);
    EXPECT_EQ(EnlargeInPlace(wide, 30000), 0);
    CRawImage bin = MakeBinary({"#"});
    EXPECT_EQ(EnlargeInPlace(bin, 2), 0);
}

TEST(RawImageRotate, QuarterTurnsMapPixelsAndRoundTrip) {
    CRawImage gray = MakeGray({{1, 2, 3}, {4, 5, 6}});
    CRawImage cw, ccw, half;
    ASSERT_EQ(QuarterTurn(gray, cw, 1), 1);
    // Turning clockwise makes each output row a source column read bottom-up: column 0 is 4 then
    // 1.
    EXPECT_EQ(GrayRows(cw), (std::vector<std::vector<int>>{{4, 1}, {5, 2}, {6, 3}}));
    ASSERT_EQ(QuarterTurn(gray, ccw, 3), 1);
    EXPECT_EQ(GrayRows(ccw), (std::vector<std::vector<int>>{{3, 6}, {2, 5}, {1, 4}}));
    ASSERT_EQ(QuarterTurn(gray, half, 2), 1);
    EXPECT_EQ(GrayRows(half), (std::vector<std::vector<int>>{{6, 5, 4}, {3, 2, 1}}));

    CRawImage bin = MakeBinary({"#........#", "..#......."});
    CRawImage color = MakeColor(3, 2, 1, 2, 3);
    color.rows[1][0] = 200;
    // For each depth, a quarter turn and its inverse, and two half turns, must give back the
    // original. The 10-pixel binary rows cross a byte boundary.
    for (CRawImage *img : {&gray, &bin, &color}) {
        CRawImage copy(*img);
        ASSERT_EQ(QuarterTurnInPlace(copy, 1), 1);
        EXPECT_EQ(copy.width, img->height);
        ASSERT_EQ(QuarterTurnInPlace(copy, 3), 1);
        EXPECT_EQ(GrayRows(copy), GrayRows(*img));
        ASSERT_EQ(QuarterTurnInPlace(copy, 2), 1);
        ASSERT_EQ(QuarterTurnInPlace(copy, 2), 1);
        EXPECT_EQ(GrayRows(copy), GrayRows(*img));
    }
    ASSERT_EQ(QuarterTurnInPlace(bin, 1), 1);
    // A clockwise turn of a 2-row image maps (x, y) to (1 - y, x). So (0, 0) goes to (1, 0), (2,
    // 1) goes to (0, 2), and (9, 0) goes to (1, 9).
    EXPECT_EQ(BinaryRows(bin),
              (std::vector<std::string>{".#", "..", "#.", "..", "..", "..", "..", "..", "..", ".#"}));
    CRawImage same;
    // A slope of 1e-8 is small enough that the rotation leaves every pixel where it was.
    EXPECT_EQ(RotateBySlope(gray, same, 1e-8), 1);
    EXPECT_EQ(GrayRows(same), GrayRows(gray));
}

TEST(RawImageOperations, EmptySourceFailsEverywhere) {
    CRawImage empty, dst;
    EXPECT_EQ(Crop(empty, dst, PixelRect{0, 0, 1, 1}), 0);
    EXPECT_EQ(Invert(empty, dst, PixelRect{0, 0, 0, 0}), 0);
    EXPECT_EQ(PaintRect(empty, dst, PixelRect{0, 0, 2, 2}, 0), 0);
    EXPECT_EQ(KeepOnlyRect(empty, dst, PixelRect{0, 0, 1, 1}), 0);
    EXPECT_EQ(BinaryToGray(empty, dst), 0);
    EXPECT_EQ(Shrink(empty, dst, 2), 0);
    EXPECT_EQ(EnlargeInPlace(empty, 2), 0);
    EXPECT_EQ(QuarterTurn(empty, dst, 1), 0);
    EXPECT_EQ(RotateByAngle(empty, dst, 0.3, RotationOptions{true, false, true}), 0);
    EXPECT_EQ(ColorToGray(empty, dst, kGrayDropRedStamps), 0);
    EXPECT_EQ(GrayToBinary(empty, dst, kBinaryBlockContrast), 0);
    EXPECT_EQ(GrayToBinaryStrips(empty, dst, 2, kBinaryBlockContrast), 0);
    EXPECT_EQ(MedianFilter(empty, dst), 0);
    EXPECT_EQ(AutoContrast(empty, dst), 0);
    EXPECT_EQ(DilateInPlace(empty, kMorphologyBoth, 3), 0);
    EXPECT_EQ(CloseInPlace(empty, kMorphologyBoth, 3), 0);
    EXPECT_EQ(Warp(empty, dst, {0, 0, 1, 0, 0, 1, 1, 1}, 2, 2), 0);
    // Skew estimation on an empty image is expected to give exactly 0.0, not a failure code.
    EXPECT_EQ(EstimateSkew(empty), 0.0);
    EXPECT_TRUE(dst.IsEmpty());
}

}  // namespace
