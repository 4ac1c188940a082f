// Choosing the card's sides: the score, the filter, the fit to the corners
// and the agreement of the four sides chosen.
#include <gtest/gtest.h>

#include <cmath>

#include "sideline/SideSelection.h"

namespace {

// Guide frame columns 400..800 and rows 200..500, inner box 480..720 x
// 260..440 (240 from its first to its last column, 180 rows likewise), outer
// box 360..840 x 170..530.
SideLinePixelBoxes Boxes() {
    return SideLinePixelBoxes{PixelRect{400, 200, 801, 501}, PixelRect{480, 260, 721, 441},
                              PixelRect{360, 170, 841, 531}};
}

SideSegment Segment(int x0, int y0, int x1, int y1, int side) {
    SideSegment s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.direction = SegmentDirection(x0, y0, x1, y1);
    s.length = static_cast<int>(std::hypot(x1 - x0, y1 - y0));
    s.deviation = SideDeviation(s.direction, side);
    return s;
}

SideSegment WithLength(SideSegment s, int length, int deviation) {
    s.length = length;
    s.deviation = deviation;
    return s;
}

TEST(SideSelection, ScoreWeighsStraightnessLengthAndPosition) {
    // Length 200 of an inner height 180: Lp 111. Middle at x 430, reference
    // (400 + 480) / 2 = 440: P = 10 * 100 / 240 = 4.
    std::vector<SideSegment> left = {Segment(430, 250, 430, 450, kSideLeft)};
    ScoreSideSegments(left, kSideLeft, Boxes());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].score, 3300 + 55 * 111 + 10 * 96);

    // Leaning segments score by the cosine; beyond 12 degrees not at all.
    std::vector<SideSegment> leaning = {WithLength(Segment(430, 250, 430, 450, kSideLeft), 200, 12),
                                        WithLength(Segment(430, 250, 430, 450, kSideLeft), 200, 13)};
    ScoreSideSegments(leaning, kSideLeft, Boxes());
    ASSERT_EQ(leaning.size(), 1u);
    EXPECT_EQ(leaning[0].score, static_cast<int>(3300 * std::cos(12 * 3.14159265358979 / 180) +
                                                 55 * 111 + 10 * 96));
}

TEST(SideSelection, FilterKeepsCardLikeSegmentsAndReordersThem) {
    const SideSegment base = Segment(430, 250, 430, 450, kSideLeft);
    std::vector<SideSegment> left = {
        WithLength(base, 44, 0),   // 4 * 44 < 180: too short for a side
        WithLength(base, 45, 0),   // just long enough
        WithLength(base, 200, 11), // leans too much
        WithLength(base, 433, 0),  // longer than 1.2 outer heights (432)
        WithLength(base, 200, 3),  // kept, damped as not quite straight
    };
    for (SideSegment &s : left) s.score = 10000;
    FilterSideSegments(left, kSideLeft, Boxes());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].length, 45);
    EXPECT_EQ(left[0].score, 11800);  // * 1.18
    EXPECT_EQ(left[1].score, 9000);   // * 0.9

    // A line longer than 1.05 guide heights hugging the outer box (within a
    // fifth of the 40-pixel margin) is damped by 0.7 as well.
    std::vector<SideSegment> hugging = {WithLength(Segment(365, 180, 365, 500, kSideLeft), 320, 0),
                                        WithLength(Segment(375, 180, 375, 500, kSideLeft), 320, 0)};
    for (SideSegment &s : hugging) s.score = 10000;
    FilterSideSegments(hugging, kSideLeft, Boxes());
    ASSERT_EQ(hugging.size(), 2u);
    EXPECT_EQ(hugging[0].x0, 375);
    EXPECT_EQ(hugging[0].score, 11800);
    EXPECT_EQ(hugging[1].score, static_cast<int>(static_cast<int>(10000 * 0.7) * 1.18));
}

TEST(SideSelection, SidesEndAtTheCorners) {
    const SideLinePixelBoxes boxes = Boxes();
    std::vector<SideSegment> sides[5];
    sides[kSideLeft] = {Segment(430, 250, 430, 450, kSideLeft)};
    sides[kSideRight] = {Segment(770, 250, 770, 450, kSideRight)};
    // A long ruled line passing behind the card outscores its top edge.
    sides[kSideTop] = {Segment(365, 230, 835, 230, kSideTop), Segment(430, 250, 770, 250, kSideTop)};
    // The bottom edge continues, past the right corner, into a desk's edge.
    sides[kSideBottom] = {Segment(430, 450, 835, 450, kSideBottom)};
    for (int side = kSideLeft; side <= kSideBottom; ++side) {
        ScoreSideSegments(sides[side], side, boxes);
        FilterSideSegments(sides[side], side, boxes);
    }
    ASSERT_EQ(sides[kSideTop][0].x0, 365);

    FitSidesToCorners(sides, boxes);
    ASSERT_EQ(sides[kSideTop].size(), 1u);
    EXPECT_EQ(sides[kSideTop][0].x0, 430);
    EXPECT_EQ(sides[kSideTop][0].x1, 770);
    ASSERT_EQ(sides[kSideBottom].size(), 1u);
    EXPECT_EQ(sides[kSideBottom][0].x0, 430);
    EXPECT_EQ(sides[kSideBottom][0].x1, 770);  // cut at the right side
    EXPECT_EQ(sides[kSideBottom][0].length, 340);
    EXPECT_EQ(sides[kSideLeft][0].x0, 430);
}

TEST(SideSelection, OppositeSidesMustMatchAndBeLongEnough) {
    const SideLinePixelBoxes boxes = Boxes();
    const SideSegment left = Segment(430, 250, 430, 450, kSideLeft);
    const SideSegment right = Segment(770, 250, 770, 450, kSideRight);
    const SideSegment top = Segment(430, 250, 770, 250, kSideTop);
    const SideSegment bottom = Segment(430, 450, 770, 450, kSideBottom);
    EXPECT_TRUE(BestSidesAgree(left, right, top, bottom, boxes));
    // Shorter side exactly a quarter of the longer: still a card.
    EXPECT_TRUE(BestSidesAgree(WithLength(left, 80, 0), WithLength(right, 320, 0), top, bottom, boxes));
    EXPECT_FALSE(BestSidesAgree(WithLength(left, 79, 0), WithLength(right, 320, 0), top, bottom, boxes));
    // Three times the shorter must reach the inner box's width (240) or height (180).
    EXPECT_TRUE(BestSidesAgree(left, right, WithLength(top, 80, 0), WithLength(bottom, 80, 0), boxes));
    EXPECT_FALSE(BestSidesAgree(left, right, WithLength(top, 79, 0), WithLength(bottom, 79, 0), boxes));
    EXPECT_FALSE(BestSidesAgree(WithLength(left, 59, 0), WithLength(right, 59, 0), top, bottom, boxes));
}

TEST(SideSelection, CornersAreTheCrossingsOfTheSidesLines) {
    int x = 0, y = 0;
    IntersectSegmentLines(Segment(430, 250, 432, 450, kSideLeft), Segment(500, 240, 770, 246, kSideTop),
                          x, y);
    EXPECT_EQ(x, 430);
    EXPECT_EQ(y, 238);
    IntersectSegmentLines(Segment(0, 0, 10, 0, kSideTop), Segment(0, 5, 10, 5, kSideBottom), x, y);
    EXPECT_EQ(x, -1);  // parallel lines
    EXPECT_EQ(y, -1);
}

}  // namespace
