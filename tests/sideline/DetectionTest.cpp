// Side-line detection end to end: drawn cards with known corners, sample
// guide frames turned every way, NV21 frames, very large frames, and input
// that must be refused without reading outside the host's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "SideLineTestSupport.h"
#include "api/RecogEngine.h"
#include "karvex.h"
#include "sideline/EdgeSegments.h"
#include "sideline/SideLineDetector.h"
#include "sideline/SideLineState.h"
#include "tests/TestPrerequisites.h"

namespace {

using namespace sideline_test;

// A card filling most of a 1280 x 720 guide frame, slightly tilted.
DrawnCard TiltedCard(int width = 1280, int height = 720) {
    DrawnCard card;
    card.width = width;
    card.height = height;
    const double sx = width / 1280.0, sy = height / 720.0;
    card.corners = {250 * sx, 130 * sy, 1030 * sx, 138 * sy, 244 * sx, 592 * sy, 1036 * sx, 598 * sy};
    return card;
}

PixelRect GuideFor(int width, int height) {
    const double sx = width / 1280.0, sy = height / 720.0;
    return PixelRect{static_cast<int>(240 * sx), static_cast<int>(120 * sy),
                        static_cast<int>(1040 * sx), static_cast<int>(600 * sy)};
}

// A detector with recognisers of its own, as an engine holds them.
class SideLineDetection : public ::testing::Test {
protected:
    SideLineOutcome Detect(const uint8_t *pixels, int width, int height, int bits) {
        return detector_.Detect(recognizers_, pixels, width, height, bits);
    }
    SideLineOutcome Detect(const CRawImage &frame) {
        const std::vector<uint8_t> buffer = PaddedBuffer(frame);
        return Detect(buffer.data(), frame.width, frame.height, frame.bitsPerPixel);
    }
    void SetGuide(const PixelRect &g) {
        detector_.state.SetRoi(g.left, g.top, g.right, g.bottom);
    }
    bool UseBuildDictionary() { return sideline_test::UseBuildDictionary(recognizers_); }

    CRecognizerFacade recognizers_;
    CSideLineDetector detector_;
};

TEST_F(SideLineDetection, DrawnCardsAreFoundAtTheirCorners) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    const struct {
        int width, height, bits;
    } frames[] = {{1280, 720, 24}, {1920, 1080, 8}, {1278, 719, 24}};
    for (const auto &f : frames) {
        detector_.state.Reset();
        const DrawnCard card = TiltedCard(f.width, f.height);
        DrawnCard drawn = card;
        drawn.bits = f.bits;
        const PixelRect g = GuideFor(f.width, f.height);
        SetGuide(g);
        const SideLineOutcome out = Detect(DrawCard(drawn));
        ASSERT_TRUE(out.Found()) << f.width << "x" << f.height << ": " << SideLineCodeText(out.code);
        EXPECT_EQ(out.orientation, 0);
        EXPECT_LE(WorstCornerError(out.corners, card.corners), 3.0) << f.width << "x" << f.height;
        // The rectangle inside the card.
        EXPECT_NEAR(out.cardRect.left, card.corners[0], 3);
        EXPECT_NEAR(out.cardRect.top, card.corners[3], 3);
        EXPECT_NEAR(out.cardRect.right, card.corners[2], 3);
        EXPECT_NEAR(out.cardRect.bottom, card.corners[5], 3);
        EXPECT_EQ(detector_.state.cardRect.left, out.cardRect.left);
    }
}

TEST_F(SideLineDetection, FullHdFramesSearchFurtherOutside) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    // The card's left edge lies 6 % of the frame width left of the guide
    // frame: inside the 8 % outer margin of 1920 x 1080 frames, outside the
    // 4 % of any other size.
    for (int width : {1920, 1921}) {
        detector_.state.Reset();
        DrawnCard card;
        card.width = width;
        card.height = 1080;
        const double left = 600 - 0.06 * width;
        card.corners = {left, 250, 1400, 255, left + 4, 830, 1404, 834};
        detector_.state.SetRoi(600, 240, 1410, 840);
        const SideLineOutcome out = Detect(DrawCard(card));
        if (width == 1920) {
            ASSERT_TRUE(out.Found()) << SideLineCodeText(out.code);
            EXPECT_LE(WorstCornerError(out.corners, card.corners), 3.0);
        } else {
            EXPECT_FALSE(out.Found());
            for (int v : out.corners) EXPECT_EQ(v, 0);
        }
    }
}

