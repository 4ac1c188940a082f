// What each step does to an image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/BasicOperations.h"
#include "image/GrayToBinary.h"
#include "image/SkewEstimation.h"
#include "image/TrueColorToGray.h"
#include "image/steps/ProcessStep.h"
#include "tests/TestPrerequisites.h"
#include "tests/steps/SyntheticCard.h"

namespace {

// Makes an 8-bit, 300 dpi image of w x h and sets every pixel to value; at this depth rows[y][x]
// addresses one byte per pixel.
void FillGray(CRawImage &img, int w, int h, int value) {
    ASSERT_TRUE(img.Create(w, h, 8, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rows[y][x] = static_cast<uint8_t>(value);
}

// Sums GetBit over every pixel, so on the 1-bit results below it is the number of set (black)
// pixels.
int CountBlack(const CRawImage &img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += img.GetBit(x, y);
    return n;
}

// CNoProcess returns 0 and leaves the image empty rather than unchanged.
TEST(NoProcess, LeavesAnEmptyImage) {
    CRawImage img;
    FillGray(img, 10, 10, 100);
    EXPECT_EQ(CNoProcess().Process(img), 0);
    EXPECT_TRUE(img.IsEmpty());
}

// A white 24-bit image becomes 8-bit and stays white, with 1 returned; an image already at 8 bits
// is left as it was, with 0 returned.
TEST(TrueColorToGray, ConvertsOnlyColour) {
    CRawImage color;
    ASSERT_TRUE(color.Create(4, 4, 24, 300));
    std::fill(color.pixels, color.pixels + color.rowStride * 4, 255);
    EXPECT_EQ(CKXTrueColorToGrayEx(-1).Process(color), 1);
    EXPECT_EQ(color.bitsPerPixel, 8);
    EXPECT_EQ(color.rows[2][2], 255);
    CRawImage gray;
    FillGray(gray, 4, 4, 7);
    EXPECT_EQ(CKXTrueColorToGrayEx(0).Process(gray), 0);
    EXPECT_EQ(gray.rows[0][0], 7);
}

// Energy is the mean squared difference over ordered neighbour pairs. A 10 x 10 image has 2 * (9 *
// 10 + 10 * 9) = 360 of them, so the stripes give 2 * 90 * 100 / 360 = 50.
TEST(GradientEnergy, CountsEveryNeighbourPairFromBothSides) {
    CRawImage img;
    FillGray(img, 10, 10, 50);
    EXPECT_FLOAT_EQ(GradientEnergy(img), 0.0f);
    // Vertical stripes 0/10: every horizontal pair differs by 10, vertical
    // pairs by 0: 2 * 9 * 10 * 100 / (400 - 40).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img.rows[y][x] = (x & 1) ? 10 : 0;
    EXPECT_NEAR(GradientEnergy(img), 2.0 * 90 * 100 / 360.0, 1e-3);
    CRawImage small;
    // A 9-wide image scores 0 even though it holds a single 0-to-255 step, so images this narrow
    // are not measured.
    FillGray(small, 9, 50, 0);
    small.rows[3][3] = 255;
    EXPECT_FLOAT_EQ(GradientEnergy(small), 0.0f);
}

// ResolvePasses replaces the automatic pass with a method list chosen by gradient energy and keeps
// explicit passes after it unchanged. On 20 x 20 stripes only the horizontal pairs differ, 760 of
// 1520 ordered pairs, which is where c * c / 2 comes from.
TEST(GrayToBinaryEx, AutomaticChoiceFollowsGradientEnergy) {
    struct Case {
        int step;  // stripe contrast
        int width, height;
        std::vector<std::pair<int, int>> expected;
    };
    // Vertical stripes of contrast c on 20 x 20 give E = c * c / 2.
    const Case cases[] = {
        {8, 20, 20, {{3, 1}, {6, 1}}},     // E = 32
        {10, 20, 20, {{6, 1}, {9, 1}}},    // E = 50
        {12, 20, 20, {{8, 1}}},            // E = 72
        {16, 20, 20, {{9, 1}, {7, 1}}},    // E = 128
        {16, 100, 20, {{9, 1}, {7, 2}}},   // wide: two strips for Otsu
    };
    // In the 100 x 20 case, 3960 of 7760 ordered pairs differ by 16, so E is about 131 and falls
    // in the same band as 128; only the strip count of method 7 changes with width.
    for (const Case &c : cases) {
        CRawImage img;
        FillGray(img, c.width, c.height, 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) img.rows[y][x] = (x & 1) ? c.step : 0;
        // One automatic pass over one strip, then method 6 over three strips. The explicit pass
        // must come out last and untouched, so each expected list gets (6, 3) appended.
        CKXGrayToBinaryEx step({{kAutoBinaryMethod, 1}, {6, 3}});
        auto passes = step.ResolvePasses(img);
        std::vector<std::pair<int, int>> got;
        for (const auto &p : passes) got.emplace_back(p.method, p.strips);
        auto expected = c.expected;
        expected.emplace_back(6, 3);
        EXPECT_EQ(got, expected) << "contrast " << c.step << " E=" << GradientEnergy(img);
    }
}

// Runs kBinaryBlockContrast and kBinaryTwoWindowsLine alone, then a two-pass step with methods 6
// and 9, and requires each output pixel to be black exactly where both single results are. The
// comparison only holds if 6 and 9 name those two methods.
TEST(GrayToBinaryEx, KeepsBlackOnlyWhereEveryPassAgrees) {
    CRawImage card;
    synth::MakeScan(card, 300, 200, 20, 20, 260, 160);
    CRawImage a, b;
    ASSERT_TRUE(GrayToBinaryStrips(card, a, 1, kBinaryBlockContrast));
    // The second single pass may report failure, as long as it left an image to compare against.
    ASSERT_TRUE(GrayToBinaryStrips(card, b, 1, kBinaryTwoWindowsLine) || !b.IsEmpty());
    CRawImage both;
    ASSERT_TRUE(both.CopyFrom(card));
    CKXGrayToBinaryEx({{6, 1}, {9, 1}}).Process(both);
    ASSERT_EQ(both.bitsPerPixel, 1);
    int onlyOne = 0;
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            const bool expected = a.GetBit(x, y) && b.GetBit(x, y);
            ASSERT_EQ(both.GetBit(x, y), expected) << x << "," << y;
            onlyOne += a.GetBit(x, y) != b.GetBit(x, y);
        }
    // At least one pixel must be black in both results, so an all-white output cannot pass the
    // per-pixel check trivially.
    EXPECT_GT(CountBlack(both), 0);
    (void)onlyOne;
}

// Both a 24-bit input and a step built with no passes end with an empty image instead of an
// untouched one.
TEST(GrayToBinaryEx, NonGrayInputOrNoPassesEndEmpty) {
    CRawImage color;
    ASSERT_TRUE(color.Create(20, 20, 24, 300));
    CKXGrayToBinaryEx({{6, 1}}).Process(color);
    EXPECT_TRUE(color.IsEmpty());
    CRawImage gray;
    FillGray(gray, 20, 20, 100);
    CKXGrayToBinaryEx().Process(gray);
    EXPECT_TRUE(gray.IsEmpty());
}

// The scan puts a 1063 x 638 card at (70, 60) on a lid whose noise spans levels 25 to 34. The
// step's limits are scaled to the 1200 x 760 image before Process.
TEST(EraseBlackBorder, CutsTheDarkLidAwayAroundACard) {
    CRawImage scan;
    synth::MakeScan(scan, 1200, 760, 70, 60, 1063, 638);
    CKXEraseBlackBorderEx step(1000, 1000, 9000, 9000);
    step.ScaleToImage(1200, 760);
    EXPECT_EQ(step.Process(scan), 0);
    // Left and top land on the card's first column and row; the right edge
    // is found three bright columns in, the bottom on the last bright row.
    EXPECT_EQ(scan.width, (70 + 1063 - 3) - 70);
    EXPECT_EQ(scan.height, (60 + 638 - 1) - 60);
    // (5, 5) of the result lies in the card's blank margin at 225, which shows the crop starts on
    // the card and not on the lid.
    EXPECT_GT(scan.rows[5][5], 150);
}

// Gray images that are too dark or too bright overall are returned unchanged with 0; a 1-bit image
// is not processed and gives 1.
TEST(EraseBlackBorder, LeavesDarkBrightAndBinaryImagesAlone) {
    CRawImage dark;
    FillGray(dark, 200, 100, 40);  // mean below 70
    CKXEraseBlackBorderEx step(1000, 1000, 9000, 9000);
    step.ScaleToImage(200, 100);
    EXPECT_EQ(step.Process(dark), 0);
    EXPECT_EQ(dark.width, 200);
    CRawImage white;
    FillGray(white, 200, 100, 255);  // mean above 250
    EXPECT_EQ(step.Process(white), 0);
    EXPECT_EQ(white.width, 200);
    CRawImage binary;
    ASSERT_TRUE(binary.Create(200, 100, 1, 300));
    EXPECT_EQ(step.Process(binary), 1);
    EXPECT_EQ(binary.width, 200);
}

// A single dark speck inside a flat field of 200 is replaced by its neighbourhood median, and the
// size stays 12 x 10.
TEST(MedianFilter, RemovesSpecksWithoutDarkeningTheFrame) {
    CRawImage img;
    FillGray(img, 12, 10, 200);
    img.rows[4][5] = 0;
    img.rows[0][0] = 0;
    EXPECT_EQ(CKXMedianFilter().Process(img), 0);
    EXPECT_EQ(img.rows[4][5], 200);
    EXPECT_EQ(img.rows[9][5], 200);  // edge pixels keep their value
    EXPECT_EQ(img.width, 12);
    CRawImage color;
    ASSERT_TRUE(color.Create(6, 6, 24, 300));
    std::fill(color.pixels, color.pixels + color.rowStride * 6, 180);
    // In the 24-bit image, byte 9 of row 3 is the first channel of pixel 3, so the filter must
    // handle each channel on its own to bring back 180.
    color.rows[3][9] = 0;
    CKXMedianFilter().Process(color);
    EXPECT_EQ(color.rows[3][9], 180);
}

// The target is 1400 x 800, and each row's factor is 1400 divided by the width, applied to both
// sides: 600 x 380 with factor 2 becomes 1200 x 760, and 4000 x 2500 divided by 3 becomes 1333 x
// 833.
TEST(ReSizeImage, BringsCardsNearTheWorkingSize) {
    struct Case {
        int w, h, outW, outH;
    };
    const Case cases[] = {
        {4000, 2500, 1333, 833},  // f = 0.35: shrink by max(2, 3)
        {600, 380, 1200, 760},    // f = 2.33: enlarge by 2
        {900, 550, 900, 550},     // f = 1.56: only the integral part counts
        {1400, 800, 1400, 800},
        {100, 60, 1000, 600},     // f limited to 10
    };
    for (const Case &c : cases) {
        CRawImage img;
        FillGray(img, c.w, c.h, 128);
        EXPECT_EQ(CKXReSizeImage(1400, 800).Process(img), 0);
        EXPECT_EQ(img.width, c.outW) << c.w;
        EXPECT_EQ(img.height, c.outH) << c.w;
    }
    CRawImage img;
    FillGray(img, 50, 50, 1);
    // A 0 x 0 target switches the step off: the 50 x 50 image keeps its size and 0 is still
    // returned.
    EXPECT_EQ(CKXReSizeImage(0, 0).Process(img), 0);
    EXPECT_EQ(img.width, 50);
}

// Writing into a folder that does not exist returns 0 and keeps size and pixels. A step with no
// path does the same, and SetPath(nullptr) stores an empty path.
TEST(SaveImage, AFailedWriteChangesNothing) {
    CRawImage img;
    FillGray(img, 20, 10, 90);
    KXString missing = KxFromUtf8("/nonexistent-folder-for-karvex/sub/card.png");
    CKXSaveImage step(missing.c_str());
    EXPECT_EQ(step.Process(img), 0);
    EXPECT_EQ(img.width, 20);
    EXPECT_EQ(img.rows[5][5], 90);
    CKXSaveImage empty;
    EXPECT_EQ(empty.Process(img), 0);
    step.SetPath(nullptr);
    EXPECT_EQ(step.path[0], 0);
}

TEST(SaveImage, WritesToTheGivenPath) {
    CRawImage img;
    FillGray(img, 20, 10, 90);
    const std::string file = ::testing::TempDir() + "karvex-save-step.bmp";
    // Removing any earlier file first means the load below can only find what this step wrote.
    std::remove(file.c_str());
    KXString path = KxFromUtf8(file);
    CKXSaveImage(path.c_str()).Process(img);
    CRawImage back;
    // If reading back fails, the outcome is left to KX_SKIP_UNLESS_CI; otherwise the written width
    // must survive the round trip.
    if (!back.Load(path.c_str())) KX_SKIP_UNLESS_CI() << "file codecs not available";
    EXPECT_EQ(back.width, 20);
    std::remove(file.c_str());
}

// With a clip limit of 1.0 the step returns 0 and every byte of the 160 x 80 scan, row padding
// included, is left as it was.
TEST(Clahe, ClipLimitOfOneOrLessDoesNothing) {
    CRawImage img;
    synth::MakeScan(img, 160, 80, 10, 10, 140, 60);
    CRawImage before;
    ASSERT_TRUE(before.CopyFrom(img));
    EXPECT_EQ(CKXClahe(1.0f, 8, 8).Process(img), 0);
    EXPECT_EQ(0, std::memcmp(img.pixels, before.pixels, static_cast<size_t>(img.rowStride) * 80));
}

// 203 x 101 is cut to the largest multiples of 8, which is 200 x 96, dropping 3 columns and 5 rows
// split around the centre, so pixel (0, 0) is removed.
TEST(Clahe, CutsToTileMultiplesCentredAndSpreadsContrast) {
    CRawImage img;
    FillGray(img, 203, 101, 0);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 203; ++x) img.rows[y][x] = static_cast<uint8_t>(100 + (x + y) % 20);
    img.rows[50][1] = 0;  // widen the gray range to 0..255
    img.rows[60][5] = 255;
    img.rows[0][0] = 255;  // falls in the cut margin: must not matter
    EXPECT_EQ(CKXClahe(20.0f, 8, 8).Process(img), 1);
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 96);
    // The measured window, rows 20..75 by columns 30..169, stays clear of the cut margins and the
    // image border.
    int lo = 255, hi = 0;
    for (int y = 20; y < 76; ++y)
        for (int x = 30; x < 170; ++x) {
            lo = std::min<int>(lo, img.rows[y][x]);
            hi = std::max<int>(hi, img.rows[y][x]);
        }
    // A 20-level texture is spread over most of the range.
    EXPECT_GT(hi - lo, 150);
}

