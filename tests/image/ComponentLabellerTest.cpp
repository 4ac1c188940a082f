// The one component labeller: connectivity, the order of components, the
// size limits, the work cap and the caller's own filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "image/ComponentLabeller.h"

// Readable failures (found by argument-dependent lookup, hence global).
static std::ostream &operator<<(std::ostream &os, const PixelRect &r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

std::vector<PixelRect> Boxes(const std::vector<LabelledComponent> &components) {
    std::vector<PixelRect> boxes;
    for (const LabelledComponent &c : components) boxes.push_back(c.box);
    return boxes;
}

TEST(ComponentLabeller, DiagonalsJoinOnlyWithEightConnectivity) {
    CRawImage img = MakeBinary({"#...", ".#..", "...#", "...#"});
    ComponentLimits limits;
    std::vector<LabelledComponent> found;
    ASSERT_TRUE(LabelComponents(img, limits, found));
    EXPECT_EQ(Boxes(found), (std::vector<PixelRect>{{0, 0, 2, 2}, {3, 2, 4, 4}}));
    limits.connectivity = Connectivity::kFour;
    ASSERT_TRUE(LabelComponents(img, limits, found));
    EXPECT_EQ(Boxes(found), (std::vector<PixelRect>{{0, 0, 1, 1}, {1, 1, 2, 2}, {3, 2, 4, 4}}));
}

TEST(ComponentLabeller, ComponentsComeInTheOrderOfTheirFirstRun) {
    // The right arm starts first; the U's left arm joins it at the bottom and
    // a lower blob starts left of both.
    CRawImage img = MakeBinary({"....#.", "#...#.", "#...#.", "#####.", "......", "##...."});
    std::vector<LabelledComponent> found;
    ASSERT_TRUE(LabelComponents(img, ComponentLimits{}, found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].box, (PixelRect{0, 0, 5, 4}));
    EXPECT_EQ(found[0].pixelCount, 10);
    EXPECT_EQ(found[0].label, 0);
    EXPECT_EQ(found[1].box, (PixelRect{0, 5, 2, 6}));
    EXPECT_EQ(found[1].label, 2);  // label 1 was the left arm, absorbed
}

TEST(ComponentLabeller, LimitsKeepDropOrSetApart) {
    // A 1x1 dot, a 3x3 block, a 6-wide bar two rows high.
    CRawImage img = MakeBinary({"#..........", "...###.....", "...###.....", "...###.....",
                                "...........", "######.....", "######....."});
    struct Case {
        const char *name;
        int minSide, minArea, maxSide;
        std::vector<PixelRect> kept, oversized;
    } cases[] = {
        {"no limits", 0, 0, ComponentLimits::kNoSideLimit,
         {{0, 0, 1, 1}, {3, 1, 6, 4}, {0, 5, 6, 7}}, {}},
        {"longer side", 3, 0, ComponentLimits::kNoSideLimit, {{3, 1, 6, 4}, {0, 5, 6, 7}}, {}},
        {"area", 0, 10, ComponentLimits::kNoSideLimit, {{0, 5, 6, 7}}, {}},
        {"oversized apart", 0, 0, 5, {{0, 0, 1, 1}, {3, 1, 6, 4}}, {{0, 5, 6, 7}}},
        {"oversized even when small", 0, 13, 5, {}, {{0, 5, 6, 7}}},
    };
    for (const Case &c : cases) {
        ComponentLimits limits;
        limits.minSide = c.minSide;
        limits.minArea = c.minArea;
        limits.maxSide = c.maxSide;
        std::vector<LabelledComponent> kept, oversized;
        ASSERT_TRUE(LabelComponents(img, limits, kept, &oversized)) << c.name;
        EXPECT_EQ(Boxes(kept), c.kept) << c.name;
        EXPECT_EQ(Boxes(oversized), c.oversized) << c.name;
    }
}

TEST(ComponentLabeller, WorkCapIgnoresLaterStartsAndWhatHangsFromThem) {
    // Three columns start in the first row; with room for two labels the
    // third column is ignored down its whole length, while the second still
    // grows.
    CRawImage img = MakeBinary({"#.#.#", "#.#.#", "#.#.#"});
    ComponentLimits limits;
    limits.maxLabels = 2;
    std::vector<LabelledComponent> found;
    ASSERT_TRUE(LabelComponents(img, limits, found));
    EXPECT_EQ(Boxes(found), (std::vector<PixelRect>{{0, 0, 1, 3}, {2, 0, 3, 3}}));
}

TEST(ComponentLabeller, CallersFilterRunsBeforeTheLimits) {
    // A lone two-pixel speck, a speck with ink below it, a lone three-pixel run.
    CRawImage img = MakeBinary({"##...#...###", ".....#......"});
    ComponentLimits limits;
    limits.maxSide = 1;  // a speck left out is not oversized either
    std::vector<LabelledComponent> kept, oversized;
    ASSERT_TRUE(LabelComponents(img, limits, kept, &oversized, IsIsolatedSpeck));
    EXPECT_EQ(Boxes(oversized), (std::vector<PixelRect>{{5, 0, 6, 2}, {9, 0, 12, 1}}));
    EXPECT_TRUE(kept.empty());
}

TEST(ComponentLabeller, OnlyOneBitImages) {
    CRawImage gray = MakeUniform(4, 4, 8, 0), empty;
    std::vector<LabelledComponent> kept{LabelledComponent{}}, oversized{LabelledComponent{}};
    EXPECT_FALSE(LabelComponents(gray, ComponentLimits{}, kept, &oversized));
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(oversized.empty());
    EXPECT_FALSE(LabelComponents(empty, ComponentLimits{}, kept));
    EXPECT_TRUE(FindComponents(empty).empty());
}

// Eight-connected runs merge into one component, whatever shape joins them;
// boxes end one past the last column and row, pixels are counted.
TEST(ComponentLabeller, EightConnectedRunsWithMerging) {
    struct Case {
        std::vector<std::string> image;
        std::vector<PixelRect> boxes;
        std::vector<int> pixels;
    } cases[] = {
        {{"#.#", ".#.", "..."}, {{0, 0, 3, 2}}, {3}},
        {{"#.#.", "#.#.", "###.", "...."}, {{0, 0, 3, 3}}, {7}},  // U: two labels merge
        {{"#..#", "#..#", "...."}, {{0, 0, 1, 2}, {3, 0, 4, 2}}, {2, 2}},
        {{"..#", "...", "##."}, {{2, 0, 3, 1}, {0, 2, 2, 3}}, {1, 2}},  // down to the last row
        {{"#.#.#", ".#.#.", "....."}, {{0, 0, 5, 2}}, {5}},  // chain of diagonals
        {{"..........#", "#########..", "..........#"},
         {{10, 0, 11, 1}, {0, 1, 9, 2}, {10, 2, 11, 3}},
         {1, 9, 1}},
        {{"........", "........"}, {}, {}},
    };
    ComponentLimits everything;
    everything.maxLabels = ComponentLimits::kNoLabelCap;
    for (const auto &c : cases) {
        std::vector<LabelledComponent> found;
        ASSERT_TRUE(LabelComponents(MakeBinary(c.image), everything, found));
        std::vector<int> pixels;
        for (const LabelledComponent &component : found) pixels.push_back(component.pixelCount);
        EXPECT_EQ(Boxes(found), c.boxes) << c.image[0];
        EXPECT_EQ(pixels, c.pixels) << c.image[0];
    }
}

TEST(ComponentLabeller, WideImagesWithByteSkips) {
    CRawImage img;
    ASSERT_TRUE(img.Create(70, 3, 1, 300));
    for (int x = 3; x < 67; ++x) img.SetBit(x, 1, true);
    img.SetBit(2, 0, true);
    img.SetBit(67, 2, true);
    const std::vector<LabelledComponent> found = FindComponents(img);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pixelCount, 66);
    EXPECT_EQ(found[0].box.left, 2);
    EXPECT_EQ(found[0].box.right, 68);
}

}  // namespace
