// Straightening of the found card: host frames of every depth (NV21 turned
// into colour), the warp onto 1400 x 840 or 840 x 1400, the fallback crop of
// the guide frame, and RecogSideLineImage's answers.
#include <gtest/gtest.h>

#include <vector>

#include "SideLineTestSupport.h"
#include "api/RecogEngine.h"
#include "karvex.h"
#include "sideline/SideLineRectifier.h"
#include "sideline/SideLineState.h"

namespace {

using namespace sideline_test;

TEST(Nv21Conversion, PixelsFollowTheFormulaAndPureWhiteStaysWhite) {
    const struct {
        int y, v, u;
        int b, g, r;
    } cases[] = {
        {255, 0, 255, 255, 255, 255},  // white whatever the chroma
        {255, 255, 0, 255, 255, 255},
        {0, 255, 255, 0, 0, 0},        // black likewise
        {128, 128, 128, 128, 128, 128},
        // V = 72, U = -78: R = 200.9, G = 75.4, B = -38.2 (truncated, then clamped).
        {100, 200, 50, 0, 75, 200},
        {254, 255, 255, 255, 119, 255},  // G = (2540000 - 437007 - 906907) / 10000
        {1, 0, 0, 0, 136, 0},            // G = (10000 + 440448 + 914048) / 10000
    };
    for (const auto &c : cases) {
        uint8_t bgr[3];
        Nv21PixelToBgr(c.y, c.v, c.u, bgr);
        EXPECT_EQ(bgr[0], c.b) << c.y << "," << c.v << "," << c.u;
        EXPECT_EQ(bgr[1], c.g) << c.y << "," << c.v << "," << c.u;
        EXPECT_EQ(bgr[2], c.r) << c.y << "," << c.v << "," << c.u;
    }
}

TEST(HostFrames, Nv21BlocksShareTheirChromaAndNothingBeyondThePlaneIsRead) {
    // 4 x 2: two 2 x 2 blocks, V/U pairs (200, 50) and (128, 128).
    std::vector<uint8_t> nv21 = {100, 100, 100, 100, 100, 100, 100, 255, 200, 50, 128, 128};
    CRawImage image;
    ASSERT_EQ(HostFrameToImage(nv21.data(), 4, 2, 12, image), kHostFrameRead);
    ASSERT_EQ(image.bitsPerPixel, 24);
    for (int y = 0; y < 2; ++y) {
        const uint8_t *p = image.rows[y];
        EXPECT_EQ(p[2], 200) << y;  // left block: red
        EXPECT_EQ(p[3 + 2], 200) << y;
        EXPECT_EQ(p[6 + 2], 100) << y;  // right block: gray
    }
    EXPECT_EQ(image.rows[1][9], 255);  // white luminance stays white
    EXPECT_EQ(image.rows[1][10], 255);
    EXPECT_EQ(image.rows[1][11], 255);

    // 3 x 3 declares 9 + 4 chroma bytes: the last row's pair would lie
    // beyond them and is read without colour.
    std::vector<uint8_t> odd = {90, 90, 90, 90, 90, 90, 90, 90, 90, 240, 16, 240, 16};
    ASSERT_EQ(HostFrameToImage(odd.data(), 3, 3, 12, image), kHostFrameRead);
    EXPECT_NE(image.rows[0][2], image.rows[0][0]);  // coloured
    EXPECT_EQ(image.rows[2][0], 90);
    EXPECT_EQ(image.rows[2][1], 90);
    EXPECT_EQ(image.rows[2][2], 90);
}

TEST(HostFrames, PaddedRowsAreCopiedAndOtherDepthsRefused) {
    // 5 pixels of 8 bits: rows of 8 bytes.
    std::vector<uint8_t> gray(8 * 2, 0);
    for (int x = 0; x < 5; ++x) {
        gray[x] = static_cast<uint8_t>(10 + x);
        gray[8 + x] = static_cast<uint8_t>(20 + x);
    }
    CRawImage image;
    ASSERT_EQ(HostFrameToImage(gray.data(), 5, 2, 8, image), kHostFrameRead);
    EXPECT_EQ(image.rows[1][0], 20);
    EXPECT_EQ(image.rows[1][4], 24);
    EXPECT_EQ(HostFrameToImage(gray.data(), 5, 2, 16, image), kHostFrameUnsupportedDepth);
    EXPECT_EQ(HostFrameToImage(gray.data(), 5, 2, 32, image), kHostFrameUnsupportedDepth);
    EXPECT_EQ(HostFrameToImage(nullptr, 5, 2, 8, image), kHostFrameUnreadable);
    EXPECT_EQ(HostFrameToImage(gray.data(), 0, 2, 8, image), kHostFrameUnreadable);
    EXPECT_EQ(HostFrameToImage(gray.data(), 5, -2, 24, image), kHostFrameUnreadable);
    EXPECT_EQ(HostFrameToImage(gray.data(), 70000, 70000, 8, image), kHostFrameUnreadable);
    EXPECT_TRUE(image.IsEmpty());
}

class Straightening : public ::testing::Test {
protected:
    void SetUp() override {
        DrawnCard card;
        card.corners = {250, 130, 1030, 138, 244, 592, 1036, 598};
        corners_ = card.corners;
        frame_ = DrawCard(card);
        buffer_ = PaddedBuffer(frame_);
    }
    int Straighten(const int corners[8], int orientation, const PixelRect &guide) {
        return StraightenSideLineCard(buffer_.data(), frame_.width, frame_.height, 24, corners,
                                      orientation, guide, card_);
    }
    Corners corners_;
    CRawImage frame_;
    std::vector<uint8_t> buffer_;
    StraightenedCard card_;
};

TEST_F(Straightening, TheCardIsWarpedUprightOntoTheTarget) {
    int c[8];
    for (int i = 0; i < 8; ++i) c[i] = static_cast<int>(corners_[i]);
    ASSERT_EQ(Straighten(c, 0, PixelRect{240, 120, 1040, 600}), kHostFrameRead);
    ASSERT_TRUE(card_.warped);
    EXPECT_FALSE(card_.portrait);
    ASSERT_EQ(card_.image.width, 1400);
    ASSERT_EQ(card_.image.height, 840);
    // The first word of the first row, and the paper beside it.
    EXPECT_LT(card_.image.rows[185][3 * 210], 80);
    EXPECT_GT(card_.image.rows[420][3 * 1200], 200);
    // No desk inside the target, even at its corners.
    EXPECT_GT(card_.image.rows[4][3 * 4], 150);
    EXPECT_GT(card_.image.rows[835][3 * 1395], 150);
}

TEST_F(Straightening, TargetShapeFollowsTheCardWhereTheCornersShowIt) {
    // A landscape card turned on its side in a landscape frame (orientation
    // 1 or 3) is still a landscape card once upright.
    int landscape[8];
    for (int i = 0; i < 8; ++i) landscape[i] = static_cast<int>(corners_[i]);
    ASSERT_EQ(Straighten(landscape, 1, PixelRect{}), kHostFrameRead);
    EXPECT_FALSE(card_.portrait);
    EXPECT_EQ(card_.image.width, 1400);
    // Corners in the upright order of a portrait card: 840 x 1400 even when
    // its text runs across (orientation 0).
    const int portrait[8] = {500, 100, 800, 102, 498, 600, 802, 598};
    ASSERT_EQ(Straighten(portrait, 0, PixelRect{}), kHostFrameRead);
    EXPECT_TRUE(card_.portrait);
    EXPECT_EQ(card_.image.width, 840);
    EXPECT_EQ(card_.image.height, 1400);
    // A square gives no shape: the orientation decides, an unknown one
    // meaning portrait.
    const int square[8] = {300, 100, 700, 100, 300, 500, 700, 500};
    EXPECT_TRUE(StraightenedIsPortrait(square, -1));
    EXPECT_TRUE(StraightenedIsPortrait(square, 3));
    EXPECT_FALSE(StraightenedIsPortrait(square, 2));
}

TEST_F(Straightening, WithoutCornersTheGuideFrameIsCutOut) {
    const int none[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Straighten(none, -1, PixelRect{240, 120, 1040, 600}), kHostFrameRead);
    EXPECT_FALSE(card_.warped);
    EXPECT_TRUE(card_.portrait);  // orientation still unknown
    EXPECT_EQ(card_.image.width, 800);
    EXPECT_EQ(card_.image.height, 480);
    EXPECT_EQ(card_.image.rows[0][0], frame_.rows[120][3 * 240]);

    // One corner value of 0 is as good as none.
    int oneMissing[8] = {250, 130, 1030, 138, 244, 592, 1036, 0};
    ASSERT_EQ(Straighten(oneMissing, 0, PixelRect{240, 120, 1040, 600}), kHostFrameRead);
    EXPECT_FALSE(card_.warped);
    EXPECT_EQ(card_.image.width, 800);

    // A guide frame that holds nothing: the whole frame.
    for (const PixelRect &guide : {PixelRect{}, PixelRect{900, 100, 800, 300},
                                      PixelRect{2000, 900, 2400, 1000}}) {
        ASSERT_EQ(Straighten(none, 0, guide), kHostFrameRead);
        EXPECT_EQ(card_.image.width, 1280);
        EXPECT_EQ(card_.image.height, 720);
    }
}

TEST_F(Straightening, DegenerateCornersFallBackToTheGuideFrame) {
    const int line[8] = {100, 100, 200, 200, 300, 300, 400, 400};  // all on one line
    ASSERT_EQ(Straighten(line, 0, PixelRect{240, 120, 1040, 600}), kHostFrameRead);
    EXPECT_FALSE(card_.warped);
    EXPECT_EQ(card_.image.width, 800);
    // Corners far outside the frame warp into white, without reading outside it.
    const int far[8] = {100000, 5, 200000, 5, 100000, 90000, 200000, 90000};
    ASSERT_EQ(Straighten(far, 0, PixelRect{240, 120, 1040, 600}), kHostFrameRead);
    EXPECT_TRUE(card_.warped);
    EXPECT_EQ(card_.image.rows[400][3 * 700], 255);
}

class RecogSideLineExport : public ::testing::Test {
protected:
    void SetUp() override { StartOverWithoutEngine(); }
    void TearDown() override { StartOverWithoutEngine(); }
};

TEST_F(RecogSideLineExport, AnswersForEachStateAndDepth) {
    std::vector<uint8_t> frame(64 * 48 * 3, 200);
    EXPECT_EQ(RecogSideLineImage(frame.data(), 64, 48, 24, 1), -1);  // no engine
    EXPECT_EQ(InitKarvex(5, KX_TEXT("/tmp/")), 1);                          // engine, not initialised
    EXPECT_EQ(RecogSideLineImage(frame.data(), 64, 48, 16, 1), 2);
    EXPECT_EQ(RecogSideLineImage(frame.data(), 64, 48, 24, 1), 1);
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, KxFromUtf8(BuildData()).c_str()), 0);
    for (int depth : {0, 1, 16, 32, -24}) EXPECT_EQ(RecogSideLineImage(frame.data(), 64, 48, depth, 1), 2);
    EXPECT_EQ(RecogSideLineImage(nullptr, 64, 48, 24, 1), 1);
    EXPECT_EQ(RecogSideLineImage(frame.data(), 0, 48, 8, 1), 1);
    SetCardROI(8, 8, 56, 40);
    // The straightened card goes through the recognition pipeline: a blank
    // card is a completed run with nothing found.
    EXPECT_EQ(RecogSideLineImage(frame.data(), 64, 48, 24, 1), 0);
    EXPECT_EQ(ObtainResultCount(KX_FIELD_NAME), 0);
    // No detection yet: the orientation is unknown, which means portrait.
    EXPECT_TRUE(ExportedEngine()->portraitOutput);
    std::vector<uint8_t> nv21(64 * 48 * 3 / 2, 128);
    EXPECT_EQ(RecogSideLineImage(nv21.data(), 64, 48, 12, 3), 0);
}

}  // namespace
