/*
 * Tests GrayToBinary, its in-place form and its strip forms. The cases cover ink and paper
 * separation on a synthetic card, the return codes (1 when an image is produced, 0 when refused),
 * the 1-bit output, tiny images, and the thresholds of the block contrast, Otsu, mode, Niblack and
 * two-window card methods. Method numbers are cast straight to BinaryMethod, so out-of-range
 * values reach the function too. CountBlack and MakeCard are shared by the tests, together with
 * the builders from ImageTestUtil.
 */
#include <gtest/gtest.h>

#include "image/GrayToBinary.h"
#include "image/LocalThreshold.h"
#include "image/RawImage.h"
#include "tests/image/ImageTestUtil.h"

namespace {

// Each set bit counts as one black pixel, which is how every test here reads the binary output.
int CountBlack(const CRawImage &bin) {
    int n = 0;
    for (int y = 0; y < bin.height; ++y)
        for (int x = 0; x < bin.width; ++x) n += bin.GetBit(x, y);
    return n;
}

// Paper near 200 with a slight gradient and sparse dark 3-pixel strokes (ink
// under 3 %, as on cards): every
// method must find the strokes and keep open paper white.
CRawImage MakeCard(int w, int h) {
    CRawImage img;
    EXPECT_TRUE(img.Create(w, h, 8, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rows[y][x] = static_cast<uint8_t>(190 + (x * 20) / w);
    for (int line = 0; line < 3; ++line) {
        // For h = 300 the three lines start at rows 75, 135 and 195 and are each 14 rows tall, so
        // they end well inside the image. For h = 48 they start at 12, 21 and 30.
        const int top = h / 4 + line * h / 5;
        // For w = 400 the strokes start at 50, 77, and so on up to 347. That is 12 strokes of 3 x
        // 14 pixels per line, so about 1.3 % of the card is ink.
        for (int x = w / 8; x < w * 7 / 8; x += 27)
            for (int dy = 0; dy < 14; ++dy)
                for (int dx = 0; dx < 3; ++dx) img.rows[top + dy][x + dx] = 30;
    }
    return img;
}

TEST(GrayToBinary, EveryMethodSeparatesInkFromPaper) {
    const CRawImage card = MakeCard(400, 300);
    // The first stroke line starts here; top + 7 is its middle row.
    const int top = 300 / 4;
    for (int method : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10}) {
        // The copy is binarised so that the last check can prove that GrayToBinary leaves its
        // source unchanged.
        CRawImage src(card), bin;
        ASSERT_EQ(GrayToBinary(src, bin, static_cast<BinaryMethod>(method)), 1) << method;
        ASSERT_EQ(bin.bitsPerPixel, 1);
        ASSERT_EQ(bin.width, 400);
        // Column 51 is inside the first stroke (columns 50 to 52) and column 55 lies in the gap
        // before the next stroke at 77.
        EXPECT_TRUE(bin.GetBit(400 / 8 + 1, top + 7)) << "stroke lost, method " << method;
        EXPECT_FALSE(bin.GetBit(400 / 8 + 5, top + 7)) << "gap filled, method " << method;
        // (200, 20) is above the first line, and (390, 290) is right of 7 * w / 8 = 350 and below
        // the last line.
        EXPECT_FALSE(bin.GetBit(200, 20)) << "paper black, method " << method;
        EXPECT_FALSE(bin.GetBit(390, 290)) << "paper black, method " << method;
        EXPECT_EQ(GrayRows(src), GrayRows(card)) << "source changed, method " << method;
    }
}

TEST(GrayToBinary, ResultCodesAndDepths) {
    CRawImage gray = MakeCard(64, 48);
    CRawImage dst;
    EXPECT_EQ(GrayToBinary(gray, dst, kBinaryWhite), 1);
    EXPECT_EQ(CountBlack(dst), 0);
    // Unknown method values return 0 but still leave dst as a blank 1-bit image.
    for (int method : {11, -1, 1000}) {
        EXPECT_EQ(GrayToBinary(gray, dst, static_cast<BinaryMethod>(method)), 0);
        EXPECT_EQ(dst.bitsPerPixel, 1);
        EXPECT_EQ(CountBlack(dst), 0);
    }
    // A 24-bit source is refused before dst is touched, so untouched keeps its 8 bits.
    CRawImage color = MakeColor(4, 4, 1, 2, 3), untouched = MakeUniform(2, 2, 8, 9);
    EXPECT_EQ(GrayToBinary(color, untouched, kBinaryBlockContrast), 0);
    EXPECT_EQ(untouched.bitsPerPixel, 8);
    CRawImage flat = MakeUniform(30, 30, 8, 255);
    EXPECT_EQ(GrayToBinary(flat, dst, kBinaryHistogramValley), 0);  // no valley to split
    EXPECT_EQ(GrayToBinary(flat, dst, kBinaryFuzzy), 0);
    ASSERT_EQ(GrayToBinaryInPlace(gray, kBinaryBlockContrast), 1);
    EXPECT_EQ(gray.bitsPerPixel, 1);
}

// Every method on images of 1 to 3 pixels a side returns 0 or 1. The destination takes the source
// width even when the call returns 0.
TEST(GrayToBinary, TinyImagesNeverFail) {
    for (int w = 1; w <= 3; ++w)
        for (int h = 1; h <= 3; ++h)
            for (int method = 0; method <= 10; ++method) {
                CRawImage img = MakeNoise(w, h, w * 7 + h), dst;
                const int r = GrayToBinary(img, dst, static_cast<BinaryMethod>(method));
                EXPECT_TRUE(r == 0 || r == 1);
                EXPECT_EQ(dst.width, w);
            }
}

TEST(BlockContrast, UniformImagesUseThreshold128) {
    CRawImage dark = MakeUniform(20, 12, 8, 100), bin;
    ASSERT_EQ(GrayToBinary(dark, bin, kBinaryBlockContrast), 1);
    // Value 100 falls below 128 and turns black, except in the first and last rows, which the
    // method leaves white.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(bin.GetBit(x, y), y != 0 && y != 11) << x << "," << y;
    CRawImage light = MakeUniform(20, 12, 8, 200);
    ASSERT_EQ(GrayToBinary(light, bin, kBinaryBlockContrast), 1);
    EXPECT_EQ(CountBlack(bin), 0);
}

TEST(BlockContrast, ContrastBlocksSetTheirOwnThreshold) {
    // Paper 150 with a dark bar: the bar's blocks get threshold (min + max) / 2,
    // which keeps the 150 paper white although it is above 128.
    CRawImage img = MakeUniform(32, 32, 8, 150);
    // The bar covers columns 14 to 17 and rows 12 to 19, so (15, 15) is inside it and (13, 15) is
    // one column to its left.
    for (int y = 12; y < 20; ++y)
        for (int x = 14; x < 18; ++x) img.rows[y][x] = 20;
    // Far paper at 120 takes its threshold from the neighbours, not 128.
    for (int y = 0; y < 32; ++y) img.rows[y][31] = 120;
    CRawImage bin;
    ASSERT_EQ(GrayToBinary(img, bin, kBinaryBlockContrast), 1);
    EXPECT_TRUE(bin.GetBit(15, 15));
    EXPECT_FALSE(bin.GetBit(2, 2));
    EXPECT_FALSE(bin.GetBit(13, 15));  // 3 x 3 sum still mostly paper
}

TEST(Otsu, TwoLevelsSplitBetweenThem) {
    CRawImage img = MakeUniform(40, 40, 8, 200);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; x += 3) img.rows[y][x] = 50;
    CRawImage bin;
    ASSERT_EQ(GrayToBinary(img, bin, kBinaryOtsu), 1);
    // Exactly the columns holding 50 (x % 3 == 0) must be black.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(bin.GetBit(x, y), x % 3 == 0) << x << "," << y;
}

TEST(ModeThreshold, WalksUpToTwentyLevelsBelowTheMode) {
    // Mode 200, few dark pixels: the walk stops at 181, so 180 is black and 181 white.
    CRawImage img = MakeUniform(300, 300, 8, 200);
    img.rows[150][150] = 180;
    img.rows[150][151] = 181;
    img.rows[5][5] = 20;  // outside the sampled centre, still thresholded
    CRawImage bin;
    ASSERT_EQ(GrayToBinary(img, bin, kBinaryHistogramMode), 1);
    EXPECT_TRUE(bin.GetBit(150, 150));
    EXPECT_FALSE(bin.GetBit(151, 150));
    EXPECT_TRUE(bin.GetBit(5, 5));
    // Only the 180 and the far 20 are black; the 181 and all the 200s stay white.
    EXPECT_EQ(CountBlack(bin), 2);
}

TEST(Niblack, SmallImagesAndUnusedLastColumnAndRow) {
    CRawImage small = MakeGray({{100, 200, 100}, {200, 127, 128}});
    CRawImage bin;
    ASSERT_EQ(GrayToBinary(small, bin, kBinaryNiblack), 1);
    // 100 and 127 come out black; 200 and 128 come out white.
    EXPECT_EQ(BinaryRows(bin), (std::vector<std::string>{"#.#", ".#."}));

    CRawImage img = MakeUniform(40, 30, 8, 200);
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x) img.rows[y][x] = 20;
    // The last column and the last row are made black, yet the count stays at the 9 pixels of the
    // 3 x 3 block, so Niblack leaves that column and row white.
    for (int y = 0; y < 30; ++y) img.rows[y][39] = 0;
    for (int x = 0; x < 40; ++x) img.rows[29][x] = 0;
    ASSERT_EQ(GrayToBinary(img, bin, kBinaryNiblack), 1);
    EXPECT_EQ(CountBlack(bin), 9);
    EXPECT_TRUE(bin.GetBit(11, 11));
}

