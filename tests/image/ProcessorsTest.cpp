/*
 * Checks the single-image processors against hand-worked pixel values: colour to gray, auto
 * contrast, the 3 x 3 median filter and line-element morphology on 1-bit images. Each test builds
 * a tiny image with the ImageTestUtil helpers, runs an operation either into a separate output or
 * in place, and reads the result back with GrayRows or BinaryRows. A return of 1 means the
 * operation ran and 0 means the input depth or content was refused. The tests also check that
 * refused inputs, and the sources of the copying forms, are left as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "image/AutoContrast.h"
#include "image/MedianFilter.h"
#include "image/Morphology.h"
#include "image/RawImage.h"
#include "image/TrueColorToGray.h"
#include "tests/image/ImageTestUtil.h"

namespace {

struct ColorCase {
    // method is cast to GrayMethod without a check, so the table also holds values outside the
    // named methods (-1, -7, 16). All three are expected to turn pure red into 76.
    int method, b, g, r, gray;
};

TEST(ColorToGray, EveryMethodOnKnownPixels) {
    const ColorCase cases[] = {
        {-1, 40, 40, 200, 88},  {-1, 255, 255, 255, 255}, {-1, 0, 0, 255, 76}, {16, 0, 0, 255, 76},
        {-7, 0, 0, 255, 76},    {0, 40, 40, 200, 200},    {0, 100, 100, 100, 110},
        {0, 200, 50, 30, 104},  {0, 255, 255, 255, 255},  {0, 0, 0, 10, 0},
        {1, 1, 2, 3, 3},        {2, 1, 2, 3, 2},          {3, 1, 2, 3, 1},
        {5, 40, 40, 200, 255},  {5, 100, 100, 100, 100},  {5, 200, 50, 30, 0},
        {5, 10, 20, 60, 30},    {6, 30, 180, 60, 255},    {6, 100, 100, 100, 100},
        {6, 40, 40, 200, 0},    {7, 200, 50, 30, 255},    {7, 100, 100, 100, 100},
        {7, 40, 40, 200, 0},    {8, 200, 50, 30, 255},    {8, 40, 40, 200, 0},
        {8, 100, 100, 100, 100}, {8, 100, 120, 90, 245},  {9, 40, 40, 200, 255},
        {9, 200, 50, 30, 255},  {9, 10, 20, 60, 30},      {9, 100, 100, 100, 100},
        {10, 255, 255, 255, 245}, {10, 0, 0, 255, 76},    {10, 40, 40, 200, 87},
        {11, 40, 40, 200, 40},  {11, 30, 180, 60, 30},    {12, 40, 40, 200, 12},
        {12, 100, 100, 100, 110}, {12, 0, 0, 255, 0},     {13, 100, 100, 100, 255},
        {13, 50, 60, 70, 61},   {13, 40, 40, 200, 255},   {14, 200, 50, 30, 30},
        {14, 100, 100, 100, 110}, {14, 40, 40, 200, 12},  {15, 100, 100, 100, 100},
        {15, 40, 40, 200, 58},  {15, 255, 255, 255, 255},
    };
    for (const auto &c : cases) {
        // Both pixels are identical and the check reads the second one, x = 1, so the result
        // cannot come from the first column alone.
        CRawImage img = MakeColor(2, 1, c.b, c.g, c.r);
        CRawImage out;
        ASSERT_EQ(ColorToGray(img, out, static_cast<GrayMethod>(c.method)), 1);
        ASSERT_EQ(out.bitsPerPixel, 8);
        EXPECT_EQ(out.rows[0][1], c.gray)
            << "method " << c.method << " bgr " << c.b << "," << c.g << "," << c.r;
        // The copying form must leave its colour source at 24 bits.
        EXPECT_EQ(img.bitsPerPixel, 24);
    }
}

TEST(ColorToGray, RunningMaximumFollowsRowOrderAndOnlyColourConverts) {
    CRawImage img = MakeColor(3, 1, 0, 0, 0);
    const int bgr[3][3] = {{10, 20, 30}, {50, 5, 10}, {0, 0, 100}};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c) img.rows[0][3 * x + c] = static_cast<uint8_t>(bgr[x][c]);
    // The in-place call replaces the image with an 8-bit one. For these inputs the expected row
    // {10, 50, 0} is each pixel's blue byte.
    ASSERT_EQ(ColorToGrayInPlace(img, static_cast<GrayMethod>(4)), 1);
    EXPECT_EQ(GrayRows(img), (std::vector<std::vector<int>>{{10, 50, 0}}));
    CRawImage out;
    // After the in-place conversion the image is 8-bit, and ColorToGray refuses both it and a
    // 1-bit image with 0, leaving out empty.
    EXPECT_EQ(ColorToGray(img, out, kGrayDropRedStamps), 0);  // now 8-bit
    CRawImage bin = MakeBinary({"#"});
    EXPECT_EQ(ColorToGray(bin, out, kGrayDropRedStamps), 0);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(AutoContrast, StretchesTheOccupiedRange) {
    std::vector<std::vector<int>> ramp(1);
    // Ramp of 51 values, 100 to 150. The stretch maps 100 to 0 and 150 to 255, and x = 25 (value
    // 125) gets 25 * 255 / 50 = 127.5, truncated to 127.
    for (int v = 100; v <= 150; ++v) ramp[0].push_back(v);
    CRawImage gray = MakeGray(ramp);
    ASSERT_EQ(AutoContrastInPlace(gray), 1);
    EXPECT_EQ(gray.rows[0][0], 0);
    EXPECT_EQ(gray.rows[0][25], 127);
    EXPECT_EQ(gray.rows[0][50], 255);

    // Colour: the luma histogram sets the range, every channel is stretched.
    CRawImage color = MakeColor(2, 1, 100, 100, 100);
    color.rows[0][3] = color.rows[0][4] = color.rows[0][5] = 200;
    color.rows[0][0] = 150;  // luma still 105
    CRawImage out;
    ASSERT_EQ(AutoContrast(color, out), 1);
    // The range runs from pixel 0's luma of 105 to pixel 1's 200, a span of 95. Blue 150 maps to
    // 45 * 255 / 95 = 120, and channels at 100 lie below the low end and clamp to 0.
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{(150 - 105) * 255 / 95, 0, 0, 255, 255, 255}}));
    EXPECT_EQ(color.rows[0][0], 150);

    // No spread: unchanged, result 0.
    CRawImage flat = MakeUniform(5, 5, 8, 77);
    // With every pixel at 77 the low and high ends coincide, so nothing is stretched. A 1-bit
    // image is refused in the same way.
    EXPECT_EQ(AutoContrastInPlace(flat), 0);
    EXPECT_EQ(flat.rows[2][2], 77);
    CRawImage bin = MakeBinary({"#."});
    EXPECT_EQ(AutoContrastInPlace(bin), 0);
}

TEST(AutoContrast, ClipsOneInTwoHundredFiftyFifthAtEachEnd) {
    // 510 pixels: N = 2, so the two outliers at each end are ignored.
    CRawImage img = MakeUniform(510, 1, 8, 128);
    img.rows[0][0] = 1;
    img.rows[0][1] = 2;
    img.rows[0][2] = 254;
    img.rows[0][3] = 253;
    for (int x = 4; x < 255; ++x) img.rows[0][x] = 100;
    for (int x = 255; x < 510; ++x) img.rows[0][x] = 200;
    // After clipping two pixels at each end, the low end becomes 100 and the high end 200. So 100
    // maps to 0, 200 to 255, and the clipped outlier 1 clamps to 0.
    ASSERT_EQ(AutoContrastInPlace(img), 1);
    EXPECT_EQ(img.rows[0][4], 0);
    EXPECT_EQ(img.rows[0][300], 255);
    EXPECT_EQ(img.rows[0][0], 0);
}

// Straightforward 3 x 3 median to check the shared-column version against.
int NaiveMedian(const CRawImage &img, int x, int y, int ch, int c) {
    std::vector<int> v;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) v.push_back(img.rows[y + dy][(x + dx) * ch + c]);
    // Partial sort around index 4 of the 9 samples gives the median. The caller must keep x and y
    // at least one pixel from every edge.
    std::nth_element(v.begin(), v.begin() + 4, v.end());
    return v[4];
}

TEST(MedianFilter, InteriorMedianAndBlackFrame) {
    CRawImage gray = MakeGray({{9, 9, 9, 9}, {9, 0, 255, 9}, {9, 1, 2, 9}, {9, 9, 9, 9}});
    CRawImage out;
    ASSERT_EQ(MedianFilter(gray, out), 1);
    // The one-pixel frame is set to 0. Interior pixel (1, 1) sees 9, 9, 9, 9, 0, 255, 9, 1, 2,
    // whose sorted middle value is 9.
    EXPECT_EQ(GrayRows(out), (std::vector<std::vector<int>>{{0, 0, 0, 0}, {0, 9, 9, 0}, {0, 9, 9, 0}, {0, 0, 0, 0}}));

    for (int bpp : {8, 24}) {
        // Noise is generated as an 8-bit image 23 * ch pixels wide, so each row has enough bytes
        // for a 23-pixel row at either depth. Rows are copied one at a time because the padded
        // strides differ (24 and 72 bytes).
        CRawImage noise = MakeNoise(23 * bpp / 8, 17, 7);
        CRawImage img;
        ASSERT_TRUE(img.Create(23, 17, bpp, 300));
        for (int y = 0; y < 17; ++y)
            std::copy(noise.rows[y], noise.rows[y] + img.width * bpp / 8, img.rows[y]);
        ASSERT_EQ(MedianFilter(img, out), 1);
        const int ch = bpp / 8;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x)
                for (int c = 0; c < ch; ++c) {
                    // The outer frame is expected to be black in every channel. Everything inside
                    // must match the naive median.
                    const bool frame = x == 0 || y == 0 || x == 22 || y == 16;
                    ASSERT_EQ(out.rows[y][x * ch + c], frame ? 0 : NaiveMedian(img, x, y, ch, c))
                        << x << "," << y << " ch " << c;
                }
    }
    CRawImage tiny = MakeGray({{5, 5}, {5, 5}});
    ASSERT_EQ(MedianFilterInPlace(tiny), 1);
    // A 2 x 2 image has no interior, so every pixel is frame and becomes 0, yet the call still
    // returns 1.
    EXPECT_EQ(GrayRows(tiny), (std::vector<std::vector<int>>{{0, 0}, {0, 0}}));
    CRawImage bin = MakeBinary({"#"});
    EXPECT_EQ(MedianFilterInPlace(bin), 0);
}

struct MorphCase {
    const char *op;
    // From the cases: direction 1 works down columns, 2 along rows and 3 along both. Directions 0
    // and 7, and size -4, leave the image unchanged but still return 1.
    int direction, size;
    std::vector<std::string> in, want;
};

TEST(Morphology, LineElementsInEachDirection) {
    // Closing with size 5 fills a gap of four white pixels but not a gap of five. Dilation with
    // size 3 extends black two pixels to the left only, and a huge size runs to the image edge.
    const MorphCase cases[] = {
        {"close", 2, 5, {"#....#.."}, {"######.."}},
        {"close", 2, 5, {"#.....#."}, {"#.....#."}},
        {"erode", 2, 3, {"..#####.###"}, {"....###...#"}},
        {"erode", 2, 3, {"###.."}, {"###.."}},  // no white to the left of the run
        {"dilate", 2, 3, {"....#..#"}, {"..######"}},
        {"dilate", 2, 1, {"..#."}, {"..#."}},
        {"dilate", 2, 1000000, {"..#."}, {"###."}},
        {"dilate", 1, 2, {".#", "..", "#.", ".."}, {".#", ".#", "#.", "#."}},
        {"erode", 1, 2, {"#..", "#.#", "##.", ".#."}, {"#..", "#..", "#..", ".#."}},
        {"dilate", 3, 2, {"...", ".#.", "..."}, {"...", "##.", "##."}},
        {"open", 2, 3, {".##.####"}, {"....####"}},
        {"open", 1, 2, {"#", ".", "#", "#"}, {"#", "#", ".", "#"}},  // dilation runs downwards
        {"close", 1, 3, {"#", ".", ".", "#", ".", "."}, {"#", "#", "#", "#", "#", "#"}},
        {"close", 3, 2, {"#.#", "...", "#.#"}, {"###", "###", "###"}},
        {"close", 1, 2, {"#", ".", ".", "#"}, {"#", "#", ".", "."}},  // one-sided elements
        {"dilate", 0, 5, {"#..."}, {"#..."}},
        {"close", 7, 5, {"#..."}, {"#..."}},
        {"erode", 2, -4, {".##."}, {".##."}},
    };
    for (const auto &c : cases) {
        CRawImage img = MakeBinary(c.in);
        const std::string op = c.op;
        const auto along = static_cast<MorphologyDirection>(c.direction);
        // Any op name other than close, open or erode falls through to dilate.
        int ok = op == "close"    ? CloseInPlace(img, along, c.size)
                 : op == "open"   ? OpenInPlace(img, along, c.size)
                 : op == "erode"  ? ErodeInPlace(img, along, c.size)
                                  : DilateInPlace(img, along, c.size);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(BinaryRows(img), c.want) << op << " dir " << c.direction << " size " << c.size;
    }
    CRawImage gray = MakeUniform(4, 4, 8, 0);
    // Morphology accepts only 1-bit images, so 8-bit input returns 0.
    EXPECT_EQ(DilateInPlace(gray, kMorphologyHorizontal, 3), 0);
    EXPECT_EQ(OpenInPlace(gray, kMorphologyBoth, 3), 0);
}

}  // namespace
