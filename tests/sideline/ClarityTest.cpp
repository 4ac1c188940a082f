// The sharpness test: the threshold between 80 and 81, the smallest card
// rectangle, the row layouts of each depth, and frames that must not be read
// beyond the bytes the host declares.
#include <gtest/gtest.h>

#include <vector>

#include "SideLineTestSupport.h"
#include "karvex.h"
#include "sideline/ClarityCheck.h"
#include "sideline/SideLineState.h"

namespace {

using namespace sideline_test;

// An 8-bit frame without row padding whose pixel (x, y) is base + a x + b y:
// every neighbour difference squared adds a^2 + b^2.
std::vector<uint8_t> Ramp(int width, int height, int a, int b, int base = 20) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(base + a * x + b * y);
    return frame;
}

TEST(Clarity, EightyIsNotClearEightyOneIs) {
    const PixelRect card{2, 2, 9, 9};
    const std::vector<uint8_t> eighty = Ramp(12, 12, 8, 4);  // 64 + 16
    EXPECT_EQ(ClarityScore(eighty.data(), 12, 12, 8, card), 80);
    EXPECT_EQ(FrameIsClear(eighty.data(), 12, 12, 8, card), 0);
    const std::vector<uint8_t> eightyOne = Ramp(12, 12, 9, 0);
    EXPECT_EQ(ClarityScore(eightyOne.data(), 12, 12, 8, card), 81);
    EXPECT_EQ(FrameIsClear(eightyOne.data(), 12, 12, 8, card), 1);
    const std::vector<uint8_t> uniform(12 * 12, 128);
    EXPECT_EQ(ClarityScore(uniform.data(), 12, 12, 8, card), 0);
}

TEST(Clarity, ACardThreePixelsWideIsExaminedTwoIsNot) {
    const std::vector<uint8_t> frame = Ramp(12, 12, 10, 0);
    // Columns 4..6: two differences a row.
    EXPECT_EQ(ClarityScore(frame.data(), 12, 12, 8, PixelRect{4, 2, 7, 9}), 100);
    EXPECT_EQ(ClarityScore(frame.data(), 12, 12, 8, PixelRect{4, 2, 6, 9}), 0);
    EXPECT_EQ(ClarityScore(frame.data(), 12, 12, 8, PixelRect{4, 2, 7, 4}), 0);
    EXPECT_EQ(ClarityScore(frame.data(), 12, 12, 8, PixelRect{}), 0);
    EXPECT_EQ(ClarityScore(frame.data(), 12, 12, 8, PixelRect{7, 2, 4, 9}), 0);  // inverted
}

TEST(Clarity, EightBitRowsAreReadWithoutPadding) {
    // Width 5: a padded reading would start row 1 three bytes late.
    const std::vector<uint8_t> frame = Ramp(5, 6, 0, 11);
    EXPECT_EQ(ClarityScore(frame.data(), 5, 6, 8, PixelRect{0, 0, 5, 6}), 121);
    // An NV21 frame: its luminance plane is read the same way, the chroma
    // plane not at all.
    std::vector<uint8_t> nv21 = frame;
    nv21.resize(frame.size() + frame.size() / 2, 255);
    EXPECT_EQ(ClarityScore(nv21.data(), 5, 6, 12, PixelRect{0, 0, 5, 6}), 121);
}

TEST(Clarity, ColourRowsArePaddedButNeverReadBeyondTheDeclaredSize) {
    // Width 5: rows of 15 bytes padded to 16. The host declares 5 * 5 * 3 =
    // 75 bytes, which hold four whole padded rows: the fifth is left out.
    std::vector<uint8_t> frame(75, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5 && y * 16 + 3 * x + 2 < 75; ++x)
            for (int k = 0; k < 3; ++k) frame[static_cast<size_t>(y * 16 + 3 * x + k)] = static_cast<uint8_t>(20 * x);
    // Gray method 0 on gray pixels gives 11 v / 10: differences of 22.
    EXPECT_EQ(ClarityScore(frame.data(), 5, 5, 24, PixelRect{0, 0, 5, 5}), 22 * 22);
    // Width 4: rows of 12 bytes need no padding; all rows count.
    std::vector<uint8_t> whole(4 * 4 * 3, 0);
    for (int y = 0; y < 4; ++y)
        for (int k = 0; k < 3; ++k) whole[static_cast<size_t>(y * 12 + 3 + k)] = 100;
    EXPECT_GT(ClarityScore(whole.data(), 4, 4, 24, PixelRect{0, 0, 4, 4}), 80);
}

TEST(Clarity, RectanglesReachingPastTheFrameAndBadFramesAreSafe) {
    const std::vector<uint8_t> frame = Ramp(10, 10, 9, 0);
    EXPECT_EQ(ClarityScore(frame.data(), 10, 10, 8, PixelRect{-50, -50, 5000, 5000}), 81);
    EXPECT_EQ(ClarityScore(frame.data(), 10, 10, 8, PixelRect{20, 20, 40, 40}), 0);
    EXPECT_EQ(ClarityScore(nullptr, 10, 10, 8, PixelRect{0, 0, 10, 10}), 0);
    EXPECT_EQ(ClarityScore(frame.data(), 0, 10, 8, PixelRect{0, 0, 10, 10}), 0);
    EXPECT_EQ(ClarityScore(frame.data(), 10, -10, 8, PixelRect{0, 0, 10, 10}), 0);
    for (int depth : {0, 1, 16, 32})
        EXPECT_EQ(ClarityScore(frame.data(), 10, 10, depth, PixelRect{0, 0, 10, 10}), 0) << depth;
    EXPECT_EQ(ClarityScore(frame.data(), 70000, 70000, 8, PixelRect{0, 0, 10, 10}), 0);
    const uint8_t one = 7;
    EXPECT_EQ(ClarityScore(&one, 1, 1, 8, PixelRect{0, 0, 1, 1}), 0);
}

TEST(Clarity, TheExportJudgesInsideTheLastCardFound) {
    StartOverWithoutEngine();
    const std::vector<uint8_t> frame = Ramp(64, 48, 3, 3, 0);
    EXPECT_EQ(CheckPicIsClearKX(frame.data(), 64, 48, 8), 0);  // no engine
    EXPECT_EQ(InitKarvex(5, KX_TEXT("/tmp/")), 1);
    EXPECT_EQ(CheckPicIsClearKX(frame.data(), 64, 48, 8), 0);  // not initialised
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, KxFromUtf8(BuildData()).c_str()), 0);
    // Right after InitKarvex no card has been found: never clear.
    const std::vector<uint8_t> sharp = Ramp(64, 48, 12, 0, 0);
    EXPECT_EQ(CheckPicIsClearKX(sharp.data(), 64, 48, 8), 0);
    EXPECT_EQ(CheckPicIsClearKX(nullptr, 64, 48, 8), 0);
    FreeKarvex();
}

}  // namespace