// A uniform image is accepted (1) but unchanged, a 5 x 5 image is too small (0), a 1-bit image is
// refused (0), and a 24-bit image is processed (1) without losing its depth.
TEST(Clahe, UniformSmallAndBinaryImagesStayAsTheyAre) {
    CRawImage flat;
    FillGray(flat, 64, 64, 77);
    EXPECT_EQ(CKXClahe(1.2f, 8, 8).Process(flat), 1);
    EXPECT_EQ(flat.rows[10][10], 77);
    CRawImage tiny;
    FillGray(tiny, 5, 5, 10);
    EXPECT_EQ(CKXClahe(1.2f, 8, 8).Process(tiny), 0);
    EXPECT_EQ(tiny.width, 5);
    CRawImage binary;
    ASSERT_TRUE(binary.Create(64, 64, 1, 300));
    EXPECT_EQ(CKXClahe(1.2f, 8, 8).Process(binary), 0);
    CRawImage color;
    ASSERT_TRUE(color.Create(64, 64, 24, 300));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x) color.rows[y][x] = static_cast<uint8_t>(50 + (x + y) % 60);
    EXPECT_EQ(CKXClahe(1.5f, 8, 8).Process(color), 1);
    EXPECT_EQ(color.bitsPerPixel, 24);
}

