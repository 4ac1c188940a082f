/*
 * Exercises the C entry points ZYRAX_KernelInit, ZYRAX_SetRange, ZYRAX_Recognize and
 * ZYRAX_KernelEnd over a caller-owned workspace buffer. The fixture initialises one workspace with
 * the small dictionary and range 255 before each test and ends it afterwards. Each reading fills
 * ten codes, best first, with ten distances; a 0 code ends the list, and 0xFFFF alone marks a
 * rejected crop. Further tests cover bad arguments, unusable workspaces and two workspaces used
 * side by side.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "TestDictionary.h"
#include "kernel/CharGroups.h"
#include "kernel/GlyphCore.h"
#include "tests/TestPrerequisites.h"

namespace {

class Kernel : public ::testing::Test {
protected:
    void SetUp() override {
        if (glyphtest::SmallDictionary().empty()) KX_SKIP_UNLESS_CI() << "no test font installed";
        ASSERT_EQ(ZYRAX_KernelInit(workspace_, sizeof workspace_, glyphtest::SmallDictionary().data()), 0);
        // Range 255 selects every group.
        ASSERT_EQ(ZYRAX_SetRange(255, workspace_), 0);
    }
    void TearDown() override { ZYRAX_KernelEnd(workspace_); }

    int Read(const glyph::GrayCrop &crop) {
        // Every byte is set to 0xAB, so any code slot left unwritten reads 0xABAB; that is neither
        // 0 nor a listed code, and the checks below catch it.
        std::memset(codes_, 0xAB, sizeof codes_);
        return ZYRAX_Recognize(crop.pixels.data(), crop.height, crop.width, codes_, distances_, workspace_);
    }
    uint8_t workspace_[ZYRAX_WORKSPACE_SIZE];
    uint16_t codes_[10], distances_[10];
};

}  // namespace

TEST_F(Kernel, ReadsTrainingFaceCharactersBestFirst) {
    int tried = 0, right = 0;
    for (uint16_t code : glyphtest::SmallClassList()) {
        for (int size : {18, 30, 48}) {
            glyph::GrayCrop crop;
            if (!glyphtest::RenderCrop(code, size, &crop)) continue;
            ASSERT_EQ(Read(crop), 0);
            ++tried;
            right += codes_[0] == code;
            int used = 0;
            while (used < 10 && codes_[used] != 0) ++used;
            ASSERT_GE(used, 1);
            // Within the used list, distances never decrease and no code repeats; after it, every
            // slot must be 0.
            for (int i = 1; i < used; ++i) {
                EXPECT_LE(distances_[i - 1], distances_[i]);
                for (int j = 0; j < i; ++j) EXPECT_NE(codes_[i], codes_[j]);
            }
            for (int i = used; i < 10; ++i) EXPECT_EQ(codes_[i], 0);
            if (codes_[0] == code) {
                EXPECT_LT(distances_[0], 20000);
            }
        }
    }
    ASSERT_GT(tried, 100);
    // Lone crops of l/I/1, o/O/0 and the like may swap; little else may.
    EXPECT_GE(right * 100, tried * 85) << right << " of " << tried;
}

TEST_F(Kernel, ConfidentReadingHasClearMarginOverTheRunnerUp) {
    glyph::GrayCrop crop;
    ASSERT_TRUE(glyphtest::RenderCrop(u'话', 40, &crop));
    ASSERT_EQ(Read(crop), 0);
    EXPECT_EQ(codes_[0], u'话');
    ASSERT_NE(codes_[1], 0);
    // The best distance must be under 80 percent of the runner-up: 400 against 600 gives 4000 <
    // 4800 and passes. The uint16_t values promote to int, so the products cannot overflow.
    EXPECT_LT(distances_[0] * 10, distances_[1] * 8) << distances_[0] << " vs " << distances_[1];
}

TEST_F(Kernel, EnglishRangeReadsOnlyAscii) {
    // Range 256 is the ASCII groups only, so a hanzi crop may only be answered with codes below
    // 0x7F, while 'R' must still read as itself.
    ASSERT_EQ(ZYRAX_SetRange(256, workspace_), 0);
    glyph::GrayCrop crop;
    ASSERT_TRUE(glyphtest::RenderCrop(u'王', 30, &crop));
    ASSERT_EQ(Read(crop), 0);
    for (int i = 0; i < 10 && codes_[i]; ++i) EXPECT_LT(codes_[i], 0x7F) << i;
    ASSERT_TRUE(glyphtest::RenderCrop('R', 30, &crop));
    ASSERT_EQ(Read(crop), 0);
    EXPECT_EQ(codes_[0], 'R');
}

TEST_F(Kernel, RefusedRangeKeepsThePreviousOne) {
    ASSERT_EQ(ZYRAX_SetRange(glyph::kGroupHanzi, workspace_), 0);
    // Each refused value must fail and leave the hanzi range in force, so the digit crop below is
    // answered only with hanzi.
    for (int bad : {0, -3, 0x80, 0x400}) EXPECT_NE(ZYRAX_SetRange(bad, workspace_), 0) << bad;
    glyph::GrayCrop crop;
    ASSERT_TRUE(glyphtest::RenderCrop('8', 30, &crop));
    ASSERT_EQ(Read(crop), 0);
    for (int i = 0; i < 10 && codes_[i]; ++i) EXPECT_EQ(glyph::GroupOfCode(codes_[i]), glyph::kGroupHanzi);
}

TEST_F(Kernel, BlankBoxIsRejectedAndSolidBoxRead) {
    // The white box is 20 rows by 12 columns at 240; the black box is 4 rows by 30 columns at 20.
    std::vector<uint8_t> white(20 * 12, 240), black(4 * 30, 20);
    ASSERT_EQ(ZYRAX_Recognize(white.data(), 20, 12, codes_, distances_, workspace_), 0);
    EXPECT_EQ(codes_[0], 0xFFFF);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(codes_[i], 0);
    // A tight crop of a dash is dark through and through.
    ASSERT_EQ(ZYRAX_Recognize(black.data(), 4, 30, codes_, distances_, workspace_), 0);
    EXPECT_NE(codes_[0], 0xFFFF);
    EXPECT_NE(codes_[0], 0);
}

TEST_F(Kernel, BadArgumentsFailWithoutTouchingMemory) {
    std::vector<uint8_t> image(256 * 256, 128);
    uint16_t codes[10], distances[10];
    // Null pointers, zero or negative sides, height 256 and width 100000 must all fail. A 10 by
    // 100000 box names more pixels than the 65536-byte image holds, so the refusal has to come
    // before any read.
    const struct { const uint8_t *image; int h, w; uint16_t *codes, *distances; } cases[] = {
        {nullptr, 10, 10, codes, distances}, {image.data(), 10, 10, nullptr, distances},
        {image.data(), 10, 10, codes, nullptr}, {image.data(), 0, 10, codes, distances},
        {image.data(), 10, 0, codes, distances}, {image.data(), -5, 10, codes, distances},
        {image.data(), 10, -1, codes, distances}, {image.data(), 256, 10, codes, distances},
        {image.data(), 10, 100000, codes, distances},
    };
    for (const auto &c : cases)
        EXPECT_NE(ZYRAX_Recognize(c.image, c.h, c.w, c.codes, c.distances, workspace_), 0) << c.h << "x" << c.w;
    // The largest and smallest boxes the system passes.
    std::mt19937 noise(5);
    // Random bytes make the largest box a non-blank crop rather than a flat gray one.
    for (auto &p : image) p = uint8_t(noise());
    EXPECT_EQ(ZYRAX_Recognize(image.data(), 255, 255, codes, distances, workspace_), 0);
    EXPECT_EQ(ZYRAX_Recognize(image.data(), 1, 1, codes, distances, workspace_), 0);
}

TEST(KernelWorkspace, UnusableWorkspacesAreRefused) {
    const std::vector<uint8_t> &dict = glyphtest::SmallDictionary();
    if (dict.empty()) KX_SKIP_UNLESS_CI() << "no test font installed";
    uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
    std::vector<uint8_t> image(100, 30);
    uint16_t codes[10], distances[10];
    EXPECT_NE(ZYRAX_KernelInit(nullptr, ZYRAX_WORKSPACE_SIZE, dict.data()), 0);
    EXPECT_NE(ZYRAX_KernelInit(workspace, 4, dict.data()), 0);
    EXPECT_NE(ZYRAX_KernelInit(workspace, -1, dict.data()), 0);
    EXPECT_NE(ZYRAX_KernelInit(workspace, sizeof workspace, nullptr), 0);
    // Never initialised, garbage, and ended workspaces.
    std::mt19937 noise(9);
    // Random bytes stand for a workspace that was never initialised; SetRange and Recognize must
    // refuse it.
    for (auto &b : workspace) b = uint8_t(noise());
    EXPECT_NE(ZYRAX_SetRange(255, workspace), 0);
    EXPECT_NE(ZYRAX_Recognize(image.data(), 10, 10, codes, distances, workspace), 0);
    EXPECT_NE(ZYRAX_SetRange(255, nullptr), 0);
    EXPECT_NE(ZYRAX_Recognize(image.data(), 10, 10, codes, distances, nullptr), 0);
    ASSERT_EQ(ZYRAX_KernelInit(workspace, sizeof workspace, dict.data()), 0);
    // After End, Recognize must refuse the workspace; a second End returns 0 and End on null does
    // not.
    EXPECT_EQ(ZYRAX_KernelEnd(workspace), 0);
    EXPECT_NE(ZYRAX_Recognize(image.data(), 10, 10, codes, distances, workspace), 0);
    EXPECT_EQ(ZYRAX_KernelEnd(workspace), 0);  // a second end is harmless
    EXPECT_NE(ZYRAX_KernelEnd(nullptr), 0);
}

TEST(KernelWorkspace, InstancesAreIndependent) {
    const std::vector<uint8_t> &dict = glyphtest::SmallDictionary();
    if (dict.empty()) KX_SKIP_UNLESS_CI() << "no test font installed";
    uint8_t first[ZYRAX_WORKSPACE_SIZE], second[ZYRAX_WORKSPACE_SIZE];
    ASSERT_EQ(ZYRAX_KernelInit(first, sizeof first, dict.data()), 0);
    ASSERT_EQ(ZYRAX_KernelInit(second, sizeof second, dict.data()), 0);
    // Re-initialising a live workspace replaces its instance (no leak).
    ASSERT_EQ(ZYRAX_KernelInit(second, sizeof second, dict.data()), 0);
    // The first workspace reads only ASCII while the second reads every group; ending the second
    // must leave the first working under its own range.
    ASSERT_EQ(ZYRAX_SetRange(256, first), 0);
    ASSERT_EQ(ZYRAX_SetRange(255, second), 0);
    glyph::GrayCrop crop;
    ASSERT_TRUE(glyphtest::RenderCrop(u'司', 32, &crop));
    uint16_t codes[10], distances[10];
    ASSERT_EQ(ZYRAX_Recognize(crop.pixels.data(), crop.height, crop.width, codes, distances, second), 0);
    EXPECT_EQ(codes[0], u'司');
    ZYRAX_KernelEnd(second);
    ASSERT_EQ(ZYRAX_Recognize(crop.pixels.data(), crop.height, crop.width, codes, distances, first), 0);
    EXPECT_LT(codes[0], 0x7F);
    ZYRAX_KernelEnd(first);
}
