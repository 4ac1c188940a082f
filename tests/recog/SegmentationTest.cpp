// Segmentation of a line into character boxes: components, fragment joining,
// cutting of wide boxes, the stacked-line test and the box-count rules.
#include <gtest/gtest.h>

#include "RecogTestSupport.h"
#include "recog/LineComponents.h"
#include "recog/LineRecognizer.h"

namespace {

CRawImage Binary(int w, int h, const std::vector<PixelRect> &ink) {
    CRawImage img = recogtest::DrawBoxes(w, h, ink);
    recogtest::CThresholdStep().Process(img);
    return img;
}

TEST(LineComponentsTest, EightConnectedBoxesSortedAndSpeckleIgnored) {
    CRawImage img = Binary(60, 20, {{30, 2, 40, 12},   // block
                                    {40, 12, 45, 18},  // touches it diagonally
                                    {5, 5, 15, 15},    // second block, leftmost
                                    {52, 9, 54, 10}});  // 2-pixel speck
    std::vector<PixelRect> boxes, oversized;
    ASSERT_TRUE(ExtractLineComponents(img, ComponentLimits{}, boxes, oversized));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].left, 5);
    EXPECT_EQ(boxes[1].left, 30);
    EXPECT_EQ(boxes[1].right, 45);
    EXPECT_EQ(boxes[1].bottom, 18);
}

TEST(LineComponentsTest, LimitsAndOversized) {
    CRawImage img = Binary(200, 40, {{2, 2, 5, 5}, {10, 5, 30, 25}, {40, 5, 190, 10}});
    std::vector<PixelRect> boxes, oversized;
    ComponentLimits limits;
    limits.minSide = 4;
    limits.maxSide = 100;
    ASSERT_TRUE(ExtractLineComponents(img, limits, boxes, oversized));
    ASSERT_EQ(boxes.size(), 1u);  // the 3x3 dot is below minSide
    ASSERT_EQ(oversized.size(), 1u);
    EXPECT_EQ(oversized[0].Width(), 150);
    CRawImage gray = recogtest::DrawBoxes(10, 10, {});
    EXPECT_FALSE(ExtractLineComponents(gray, limits, boxes, oversized));
    EXPECT_TRUE(boxes.empty());
    CRawImage empty;
    EXPECT_FALSE(ExtractLineComponents(empty, limits, boxes, oversized));
}

class SegmentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = recogtest::TestLineSettings(1, {MakeRule(CandidateRule::kAnyCode, 100)});
        settings_.mergeByRecognition = false;
        rec_.settings = recogtest::Borrowed(settings_);
    }
    LineSettings settings_;  // changed in place by the tests
    LineRecognition rec_;
};

TEST_F(SegmentFixture, StackedPiecesJoinSideBySidePiecesDoNot) {
    // 二 as two bars over each other; a narrow pair side by side; a dot over a
    // stem (i).
    rec_.SetUnreadChars({{0, 2, 20, 5},   {1, 15, 19, 18}, {30, 0, 36, 20},
                         {38, 0, 44, 20}, {50, 2, 53, 5},  {50, 8, 53, 20}});
    MergeFragments(rec_);
    ASSERT_EQ(rec_.chars.size(), 4u);
    EXPECT_EQ(rec_.chars[0].box.bottom, 18);
    EXPECT_EQ(rec_.chars[1].box.left, 30);
    EXPECT_EQ(rec_.chars[2].box.left, 38);
    EXPECT_EQ(rec_.chars[3].box.top, 2);
    EXPECT_EQ(rec_.chars[3].box.bottom, 20);
}

TEST_F(SegmentFixture, FullStopUnderALettersOverhangStaysApart) {
    // "b." in a serif face: the stop shares the last columns of the b.
    rec_.SetUnreadChars({{0, 2, 20, 30}, {16, 26, 19, 30}, {30, 2, 50, 30}});
    MergeFragments(rec_);
    ASSERT_EQ(rec_.chars.size(), 3u);
    EXPECT_EQ(rec_.chars[1].box.left, 16);
}

TEST_F(SegmentFixture, JoinsRespectSizeLimitsAndDegenerateBoxesGo) {
    settings_.maxCharHeight = 15;
    rec_.SetUnreadChars({{0, 2, 20, 7}, {1, 12, 19, 18},  // union 16 tall: too tall
                         {30, 10, 31, 13},               // one pixel wide and short
                         {34, 2, 35, 18},                // a one-pixel stroke stays
                         {40, 0, 48, 4}});               // flat speck in the top rows
    MergeFragments(rec_);
    ASSERT_EQ(rec_.chars.size(), 3u);
    EXPECT_EQ(rec_.chars[0].box.bottom, 7);
    EXPECT_EQ(rec_.chars[2].box.left, 34);
}