TEST(TwoWindowsCardThreshold, WindowSizesFollowTheLongSide) {
    struct Case {
        int w, h, large, small;
    } cases[] = {{1400, 800, 22, 8}, {1200, 700, 20, 8}, {2400, 1400, 40, 16},
                 {300, 30, 14, 5},   {20, 1000, 9, 6},  {1, 1, -1, 0}};
    for (const auto &c : cases) {
        int b = 0, s = 0;
        // A 1 x 1 image still succeeds, with sizes -1 and 0; only a zero side makes HalfSizes
        // return false.
        ASSERT_TRUE(CTwoWindowsCardThreshold::HalfSizes(c.w, c.h, &b, &s));
        EXPECT_EQ(b, c.large) << c.w << "x" << c.h;
        EXPECT_EQ(s, c.small) << c.w << "x" << c.h;
    }
    int b, s;
    EXPECT_FALSE(CTwoWindowsCardThreshold::HalfSizes(0, 10, &b, &s));
}

TEST(TwoWindowsCardThreshold, TinyImagesUseTheGlobalMean) {
    // 20 x 20 = 400 pixels: mean 100, so 50 is black and 150 white.
    std::vector<std::vector<int>> v(20, std::vector<int>(20, 150));
    for (auto &row : v)
        for (int x = 0; x < 10; ++x) row[x] = 50;
    for (int method : {9, 10}) {
        CRawImage img = MakeGray(v), bin;
        ASSERT_EQ(GrayToBinary(img, bin, static_cast<BinaryMethod>(method)), 1);
        // 200 is the 20 rows times 10 columns of value 50.
        EXPECT_EQ(CountBlack(bin), 200) << method;
        EXPECT_TRUE(bin.GetBit(9, 19));
        EXPECT_FALSE(bin.GetBit(10, 0));
    }
}