// A 220 square on a background of 40, with its edges at columns and rows 20 and 39; every output
// pixel must be 0 or 255.
TEST(Canny, MarksTheOutlineOfASquareOnly) {
    CRawImage img;
    FillGray(img, 60, 60, 40);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x) img.rows[y][x] = 220;
    EXPECT_EQ(CKXCanny(0.4, 0.7).Process(img), 0);
    int onOutline = 0, elsewhere = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint8_t v = img.rows[y][x];
            ASSERT_TRUE(v == 0 || v == 255);
            // nearOutline accepts a band of 2 pixels on either side of each edge, clipped to the
            // square grown by 3 on each side, so any 255 further out counts as elsewhere.
            const bool nearOutline = (std::abs(x - 20) <= 2 || std::abs(x - 39) <= 2 ||
                                      std::abs(y - 20) <= 2 || std::abs(y - 39) <= 2) &&
                                     x >= 17 && x <= 42 && y >= 17 && y <= 42;
            if (v == 255) (nearOutline ? onOutline : elsewhere)++;
        }
    EXPECT_GT(onOutline, 40);
    EXPECT_EQ(elsewhere, 0);
    CRawImage small;
    FillGray(small, 9, 30, 100);
    // On the 9 x 30 image the default step returns 1 and leaves the pixels as they were.
    EXPECT_EQ(CKXCanny().Process(small), 1);
    EXPECT_EQ(small.rows[0][0], 100);
}

