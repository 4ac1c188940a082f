// Every step on images it was not made for: nothing may crash or read or
// write outside the image.
#include <gtest/gtest.h>

#include <cmath>

#include "image/steps/CaptureChains.h"
#include "image/steps/CardRegion.h"
#include "image/steps/ProcessStep.h"

namespace {

// Width, height and bits per pixel of a test image; bits of 0 means the image is never created and
// stays empty.
struct Shape {
    int width, height, bits;
};

// Parameterised by the factory id, so each step class is run on every shape below.
class EveryStep : public ::testing::TestWithParam<int> {};

TEST_P(EveryStep, SurvivesEmptyTinyBinaryAndThinImages) {
    const int id = GetParam();
    // The shapes cover an empty image, 1 x 1 and 2 x 2 at 1, 8 and 24 bits, thin strips, and sides
    // up to 100000 pixels long.
    const Shape shapes[] = {{0, 0, 0},  {1, 1, 8},   {2, 2, 8},    {1, 1, 24},  {2, 2, 24},
                            {1, 1, 1},  {2, 2, 1},   {3, 500, 8},  {500, 3, 24}, {9, 9, 1},
                            {64, 48, 1}, {64, 48, 8}, {64, 48, 24}, {4000, 1, 8}, {1, 4000, 24},
                            {100000, 1, 24}, {1, 100000, 8}};
    for (const Shape &s : shapes) {
        auto step = CreateProcessStep(id);
        ASSERT_NE(step, nullptr);
        // The long side goes first and the short side second, as ScaleToImage expects; for the
        // empty shape both are 0.
        step->ScaleToImage(std::max(s.width, s.height), std::min(s.width, s.height));
        CRawImage img;
        if (s.bits != 0) {
            ASSERT_TRUE(img.Create(s.width, s.height, s.bits, 300));
            // Rows are filled up to rowStride rather than width, so padding bytes are patterned
            // too; for example, x = 1 and y = 1 give 48.
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < img.rowStride; ++x)
                    img.rows[y][x] = static_cast<uint8_t>((x * 37 + y * 11) & 0xff);
        }
        // The return value is ignored: only the absence of a crash or an out-of-bounds access is
        // tested.
        step->Process(img);
        // A step may leave the image empty, but one that is not empty must keep positive sides.
        if (!img.IsEmpty()) {
            EXPECT_GT(img.width, 0) << id;
            EXPECT_GT(img.height, 0) << id;
        }
    }
}

// Ids 4, 5 and 19 are left out because the factory returns null for them, and ASSERT_NE would stop
// the test; 7 and 10 make the same classes as 6 and 9.
INSTANTIATE_TEST_SUITE_P(Ids, EveryStep,
                         ::testing::Values(0, 1, 2, 3, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18,
                                           20, 21, 22, 23));

// Parameters are negative, close to INT_MAX, infinite in effect or NaN; SUCCEED records that the
// run reached its end without crashing.
TEST(BadParameters, ExtremeValuesAreHarmless) {
    CRawImage img;
    ASSERT_TRUE(img.Create(120, 80, 8, 300));
    // The product rowStride * 80 covers every row, padding included.
    std::fill(img.pixels, img.pixels + img.rowStride * 80, 150);
    CKXEraseBlackBorderEx(-5000, -5000, 2000000000, 2000000000).Process(img);
    CKXEraseBlackBorderEx(2000000000, 2000000000, -5, -5).Process(img);
    CKXReSizeImage(2000000000, 1).Process(img);
    CKXReSizeImage(-1, -1).Process(img);
    CKXClahe(1e30f, 100000, -2).Process(img);
    CKXClahe(std::nanf(""), 8, 8).Process(img);
    CKXCanny(-3, 7).Process(img);
    CScaleRegion(100000, 2000000000).Process(img);
    CKXMorphology(1, 3, -7, 0).Process(img);
    CKXGrayToBinaryEx({{55, -3}, {6, 1000000}}).Process(img);
    CRawImage color;
    ASSERT_TRUE(color.Create(200, 150, 24, 300));
    CKXAutoRegionInvert(-100000, -100000, 2000000000, 2000000000).Process(color);
    CKXTiltCorrection(false, 0, -1, 1e9).Process(color);
    CKXEvaluateBinary(-1, 999, 0, -5).Process(color);
    SUCCEED();
}

TEST(BadParameters, EnlargingIsBoundedWhateverTheTarget) {
    // A target far above the image asks for ten times each way; a large
    // image must not grow into hundreds of megapixels.
    CRawImage img;
    ASSERT_TRUE(img.Create(3000, 2000, 8, 300));
    CKXReSizeImage(2000000000, 2000000000).Process(img);
    // Tenfold each way on 3000 x 2000 would come to 600 megapixels, so the enlargement must be
    // capped.
    EXPECT_LE(static_cast<long long>(img.width) * img.height, 64LL * 1000 * 1000);
    CRawImage small;
    ASSERT_TRUE(small.Create(100, 60, 8, 300));
    CKXReSizeImage(2000000000, 2000000000).Process(small);
    // For 100 x 60, tenfold gives 1000 x 600, only 0.6 megapixels, so the cap does not take
    // effect.
    EXPECT_EQ(small.width, 1000);  // still the documented tenfold
}

TEST(BadParameters, LargeFramesAreSearchedOnAReducedCopy) {
    CRawImage frame;
    ASSERT_TRUE(frame.Create(5000, 4000, 8, 300));
    // The bright block spans x 1200..3799 and y 1000..2999; the 30-pixel tolerance allows for the
    // coarser grid a reduced search works on.
    for (int y = 1000; y < 3000; ++y)
        std::fill(frame.rows[y] + 1200, frame.rows[y] + 3800, 220);
    CardRegionResult found;
    ASSERT_EQ(FindCardRegion(frame, found), kCardRegionFound);
    EXPECT_NEAR(found.rects[0].left, 1200, 30);
    EXPECT_NEAR(found.rects[0].bottom, 3000, 30);
}

// Sources 0, 1, 10, 11 and 12 each build a chain once, and that chain is run on every shape.
TEST(BadParameters, ChainsRunOnTinyAndOddInputs) {
    for (int source : {0, 1, 10, 11, 12}) {
        ProcessStepList chain;
        ASSERT_TRUE(BuildSourceChain(source, 0, chain));
        for (Shape s : {Shape{1, 1, 24}, Shape{3, 3, 8}, Shape{33, 17, 1}, Shape{0, 0, 0}}) {
            CRawImage img;
            if (s.bits) {
                ASSERT_TRUE(img.Create(s.width, s.height, s.bits, 300));
            }
            // ScaleToImage rewrites the step parameters in place, so each shape scales a fresh
            // copy and the next one starts from the unscaled values.
            ProcessStepList copy(chain);
            copy.ScaleToImage(std::max(s.width, s.height), std::min(s.width, s.height));
            copy.Run(img, nullptr);
        }
    }
}

}  // namespace