TEST(GrayToBinaryStrips, StripsAreBinarisedApart) {
    // Two strips of 1001 columns: 0..499 and 500..1000. Each strip uses its
    // own global mean, so 60 is black in the bright strip only.
    CRawImage img = MakeUniform(1001, 1, 8, 100);
    for (int x = 500; x < 1001; ++x) img.rows[0][x] = 10;
    img.rows[0][499] = 60;
    img.rows[0][500] = 60;
    CRawImage bin;
    // The bright strip's mean truncates to 99 (49960 / 500) and the dark strip's to 10 (5060 /
    // 501). So only the 60 at column 499 falls below its own strip's mean.
    ASSERT_EQ(GrayToBinaryStrips(img, bin, 2, kBinaryTwoWindowsCard), 1);
    EXPECT_EQ(CountBlack(bin), 1);
    EXPECT_TRUE(bin.GetBit(499, 0));
    ASSERT_EQ(GrayToBinaryStrips(img, bin, 1, kBinaryTwoWindowsCard), 1);
    EXPECT_EQ(CountBlack(bin), 500 + 1 + 1 - 2);  // mean 54: the 10s and neither 60

    // Zero or negative strip counts return 0 and leave bin blank at full width.
    for (int strips : {0, -3}) {
        EXPECT_EQ(GrayToBinaryStrips(img, bin, strips, kBinaryTwoWindowsCard), 0);
        EXPECT_EQ(bin.width, 1001);
        EXPECT_EQ(CountBlack(bin), 0);
    }
    CRawImage many;
    // An enormous strip count must give the same bits as a single strip.
    ASSERT_EQ(GrayToBinaryStrips(img, many, INT32_MAX, kBinaryTwoWindowsCard), 1);
    ASSERT_EQ(GrayToBinaryStrips(img, bin, 1, kBinaryTwoWindowsCard), 1);
    EXPECT_EQ(BinaryRows(many), BinaryRows(bin));
    // This runs last because it replaces img with its 1-bit result.
    ASSERT_EQ(GrayToBinaryStripsInPlace(img, 3, kBinaryBlockContrast), 1);
    EXPECT_EQ(img.bitsPerPixel, 1);
}

}  // namespace