TEST_F(SideLineDetection, CornerOutsideTheOuterBoxFailsEvenWithFourGoodEdges) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    // The top edge climbs 7 degrees: it enters the top strip, but the top-left
    // corner lies above the outer box (top at 91).
    DrawnCard card = TiltedCard();
    card.corners = {250, 60, 1030, 160, 244, 592, 1036, 598};
    detector_.state.SetRoi(240, 120, 1040, 600);
    const SideLineOutcome out = Detect(DrawCard(card));
    EXPECT_EQ(out.code, kSideLineTopLeftOutside);
    for (int v : out.corners) EXPECT_EQ(v, 0);
    EXPECT_EQ(out.cardRect.right, 0);
}

TEST_F(SideLineDetection, Nv21FramesAreReadByTheirLuminancePlane) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    // A width that is not a multiple of 4: the luminance plane has no row
    // padding, unlike an 8-bit host frame.
    DrawnCard card = TiltedCard(1278, 720);
    card.bits = 8;
    const CRawImage gray = DrawCard(card);
    const PixelRect g = GuideFor(1278, 720);
    SetGuide(g);
    const SideLineOutcome fromGray = Detect(gray);
    ASSERT_TRUE(fromGray.Found());
    // Strong colour in the chroma plane changes nothing.
    const std::vector<uint8_t> nv21 = Nv21Buffer(gray, 250);
    const SideLineOutcome fromNv21 = Detect(nv21.data(), 1278, 720, 12);
    ASSERT_TRUE(fromNv21.Found()) << SideLineCodeText(fromNv21.code);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fromNv21.corners[i], fromGray.corners[i]) << i;
}

TEST_F(SideLineDetection, VeryLargeFramesAreSearchedReduced) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    // 5600 x 3600 (20.2 million pixels) is searched at half size, 5000 x 4200
    // (shorter side over 4000) at a quarter; corners come back in frame pixels.
    for (const auto &size : {std::pair<int, int>{5600, 3600}, std::pair<int, int>{5000, 4200}}) {
        detector_.state.Reset();
        DrawnCard card = TiltedCard(size.first, size.second);
        card.bits = 8;
        const PixelRect g = GuideFor(size.first, size.second);
        SetGuide(g);
        const SideLineOutcome out = Detect(DrawCard(card));
        ASSERT_TRUE(out.Found()) << size.first << ": " << SideLineCodeText(out.code);
        const double step = size.second >= 4000 ? 4 : 2;
        EXPECT_LE(WorstCornerError(out.corners, card.corners), 4 * step) << size.first;
    }
}

TEST_F(SideLineDetection, SampleCardsComeBackInTheirOwnOrderWhicheverWayTheyLie) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    for (int turn = 0; turn < 4; ++turn) {
        SampleFrame sample;
        SIDELINE_REQUIRE(LoadSample("public_0004", turn, sample), "sample cards missing");
        detector_.state.Reset();
        SetGuide(sample.guide);
        const SideLineOutcome out = Detect(sample.frame);
        ASSERT_TRUE(out.Found()) << "turn " << turn << ": " << SideLineCodeText(out.code);
        // The card needs the opposite turn to stand upright again.
        EXPECT_EQ(out.orientation, (4 - turn) % 4) << turn;
        const double diagonal = std::hypot(sample.frame.width, sample.frame.height);
        EXPECT_LE(WorstCornerError(out.corners, sample.corners), 0.015 * diagonal) << turn;
        if (turn == 2) {
            // Upside down, the card's top-left corner is the frame's bottom-right one.
            EXPECT_GT(out.corners[0], out.corners[6]);
            EXPECT_GT(out.corners[1], out.corners[7]);
        }
    }
}

