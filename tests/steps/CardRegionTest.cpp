// The card search and the steps built on it: crop and camera-frame chain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image/GrayToBinary.h"
#include "image/SkewEstimation.h"
#include "image/TrueColorToGray.h"
#include "image/steps/CardRegion.h"
#include "image/steps/ProcessStep.h"
#include "tests/TestPrerequisites.h"
#include "tests/steps/SyntheticCard.h"

namespace {

bool CardInkAt(int x, int y, const CRawImage &frame) {
    return synth::CardInk((x + 0.5) / frame.width, (y + 0.5) / frame.height);
}

struct FrameCase {
    int width, height;
    synth::CardPlacement card;
};

class CardRegionFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CardRegionFrames, FindsTheCardRectangleAndItsSkew) {
    const FrameCase &c = GetParam();
    CRawImage frame;
    synth::MakeFrame(frame, c.width, c.height, c.card);
    CardRegionResult found;
    ASSERT_EQ(FindCardRegion(frame, found), kCardRegionFound);
    ASSERT_FALSE(found.rects.empty());
    double l, t, r, b;
    synth::CardBounds(c.card, l, t, r, b);
    const PixelRect &rect = found.rects.front();
    EXPECT_GT(synth::IoU(rect.left, rect.top, rect.right, rect.bottom, l, t, r, b), 0.9)
        << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    EXPECT_NEAR(found.skew, c.card.angle, 0.03);
    EXPECT_EQ(found.layoutFlag, 0);
    // Corners in warp order: top-left, top-right, bottom-left, bottom-right.
    ASSERT_TRUE(found.hasCorners);
    const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        double x, y;
        synth::CardPoint(c.card, uv[i][0], uv[i][1], x, y);
        EXPECT_NEAR(found.corners[2 * i], x, 8) << "corner " << i;
        EXPECT_NEAR(found.corners[2 * i + 1], y, 8) << "corner " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CardRegionFrames,
    ::testing::Values(FrameCase{1280, 720, {640, 360, 700, 420, 0.0}},
                      FrameCase{1280, 720, {600, 380, 760, 456, 0.12}},
                      FrameCase{1920, 1080, {960, 540, 1000, 600, -0.2}},
                      FrameCase{800, 600, {400, 300, 500, 300, 0.05}},
                      FrameCase{1280, 720, {640, 380, 800, 480, 0.08, 0.25}}));

// A white card on ruled white paper (a sample photo): the paper's lines are
// stronger edges than the card's own sides, which a second, weaker look at
// the edges finds.
TEST(CardRegion, WhiteCardOnRuledPaperIsFound) {
    CRawImage frame;
    const KXString path = KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/dev/dev_0102.jpg");
    if (!frame.Load(path.c_str())) KX_SKIP_UNLESS_CI() << "sample card not readable";
    CardRegionResult found;
    ASSERT_EQ(FindCardRegion(frame, found), kCardRegionFound);
    ASSERT_TRUE(found.hasCorners);
    // The true corners in warp order (top-left, top-right, bottom-left,
    // bottom-right of the card as it lies in the frame).
    const double truth[4][2] = {{257.7, 299.0}, {889.3, 16.6}, {427.3, 664.6}, {1059.8, 420.0}};
    const double tolerance = 0.015 * std::hypot(1280.0, 720.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(std::hypot(found.corners[2 * i] - truth[i][0], found.corners[2 * i + 1] - truth[i][1]),
                  tolerance)
            << "corner " << i << " at " << found.corners[2 * i] << "," << found.corners[2 * i + 1];
}

// A card filling the frame shows no desk: what has edges is printed on it
// (here a dark logo block). The search must not cut the card down to it.
TEST(CardRegion, CardFillingTheFrameIsKeptWhole) {
    CRawImage frame;
    ASSERT_TRUE(frame.Create(1280, 760, 24, 300));
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const bool logo = x >= 120 && x < 380 && y >= 120 && y < 380;
            const bool ink = CardInkAt(x, y, frame);
            const uint8_t v = logo ? 60 : (ink ? 40 : 230);
            for (int k = 0; k < 3; ++k) frame.rows[y][3 * x + k] = v;
        }
    CardRegionResult found;
    EXPECT_EQ(FindCardRegion(frame, found), kCardRegionNotFound);
    ASSERT_EQ(found.rects.size(), 1u);
    EXPECT_EQ(found.rects[0].right, 1279);
    EXPECT_FALSE(found.hasCorners);
}