TEST_F(SegmentFixture, WideBoxIsCutAtItsThinnestColumn) {
    // Two 20x20 squares joined by a thin bridge at x 20..22.
    rec_.workImage = Binary(60, 24, {{0, 2, 20, 22}, {20, 11, 23, 12}, {23, 2, 43, 22}});
    rec_.SetUnreadChars({{0, 2, 43, 22}});
    SplitWideBoxes(rec_);
    ASSERT_EQ(rec_.chars.size(), 2u);
    EXPECT_LE(rec_.chars[0].box.right, 23);
    EXPECT_GE(rec_.chars[1].box.left, 20);
    EXPECT_EQ(rec_.chars[1].box.right, 43);
}

TEST_F(SegmentFixture, NarrowOrLowBoxesAreNotCut) {
    rec_.workImage = Binary(100, 30, {{0, 0, 90, 3}});
    rec_.SetUnreadChars({{0, 0, 90, 3}, {0, 10, 10, 30}});
    settings_.minCharHeight = 5;
    SplitWideBoxes(rec_);
    EXPECT_EQ(rec_.chars.size(), 2u);
}

TEST(SecondLineTest, StackedRowsAreFound) {
    std::vector<PixelRect> oneLine, twoLines;
    for (int i = 0; i < 10; ++i) {
        oneLine.push_back({i * 20, 0, i * 20 + 15, 15});
        twoLines.push_back({i * 10, (i % 2) ? 20 : 0, i * 10 + 8, (i % 2) ? 35 : 15});
    }
    EXPECT_FALSE(HasSecondTextLine(oneLine));
    EXPECT_TRUE(HasSecondTextLine(twoLines));
    EXPECT_FALSE(HasSecondTextLine({}));
}

// Strategy that keeps the boxes already present, so that only the count
// rules decide.
class CountFixture : public SegmentFixture {
protected:
    int Segment(int boxes) {
        settings_.strategies.clear();
        SegmentStrategy keep;
        keep.method = SegmentMethod::kKeepBoxes;
        settings_.strategies.push_back(std::move(keep));
        settings_.minChars = 2;
        std::vector<PixelRect> present;
        for (int i = 0; i < boxes; ++i) present.push_back({i * 4, 0, i * 4 + 3, 8});
        rec_.SetUnreadChars(present);
        CRawImage line = recogtest::DrawBoxes(boxes * 4 + 4, 10, {});
        return SegmentLine(line, rec_);
    }
};

TEST_F(CountFixture, BoxCountRules) {
    struct Case {
        int boxes, maxChars;
        bool trimFromFront;
        int rc;
        size_t kept;
        int firstLeft;
    } cases[] = {
        {1, 150, false, 1, 0, 0},      // fewer than minChars
        {150, 150, false, 0, 150, 0},  // fits
        {152, 150, false, 0, 150, 0},  // two too many: the back goes
        {152, 150, true, 0, 150, 8},   // ... or the front
        {153, 150, false, 0, 150, 0},
        {154, 150, false, 1, 0, 0},    // four too many: cleared
        {300, -1, false, 0, 300, 0},   // no limit
    };
    for (const Case &c : cases) {
        settings_.maxChars = c.maxChars;
        settings_.trimFromFront = c.trimFromFront;
        EXPECT_EQ(Segment(c.boxes), c.rc) << c.boxes;
        ASSERT_EQ(rec_.chars.size(), c.kept) << c.boxes;
        if (c.kept) {
            EXPECT_EQ(rec_.chars[0].box.left, c.firstLeft) << c.boxes;
        }
    }
}

TEST_F(CountFixture, ExactCountNeedsOneOfTheLimits) {
    settings_.exactCount = true;
    settings_.maxChars = 5;
    EXPECT_EQ(Segment(5), 0);
    EXPECT_EQ(Segment(2), 0);
    EXPECT_EQ(Segment(3), 1);
    EXPECT_TRUE(rec_.chars.empty());
}

TEST_F(CountFixture, CheckDropsBoxesOutsideTheLimitsUnlessTooFewRemain) {
    settings_.minChars = 2;
    settings_.minCharHeight = 10;
    rec_.SetUnreadChars({{0, 0, 10, 12}, {12, 0, 22, 12}, {24, 0, 34, 5}});
    EXPECT_TRUE(CheckBoxes(rec_));
    EXPECT_EQ(rec_.chars.size(), 2u);
    rec_.SetUnreadChars({{0, 0, 10, 12}, {12, 0, 22, 5}, {24, 0, 34, 5}});
    EXPECT_FALSE(CheckBoxes(rec_));
    EXPECT_TRUE(rec_.chars.empty());
}

TEST(HeightenBoxTest, GrowsTallBoxesWithinTheImage) {
    struct Case {
        PixelRect in;
        int imageHeight;
        PixelRect out;
    } cases[] = {
        {{0, 0, 5, 12}, 30, {0, 0, 5, 14}},    // at the top: keeps top 0
        {{0, 5, 5, 15}, 30, {0, 5, 5, 15}},    // 10 tall: unchanged
        {{0, 5, 5, 16}, 30, {0, 4, 5, 18}},
        {{0, 17, 5, 29}, 30, {0, 16, 5, 30}},  // not below the last row
    };
    for (const Case &c : cases) {
        PixelRect r = HeightenBox(c.in, c.imageHeight);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

}  // namespace