TEST_F(SideLineDetection, SampleFramesOfBothSizes) {
    SIDELINE_REQUIRE(UseBuildDictionary(), "no classifier or dictionary in the build");
    for (const char *id : {"public_0018", "public_0003", "dev_0096"}) {
        SampleFrame sample;
        SIDELINE_REQUIRE(LoadSample(id, 0, sample), "sample cards missing");
        detector_.state.Reset();
        SetGuide(sample.guide);
        const SideLineOutcome out = Detect(sample.frame);
        ASSERT_TRUE(out.Found()) << id << ": " << SideLineCodeText(out.code);
        const double diagonal = std::hypot(sample.frame.width, sample.frame.height);
        EXPECT_LE(WorstCornerError(out.corners, sample.corners), 0.015 * diagonal) << id;
    }
}

TEST_F(SideLineDetection, NothingIsSearchedBeforeTheGuideFrameIsSet) {
    const CRawImage frame = DrawCard(TiltedCard());
    const SideLineOutcome out = Detect(frame);
    EXPECT_EQ(out.code, kSideLineNoGuide);
    EXPECT_FALSE(detector_.state.frame.IsEmpty());  // the frame is kept all the same
    for (int v : out.corners) EXPECT_EQ(v, 0);
}

TEST_F(SideLineDetection, BadFramesAndGuideFramesAreRefused) {
    const std::vector<uint8_t> small(64 * 64 * 3, 128);
    const struct {
        const uint8_t *pixels;
        int width, height, bits;
        PixelRect guide;
        int code;
        const char *what;
    } cases[] = {
        {nullptr, 64, 64, 8, {8, 8, 56, 56}, kSideLineEmptyFrame, "null buffer"},
        {small.data(), 0, 64, 8, {8, 8, 56, 56}, kSideLineEmptyFrame, "width 0"},
        {small.data(), 64, -3, 8, {8, 8, 56, 56}, kSideLineEmptyFrame, "negative height"},
        {small.data(), 64, 64, 16, {8, 8, 56, 56}, kSideLineEmptyFrame, "16 bits"},
        {small.data(), 64, 64, 1, {8, 8, 56, 56}, kSideLineEmptyFrame, "1 bit"},
        {small.data(), 64, 64, 32, {8, 8, 56, 56}, kSideLineEmptyFrame, "32 bits"},
        {small.data(), 70000, 70000, 8, {8, 8, 56, 56}, kSideLineEmptyFrame, "declared huge"},
        {small.data(), 64, 64, 24, {56, 8, 8, 56}, kSideLineBadGuide, "guide inverted"},
        {small.data(), 64, 64, 24, {80, 80, 120, 120}, kSideLineBadGuide, "guide outside"},
        {small.data(), 64, 64, 24, {8, 8, 56, 56}, kSideLineNoText, "uniform frame"},
        {small.data(), 1, 1, 24, {0, 0, 1, 1}, kSideLineNoText, "1 x 1 colour"},
        {small.data(), 1, 1, 8, {0, 0, 1, 1}, kSideLineNoText, "1 x 1 gray"},
        {small.data(), 1, 1, 12, {0, 0, 1, 1}, kSideLineNoText, "1 x 1 NV21"},
    };
    for (const auto &c : cases) {
        detector_.state.Reset();
        SetGuide(c.guide);
        // Exactly the bytes the host declares (the sanitizers catch any read beyond).
        std::vector<uint8_t> exact;
        const uint8_t *pixels = c.pixels;
        if (pixels != nullptr && c.width > 0 && c.height > 0 && c.width <= 64 && c.height <= 64) {
            const size_t bytes = c.bits == 12 ? static_cast<size_t>(c.width) * c.height * 3 / 2
                                              : static_cast<size_t>(CPixelBuffer::PaddedStride(c.width, c.bits == 24 ? 24 : 8)) * c.height;
            exact.assign(small.begin(), small.begin() + static_cast<long>(bytes));
            pixels = exact.data();
        }
        const SideLineOutcome out = Detect(pixels, c.width, c.height, c.bits);
        EXPECT_EQ(out.code, c.code) << c.what;
        for (int v : out.corners) EXPECT_EQ(v, 0) << c.what;
    }
}