TEST(CardRegion, SmallFramesGiveTheWholeImage) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{99, 500}, Case{500, 99}, Case{150, 150}}) {
        CRawImage frame;
        ASSERT_TRUE(frame.Create(c.w, c.h, 8, 300));
        CardRegionResult found;
        found.skew = 3;
        found.layoutFlag = 1;
        EXPECT_EQ(FindCardRegion(frame, found), kCardRegionTooSmall);
        ASSERT_EQ(found.rects.size(), 1u);
        EXPECT_EQ(found.rects[0].right, c.w - 1);
        EXPECT_EQ(found.rects[0].bottom, c.h - 1);
        EXPECT_EQ(found.skew, 0.0);
        EXPECT_EQ(found.layoutFlag, 0);
    }
}

TEST(CardRegion, NoCardGivesTheWholeImageAndBadInputNothing) {
    CRawImage flat;
    ASSERT_TRUE(flat.Create(640, 480, 8, 300));
    std::fill(flat.pixels, flat.pixels + flat.rowStride * 480, 128);
    CardRegionResult found;
    EXPECT_EQ(FindCardRegion(flat, found), kCardRegionNotFound);
    ASSERT_EQ(found.rects.size(), 1u);
    EXPECT_EQ(found.rects[0].right, 639);

    EXPECT_EQ(FindCardRegion(24, 480, nullptr, 640, found), kCardRegionBadInput);
    EXPECT_TRUE(found.rects.empty());
    uint8_t pixel[4] = {0};
    EXPECT_EQ(FindCardRegion(16, 1, pixel, 1, found), kCardRegionBadInput);
    EXPECT_EQ(FindCardRegion(8, -5, pixel, 1, found), kCardRegionBadInput);
    CRawImage empty;
    EXPECT_EQ(FindCardRegion(empty, found), kCardRegionBadInput);
}

TEST(CardRegion, VerticalTextSetsTheLayoutFlag) {
    CRawImage frame;
    synth::CardPlacement card{640, 360, 420, 620, 0.0};
    synth::MakeFrame(frame, 1280, 720, card, true);
    CardRegionResult found;
    ASSERT_EQ(FindCardRegion(frame, found), kCardRegionFound);
    EXPECT_EQ(found.layoutFlag, 1);
}

TEST(AutoCropImage, CropsToTheCard) {
    CRawImage frame;
    synth::CardPlacement card{640, 360, 700, 420, 0.0};
    synth::MakeFrame(frame, 1280, 720, card);
    EXPECT_EQ(CKXAutoCropImage().Process(frame), kCardRegionFound);
    EXPECT_NEAR(frame.width, 700, 20);
    EXPECT_NEAR(frame.height, 420, 20);
}

TEST(AutoProcess, CropsSizesAndStraightensACameraFrame) {
    CRawImage frame;
    synth::CardPlacement card{960, 540, 1000, 600, 0.1};
    synth::MakeFrame(frame, 1920, 1080, card);
    CKXAutoProcess step(0, false, 1, 0.006, 0.3);
    EXPECT_EQ(step.Process(frame), 0);
    // Warped onto the card's own 5:3 proportions, brought to the working
    // size (1000 x 600 would be enlarged by 1.4).
    EXPECT_NEAR(frame.width, 1400, 20);
    EXPECT_NEAR(frame.height, 840, 20);
    CRawImage gray, binary;
    ASSERT_TRUE(ColorToGray(frame, gray, kGrayDropRedStamps));
    ASSERT_TRUE(GrayToBinary(gray, binary, kBinaryBlockContrast));
    EXPECT_LT(std::fabs(EstimateSkew(binary)), 0.03);
}

