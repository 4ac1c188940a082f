// The search boxes under the two frame-size rules, the corners' upright order
// for each orientation, the inscribed rectangle and the segment geometry.
#include <gtest/gtest.h>

#include "sideline/EdgeSegments.h"
#include "sideline/SideLineBoxes.h"
#include "sideline/SideLineDetector.h"

namespace {

// A guide frame from a quarter to three quarters of the width and from a
// fifth to four fifths of the height.
PixelRect CentredGuide(int width, int height) {
    return PixelRect{width / 4, height / 5, width * 3 / 4, height * 4 / 5};
}

void ExpectRect(const PixelRect &r, int left, int top, int right, int bottom, const char *what) {
    // Shares of the frame such as 0.35 fall either side of a whole pixel.
    EXPECT_NEAR(r.left, left, 1) << what;
    EXPECT_NEAR(r.top, top, 1) << what;
    EXPECT_NEAR(r.right, right, 1) << what;
    EXPECT_NEAR(r.bottom, bottom, 1) << what;
}

TEST(SideLineBoxes, FullHdFramesHaveTheirOwnMargins) {
    SideLineBoxes b;
    ASSERT_TRUE(ComputeSideLineBoxes(CentredGuide(1920, 1080), 1920, 1080, b));
    const SideLinePixelBoxes p = ToPixelBoxes(b, 1920, 1080);
    ExpectRect(p.guide, 480, 216, 1441, 865, "guide");
    // 0.125 of the width and 0.1 of the height inside; 0.08 outside.
    ExpectRect(p.inner, 720, 324, 1201, 757, "inner");
    ExpectRect(p.outer, 326, 129, 1594, 951, "outer");
}

TEST(SideLineBoxes, OtherFramesUseTheGeneralMargins) {
    SideLineBoxes b;
    ASSERT_TRUE(ComputeSideLineBoxes(CentredGuide(1280, 720), 1280, 720, b));
    const SideLinePixelBoxes p = ToPixelBoxes(b, 1280, 720);
    // 0.1 inside on every side; 0.04 outside at left and top, 0.06 at right and bottom.
    ExpectRect(p.inner, 448, 216, 833, 505, "inner");
    ExpectRect(p.outer, 268, 115, 1037, 620, "outer");

    // One pixel off 1920 x 1080 is another frame size.
    ASSERT_TRUE(ComputeSideLineBoxes(CentredGuide(1920, 1080), 1921, 1080, b));
    EXPECT_NEAR(b.inner.left - b.guide.left, 0.1, 1e-3);
    EXPECT_NEAR(b.guide.left - b.outer.left, 0.04, 1e-3);
    EXPECT_NEAR(b.outer.right - b.guide.right, 0.06, 1e-3);
}

TEST(SideLineBoxes, BoxesStayInsideTheFrameAndNeverTurnInsideOut) {
    SideLineBoxes b;
    // A guide frame reaching past the frame: everything clamped to 0..1.
    ASSERT_TRUE(ComputeSideLineBoxes(PixelRect{-100, -50, 1500, 800}, 1280, 720, b));
    EXPECT_DOUBLE_EQ(b.outer.left, 0.0);
    EXPECT_DOUBLE_EQ(b.outer.top, 0.0);
    EXPECT_DOUBLE_EQ(b.outer.right, 1.0);
    EXPECT_DOUBLE_EQ(b.outer.bottom, 1.0);
    const SideLinePixelBoxes p = ToPixelBoxes(b, 1280, 720);
    EXPECT_EQ(p.outer.right, 1280);
    EXPECT_EQ(p.outer.bottom, 720);

    // A guide frame narrower than both inner margins: the inner box shrinks
    // to the guide frame's middle.
    ASSERT_TRUE(ComputeSideLineBoxes(PixelRect{600, 300, 700, 400}, 1280, 720, b));
    EXPECT_LE(b.inner.left, b.inner.right);
    EXPECT_LE(b.inner.top, b.inner.bottom);
    EXPECT_NEAR(b.inner.left, 650.0 / 1280, 1e-9);
}

TEST(SideLineBoxes, UnusableGuideFramesGiveNoBoxes) {
    const struct {
        PixelRect roi;
        int width, height;
        const char *what;
    } cases[] = {
        {{500, 100, 400, 300}, 1280, 720, "inverted horizontally"},
        {{100, 300, 400, 100}, 1280, 720, "inverted vertically"},
        {{100, 100, 100, 300}, 1280, 720, "no width"},
        {{2000, 100, 2400, 300}, 1280, 720, "right of the frame"},
        {{-400, -300, -10, -5}, 1280, 720, "above and left of the frame"},
        {{100, 100, 400, 300}, 0, 720, "frame without width"},
        {{100, 100, 400, 300}, 1280, -1, "frame of negative height"},
    };
    for (const auto &c : cases) {
        SideLineBoxes b;
        b.guide.left = 0.5;  // untouched on failure
        EXPECT_FALSE(ComputeSideLineBoxes(c.roi, c.width, c.height, b)) << c.what;
        EXPECT_DOUBLE_EQ(b.guide.left, 0.5) << c.what;
    }
}

TEST(SideLineCorners, UprightOrderFollowsTheOrientation) {
    // Frame positions TL (10, 20), TR (110, 21), BL (12, 80), BR (111, 82).
    const int frame[8] = {10, 20, 110, 21, 12, 80, 111, 82};
    const struct {
        int orientation;
        int corners[8];
    } cases[] = {
        {0, {10, 20, 110, 21, 12, 80, 111, 82}},   // TL, TR, BL, BR
        {1, {12, 80, 10, 20, 111, 82, 110, 21}},   // BL, TL, BR, TR
        {2, {111, 82, 12, 80, 110, 21, 10, 20}},   // BR, BL, TR, TL
        {3, {110, 21, 111, 82, 10, 20, 12, 80}},   // TR, BR, TL, BL
        {-1, {10, 20, 110, 21, 12, 80, 111, 82}},  // unknown: as the frame shows it
        {7, {10, 20, 110, 21, 12, 80, 111, 82}},
    };
    for (const auto &c : cases) {
        int corners[8];
        OrderCornersUpright(frame, c.orientation, corners);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], c.corners[i]) << c.orientation << " " << i;
    }
}