// Images no taller than 25 are scaled to 35 rows, with the width growing in proportion but capped
// at 2 * width - 1; taller images are left alone.
TEST(ScaleRegion, EnlargesOnlyLowLineImages) {
    struct Case {
        int w, h, outW, outH;
    };
    const Case cases[] = {
        {100, 20, 175, 35},  // 100 * 35 / 20
        {10, 5, 19, 35},     // limited to 2 * width - 1
        {100, 26, 100, 26},  // taller than maxHeight
    };
    for (const Case &c : cases) {
        CRawImage img;
        FillGray(img, c.w, c.h, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) img.rows[y][x] = static_cast<uint8_t>(x * 255 / c.w);
        EXPECT_EQ(CScaleRegion(25, 35).Process(img), 0);
        EXPECT_EQ(img.width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(img.height, c.outH) << c.w << "x" << c.h;
        // The left column starts at 0 in every row, so it must still be 0 after enlarging.
        EXPECT_EQ(img.rows[img.height - 1][0], 0);
    }
}

// The first argument selects the operation and the last is a minimum height; the 10-row image here
// passes a limit of 0.
TEST(Morphology, WorksOnTallEnoughBinaryImagesOnly) {
    CRawImage img;
    ASSERT_TRUE(img.Create(20, 10, 1, 300));
    img.SetBit(5, 5, true);
    img.SetBit(9, 5, true);
    CKXMorphology(3, 2, 5, 0).Process(img);  // horizontal close fills the 3-pixel gap
    for (int x = 5; x <= 9; ++x) EXPECT_TRUE(img.GetBit(x, 5)) << x;
    CRawImage low;
    ASSERT_TRUE(low.Create(20, 10, 1, 300));
    low.SetBit(5, 5, true);
    CKXMorphology(1, 2, 5, 11).Process(low);  // lower than minHeight
    EXPECT_EQ(CountBlack(low), 1);
    CKXMorphology(9, 2, 5, 0).Process(low);  // unknown operation
    EXPECT_EQ(CountBlack(low), 1);
    CRawImage gray;
    FillGray(gray, 20, 10, 0);
    // An 8-bit image gets 0 back and stays 8-bit.
    EXPECT_EQ(CKXMorphology(1, 3, 3, 0).Process(gray), 0);
    EXPECT_EQ(gray.bitsPerPixel, 8);
}

TEST(AutoRegionInvert, TurnsALightOnDarkPanelDarkOnLight) {
    CRawImage card;
    ASSERT_TRUE(card.Create(400, 300, 24, 300));
    std::fill(card.pixels, card.pixels + card.rowStride * 300, 240);
    // A dark blue panel 200 x 120 with a little white text.
    for (int y = 100; y < 220; ++y)
        for (int x = 50; x < 250; ++x) {
            uint8_t *p = card.rows[y] + 3 * x;
            const bool text = (y % 20 < 6) && (x % 10 < 5);
            p[0] = text ? 250 : 120;
            p[1] = text ? 250 : 30;
            p[2] = text ? 250 : 20;
        }
    // A small dark patch that must stay.
    for (int y = 10; y < 40; ++y)
        for (int x = 300; x < 340; ++x) std::fill(card.rows[y] + 3 * x, card.rows[y] + 3 * x + 3, 10);
    // Region limits are given on a 0..10000 scale and scaled to 400 x 300 before Process.
    CKXAutoRegionInvert step(0, 0, 10000, 10000);
    step.ScaleToImage(400, 300);
    EXPECT_EQ(step.Process(card), 0);
    // Pixel (60, 150) is panel, not text, because 150 % 20 = 10; its third byte, 20, must become
    // 235.
    EXPECT_EQ(card.rows[150][3 * 60 + 2], 255 - 20);   // panel inverted
    EXPECT_EQ(card.rows[20][3 * 310], 10);              // small patch kept
    EXPECT_EQ(card.rows[5][5], 240);                    // background kept
    CRawImage gray;
    FillGray(gray, 200, 200, 0);
    // A gray image is not processed: 1 is returned and its pixels stay 0.
    EXPECT_EQ(step.Process(gray), 1);
    EXPECT_EQ(gray.rows[5][5], 0);
}

TEST(EvaluateBinary, BinarisesGrayAndLeavesOtherDepths) {
    CRawImage card;
    synth::MakeScan(card, 400, 240, 10, 10, 380, 220);
    CKXEvaluateBinary step(10, 6, 1, 1);
    // ChooseMethod must pick one of the two candidates, 10 or 6, for this scan; Process then
    // leaves a 1-bit image with over 100 black pixels.
    const int chosen = step.ChooseMethod(card);
    EXPECT_TRUE(chosen == 10 || chosen == 6);
    step.Process(card);
    EXPECT_EQ(card.bitsPerPixel, 1);
    EXPECT_GT(CountBlack(card), 100);
    CRawImage color;
    ASSERT_TRUE(color.Create(50, 50, 24, 300));
    // A 24-bit image returns 0 and keeps its depth.
    EXPECT_EQ(step.Process(color), 0);
    EXPECT_EQ(color.bitsPerPixel, 24);
}

TEST(TiltCorrection, StraightensATiltedScanAndIgnoresSmallAngles) {
    // A sample scan turned by about -1.9 degrees, its dark margins removed.
    CRawImage card;
    const KXString path = KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/public_0022.jpg");
    if (!card.Load(path.c_str())) KX_SKIP_UNLESS_CI() << "sample card not readable";
    ASSERT_TRUE(ColorToGrayInPlace(card, kGrayDropRedStamps));
    // The card is converted to gray with red stamps dropped, then cropped to the given rectangle.
    ASSERT_TRUE(CropInPlace(card, PixelRect{110, 100, 1150, 700}));
    // skewOf binarises with kBinaryBlockContrast before measuring, so the before and after values
    // come from the same method.
    auto skewOf = [](const CRawImage &img) {
        CRawImage binary;
        EXPECT_TRUE(GrayToBinary(img, binary, kBinaryBlockContrast));
        return EstimateSkew(binary);
    };
    const double before = skewOf(card);
    // The sample must start with skew above 0.02, or the comparison below would prove nothing.
    ASSERT_GT(std::fabs(before), 0.02);

    CRawImage straightened;
    ASSERT_TRUE(straightened.CopyFrom(card));
    // With 0.006 as the third argument the step rotates, and the skew left over must fall below a
    // third of the starting value.
    CKXTiltCorrection(false, 1, 0.006, 0.3).Process(straightened);
    EXPECT_GT(straightened.height, card.height);  // turned into a larger canvas
    EXPECT_LT(std::fabs(skewOf(straightened)), std::fabs(before) / 3);

    CRawImage untouched;
    ASSERT_TRUE(untouched.CopyFrom(card));
    // Raising the third argument to 0.2 must leave the width and every byte identical.
    CKXTiltCorrection(false, 1, 0.2, 0.3).Process(untouched);  // skew below minSkew
    EXPECT_EQ(untouched.width, card.width);
    EXPECT_EQ(0, std::memcmp(untouched.pixels, card.pixels,
                             static_cast<size_t>(card.rowStride) * card.height));
}

}  // namespace