// Whether the pixel is the synthetic desk's brown rather than the card's gray.
bool IsDesk(const CRawImage &image, int x, int y) {
    const uint8_t *p = image.rows[y] + 3 * x;
    return p[2] - p[0] > 30;
}

// A card turned 23 degrees and seen in perspective: the axis-parallel
// rectangle around it would keep desk in its corners and the text slanted
// beyond what deskewing takes back; the warp onto its corners keeps neither.
TEST(AutoProcess, StraightensACardSeenInPerspective) {
    CRawImage frame;
    synth::CardPlacement card{640, 380, 760, 456, 0.4, 0.25};
    synth::MakeFrame(frame, 1280, 720, card);
    ASSERT_FALSE(frame.IsEmpty());
    CKXAutoProcess(0, false, 1, 0.006, 0.3).Process(frame);
    ASSERT_EQ(frame.bitsPerPixel, 24);
    const int insetX = frame.width / 50, insetY = frame.height / 50;
    for (int y : {insetY, frame.height - 1 - insetY})
        for (int x : {insetX, frame.width - 1 - insetX})
            EXPECT_FALSE(IsDesk(frame, x, y)) << x << "," << y;
    CRawImage gray, binary;
    ASSERT_TRUE(ColorToGray(frame, gray, kGrayDropRedStamps));
    ASSERT_TRUE(GrayToBinary(gray, binary, kBinaryBlockContrast));
    EXPECT_LT(std::fabs(EstimateSkew(binary)), 0.02);
}

// Records the hint it is asked with and answers a half turn.
class RecordingJudge : public OrientationJudge {
public:
    bool DetectOrientation(const CRawImage &, int hint, int &code) const override {
        seenHint = hint;
        code = 2;
        return true;
    }
    bool IsUpsideDown(const CRawImage &) const override { return false; }
    mutable int seenHint = -1;
};

TEST(AutoProcess, AsksTheRunsJudgeWithTheAdjustedHint) {
    RecordingJudge judge;
    CRawImage frame;
    synth::CardPlacement card{640, 360, 700, 420, 0.0};
    synth::MakeFrame(frame, 1280, 720, card);
    CRawImage turned;
    ASSERT_TRUE(turned.CopyFrom(frame));
    CKXAutoProcess(3).ProcessWithJudge(turned, &judge);  // horizontal text: hint 3 becomes 2
    EXPECT_EQ(judge.seenHint, 2);
    judge.seenHint = -1;
    CKXAutoProcess(1).ProcessWithJudge(frame, &judge);  // horizontal text: hint 1 becomes 0, no test
    EXPECT_EQ(judge.seenHint, -1);
}

// A chain run hands its judge to every step that may turn the card.
TEST(AutoProcess, StepListPassesTheJudgeOn) {
    RecordingJudge judge;
    ProcessStepList chain;
    ASSERT_TRUE(chain.Append(kStepAutoProcess));
    auto *step = dynamic_cast<CKXAutoProcess *>(chain.FindFirst(kStepAutoProcess));
    ASSERT_NE(step, nullptr);
    step->orientationHint = 3;
    CRawImage frame;
    synth::MakeFrame(frame, 1280, 720, synth::CardPlacement{640, 360, 700, 420, 0.0});
    chain.Run(frame, &judge);
    EXPECT_EQ(judge.seenHint, 2);
}

TEST(RotateImage, TurnsACardLyingOnItsSide) {
    CRawImage frame;
    synth::CardPlacement card{200, 330, 360, 620, 0.0};
    synth::MakeFrame(frame, 400, 660, card, true);  // text runs down the image
    CKXRotateImage step(1);
    EXPECT_EQ(step.Process(frame), 1);
    EXPECT_EQ(frame.width, 660);
    CRawImage upright;
    synth::MakeFrame(upright, 660, 400, synth::CardPlacement{330, 200, 620, 360, 0.0});
    EXPECT_EQ(CKXRotateImage(1).Process(upright), 0);
    CRawImage empty;
    EXPECT_EQ(CKXRotateImage().Process(empty), -1);
}

}  // namespace