// Through the exports, as a host drives them.
class SideLineExports : public ::testing::Test {
protected:
    void SetUp() override { StartOverWithoutEngine(); }
    void TearDown() override { StartOverWithoutEngine(); }
    static const CSideLineDetector &Detector() { return ExportedEngine()->sideLine; }
    static void Corners(int c[8]) {
        ASSERT_EQ(GetSideLinePos(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0);
    }
};

TEST_F(SideLineExports, BeforeAnyGuideFrameNothingIsFound) {
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, KxFromUtf8(BuildData()).c_str()), 0);
    const CRawImage frame = DrawCard(TiltedCard());
    const std::vector<uint8_t> buffer = PaddedBuffer(frame);
    float angle = 7.5f;
    EXPECT_EQ(DetectSideLine(buffer.data(), frame.width, frame.height, 24, &angle, &angle, &angle,
                             &angle),
              0);
    EXPECT_EQ(angle, 7.5f);  // the angle outputs are never written
    int c[8];
    std::fill(std::begin(c), std::end(c), 5);
    Corners(c);
    for (int v : c) EXPECT_EQ(v, 0);
    EXPECT_EQ(Detector().LastOutcome().code, kSideLineNoGuide);
}

TEST_F(SideLineExports, AFailedDetectionLeavesNoCornersBehind) {
    SIDELINE_REQUIRE(testenv::HaveBuildClassifier(), "no classifier or dictionary in the build");
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, KxFromUtf8(BuildData()).c_str()), 0);
    ASSERT_EQ(SetCardROI(240, 120, 1040, 600), 0);
    CRawImage frame = DrawCard(TiltedCard());
    std::vector<uint8_t> buffer = PaddedBuffer(frame);
    ASSERT_EQ(DetectSideLine(buffer.data(), 1280, 720, 24, nullptr, nullptr, nullptr, nullptr), 1);
    int c[8];
    Corners(c);
    EXPECT_NEAR(c[0], 250, 3);
    EXPECT_EQ(CheckPicIsClearKX(buffer.data(), 1280, 720, 24), 1);

    // A hand over the card's right part, reaching into the inner box: the
    // right strip holds no edge and the search stops there.
    for (int y = 0; y < 720; ++y)
        for (int x = 850; x < 1280; ++x) std::fill_n(frame.rows[y] + 3 * x, 3, 90);
    buffer = PaddedBuffer(frame);
    EXPECT_EQ(DetectSideLine(buffer.data(), 1280, 720, 24, nullptr, nullptr, nullptr, nullptr), 0);
    Corners(c);
    for (int v : c) EXPECT_EQ(v, 0);
    EXPECT_EQ(CheckPicIsClearKX(buffer.data(), 1280, 720, 24), 0);
    EXPECT_EQ(Detector().LastOutcome().code, kSideLineNoSegments);
    EXPECT_EQ(Detector().LastOutcome().side, kSideRight);
}

TEST_F(SideLineExports, SetCardRoiFeedsTheDetector) {
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, KxFromUtf8(BuildData()).c_str()), 0);
    EXPECT_FALSE(Detector().state.roiSet);
    ASSERT_EQ(SetCardROI(10, 20, 300, 200), 0);
    EXPECT_TRUE(Detector().state.roiSet);
    EXPECT_EQ(Detector().state.roi.left, 10);
    EXPECT_EQ(Detector().state.roi.bottom, 200);
    // Without an engine the guide frame is refused and the detector keeps its own.
    FreeKarvex();
    EXPECT_EQ(SetCardROI(1, 2, 3, 4), -1);
    EXPECT_EQ(Detector().state.roi.left, 10);
    EXPECT_EQ(DetectSideLine(nullptr, 10, 10, 8, nullptr, nullptr, nullptr, nullptr), 0);
}

// The detector's state lasts from one session to the next: a guide frame set
// before FreeKarvex is searched in after the next InitKarvex.
TEST_F(SideLineExports, TheGuideFrameOutlivesTheSession) {
    const KXString data = KxFromUtf8(BuildData());
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, data.c_str()), 0);
    ASSERT_EQ(SetCardROI(240, 120, 1040, 600), 0);
    FreeKarvex();
    ASSERT_EQ(InitKarvex(KX_SOURCE_GUIDE_FRAME, data.c_str()), 0);
    EXPECT_TRUE(Detector().state.roiSet);
    const std::vector<uint8_t> uniform(static_cast<size_t>(1280) * 3 * 720, 128);
    EXPECT_EQ(DetectSideLine(uniform.data(), 1280, 720, 24, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Detector().LastOutcome().code, kSideLineNoText);  // searched, not kSideLineNoGuide
}

}  // namespace