TEST(SideLineCorners, InscribedRectangleLiesInsideTheQuadrilateral) {
    const int tilted[8] = {10, 20, 110, 25, 14, 80, 108, 84};
    const PixelRect r = InscribedRect(tilted);
    EXPECT_EQ(r.left, 14);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right, 108);
    EXPECT_EQ(r.bottom, 80);
}

TEST(EdgeSegmentGeometry, DirectionIsMeasuredWithYUp) {
    EXPECT_EQ(SegmentDirection(0, 0, 10, 0), 0);     // right
    EXPECT_EQ(SegmentDirection(0, 10, 0, 0), 90);    // up the frame
    EXPECT_EQ(SegmentDirection(0, 0, -10, 0), 180);  // left
    EXPECT_EQ(SegmentDirection(0, 0, 0, 10), 270);   // down the frame
    EXPECT_EQ(SegmentDirection(0, 0, 100, 2), 359);  // slightly down to the right
    EXPECT_EQ(SegmentDirection(5, 5, 5, 5), 0);
}

TEST(EdgeSegmentGeometry, DeviationIsTheAngleToTheSidesOwnDirection) {
    const struct {
        int direction, side, deviation;
    } cases[] = {
        {270, kSideLeft, 0},  {90, kSideRight, 0},  {275, kSideLeft, 5},  {85, kSideLeft, 5},
        {0, kSideLeft, 90},   {0, kSideTop, 0},     {180, kSideBottom, 0}, {358, kSideTop, 2},
        {183, kSideTop, 3},   {90, kSideBottom, 90}, {135, kSideTop, 45},  {315, kSideRight, 45},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SideDeviation(c.direction, c.side), c.deviation) << c.direction << " " << c.side;
}

}  // namespace
