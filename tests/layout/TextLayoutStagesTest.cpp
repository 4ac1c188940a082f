// Stages of the text layout on small prepared inputs: components, size
// statistics, neighbour links, absorbing split characters, line emission and
// the split of stacked lines.
#include <gtest/gtest.h>

#include "layout/ByteTables.h"
#include "layout/TextLayout.h"
#include "tests/layout/LayoutTestImages.h"

using namespace layout_test;

namespace {

LayoutConfig PixelConfig(int maxLineHeight = 200) {
    LayoutConfig config;
    config.minLineHeight = 10;
    config.maxLineHeight = maxLineHeight;
    config.minLineWidth = 40;
    config.maxLineWidth = 2000;
    return config;
}

CRawImage BlankBinary(int width, int height) {
    CRawImage image;
    EXPECT_TRUE(image.Create(width, height, 1, 300));
    return image;
}

void InkRect(CRawImage &image, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) image.SetBit(x, y, true);
}

ConnectedComponent Comp(int left, int top, int right, int bottom) {
    const PixelRect box{left, top, right, bottom};
    return ConnectedComponent{box, box.Width() * box.Height(), kStateCharPart};
}

LineCandidate Candidate(int left, int top, int right, int bottom, int members = 3) {
    LineCandidate c;
    c.rect = PixelRect{left, top, right, bottom};
    for (int i = 0; i < members; ++i) c.members.push_back(i);
    return c;
}

}  // namespace

// A run of one or two pixels only starts a component when ink continues
// right below it; otherwise it is dropped as noise.
TEST(ExtractComponents, ShortRunsNeedInkBelow) {
    struct Case {
        const char *name;
        int runWidth;
        int rowStep;  // 1: runs stacked into a bar; 2: isolated runs
        size_t expectedComponents;
        int expectedPixels;
    } cases[] = {
        {"two-pixel runs stacked", 2, 1, 1, 2 * 20},
        {"one-pixel runs stacked", 1, 1, 1, 20},
        {"two-pixel runs isolated", 2, 2, 0, 0},
    };
    for (const Case &c : cases) {
        CRawImage image = BlankBinary(100, 60);
        for (int y = 10; y < 30; y += c.rowStep) InkRect(image, 20, y, 20 + c.runWidth, y + 1);
        CTextLayout layout(PixelConfig(), 0);
        layout.ExtractComponents(image);
        ASSERT_EQ(layout.Components().size(), c.expectedComponents) << c.name;
        if (c.expectedComponents) {
            EXPECT_EQ(layout.Components()[0].top, 10) << c.name;
            EXPECT_EQ(layout.Components()[0].pixelCount, c.expectedPixels) << c.name;
        }
    }
    // A two-pixel run directly above a body is part of it.
    CRawImage image = BlankBinary(100, 60);
    InkRect(image, 20, 10, 22, 11);
    InkRect(image, 18, 11, 30, 40);
    CTextLayout layout(PixelConfig(), 0);
    layout.ExtractComponents(image);
    ASSERT_EQ(layout.Components().size(), 1u);
    EXPECT_EQ(layout.Components()[0].top, 10);
    EXPECT_EQ(layout.Components()[0].pixelCount, 2 + 12 * 29);
}

TEST(ExtractComponents, MergesBranchesAndRejectsBySize) {
    CRawImage image = BlankBinary(300, 200);
    // A "U": two arms meet only at the bottom row, so labels merge late.
    InkRect(image, 10, 10, 14, 40);
    InkRect(image, 30, 10, 34, 40);
    InkRect(image, 10, 40, 34, 44);
    InkRect(image, 100, 10, 102, 12);    // too small: area under 10
    InkRect(image, 150, 10, 290, 20);    // wider than the largest line height
    CTextLayout layout(PixelConfig(100), 0);
    layout.ExtractComponents(image);
    ASSERT_EQ(layout.Components().size(), 1u);
    const ConnectedComponent &u = layout.Components()[0];
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 34);
    EXPECT_EQ(u.bottom, 44);
    EXPECT_EQ(u.pixelCount, 4 * 30 * 2 + 24 * 4);
    ASSERT_EQ(layout.OversizedComponents().size(), 1u);
    EXPECT_EQ(layout.OversizedComponents()[0].right, 290);
}

TEST(ExtractComponents, IgnoresPaddingBitsAndNonBinaryImages) {
    CRawImage image = BlankBinary(13, 20);  // 13 columns: the row byte has 3 padding bits
    for (int y = 0; y < image.height; ++y)
        for (int b = 0; b < image.rowStride; ++b) image.rows[y][b] = 0;
    for (int y = 0; y < image.height; ++y) image.rows[y][1] = 0x07;  // only padding set
    CTextLayout layout(PixelConfig(), 0);
    layout.ExtractComponents(image);
    EXPECT_TRUE(layout.Components().empty());

    CRawImage gray = MakeGray(50, 50, 0);
    layout.ExtractComponents(gray);
    EXPECT_TRUE(layout.Components().empty());
}

TEST(EstimateCharSize, EdgeCases) {
    CTextLayout layout(PixelConfig(), 0);
    CRawImage empty = BlankBinary(10, 10);
    layout.ExtractComponents(empty);  // sets the component limits

    layout.EstimateCharSizeFromSizes({24, 24, 24, 24});
    EXPECT_EQ(layout.CharSize(), 24);
    EXPECT_EQ(layout.CharMin(), 12);
    EXPECT_EQ(layout.CharMax(), 48);

    // Nothing inside the dominant-size window: no character size.
    layout.EstimateCharSizeFromSizes({6, 7, 7});
    EXPECT_EQ(layout.CharSize(), -1);
    EXPECT_EQ(layout.CharMin(), 0);

    // Two populations: body text wins over a few big letters.
    std::vector<int> sizes(40, 30);
    sizes.insert(sizes.end(), 5, 60);
    layout.EstimateCharSizeFromSizes(sizes);
    EXPECT_EQ(layout.CharSize(), 30);

    layout.EstimateCharSizeFromSizes({});
    EXPECT_EQ(layout.CharSize(), 0);
    EXPECT_DOUBLE_EQ(layout.CharLikeness(PixelRect{0, 0, 10, 10}), 0.0);
}

TEST(NeighbourLinks, TouchingBoxesAreNotNeighbours) {
    struct Case {
        int secondLeft;
        int expectedNeighbour;
        int expectedGap;
    } cases[] = {{40, -1, 0}, {41, 1, 1}, {48, 1, 8}};
    for (const Case &c : cases) {
        CTextLayout layout(PixelConfig(), 0);
        layout.SetNodes({Comp(10, 10, 40, 40), Comp(c.secondLeft, 12, c.secondLeft + 30, 42)});
        layout.BuildNeighbourLinks(true);
        const LayoutNode &first = layout.Nodes()[0];
        EXPECT_EQ(first.links[kLinkRight].neighbour, c.expectedNeighbour) << c.secondLeft;
        if (c.expectedNeighbour >= 0) {
            EXPECT_EQ(first.links[kLinkRight].gap, c.expectedGap);
            EXPECT_EQ(layout.Nodes()[1].links[kLinkLeft].neighbour, 0);
            EXPECT_EQ(layout.Nodes()[1].fromLeft, std::vector<int>{0});
        }
        EXPECT_EQ(first.links[kLinkDown].neighbour, -1);
    }
}

TEST(NeighbourLinks, PruningKeepsRowsAndCutsCrossLinks) {
    CTextLayout layout(PixelConfig(), 0);
    CRawImage empty = BlankBinary(10, 10);
    layout.ExtractComponents(empty);
    layout.EstimateCharSizeFromSizes({30, 30, 30, 30});
    // Two rows of two characters, the rows 20 pixels apart.
    layout.SetNodes({Comp(10, 10, 40, 40), Comp(48, 10, 78, 40), Comp(10, 60, 40, 90),
                     Comp(48, 60, 78, 90)});
    layout.SetTextDirections(1);
    layout.BuildNeighbourLinks(true);
    layout.PruneLinks();
    const auto &n = layout.Nodes();
    EXPECT_EQ(n[0].links[kLinkRight].neighbour, 1);
    EXPECT_EQ(n[1].links[kLinkLeft].neighbour, 0);
    EXPECT_EQ(n[2].links[kLinkRight].neighbour, 3);
    for (const LayoutNode &node : n) {
        EXPECT_EQ(node.links[kLinkUp].neighbour, -1);
        EXPECT_EQ(node.links[kLinkDown].neighbour, -1);
    }
    EXPECT_NEAR(n[0].links[kLinkRight].cost, 1.5 * 8 / 30, 1e-5);
}

// The left half of a character split down the middle is node 0: index 0 is
// an ordinary neighbour, not "none".
TEST(AbsorbNeighbour, JoinsHalvesOfOneCharacterIncludingNodeZero) {
    CTextLayout layout(PixelConfig(), 0);
    CRawImage empty = BlankBinary(10, 10);
    layout.ExtractComponents(empty);
    layout.EstimateCharSizeFromSizes({30, 30, 30});
    layout.SetNodes({Comp(100, 10, 112, 40), Comp(114, 10, 126, 40), Comp(200, 10, 230, 40)});
    layout.BuildNeighbourLinks(true);
    EXPECT_TRUE(layout.AbsorbNeighbour(1, true));
    const auto &n = layout.Nodes();
    EXPECT_EQ(n[0].state, kStateAbsorbed);
    EXPECT_EQ(n[1].left, 100);
    EXPECT_EQ(n[1].right, 126);
    EXPECT_EQ(n[1].pixelCount, 2 * 12 * 30);
    EXPECT_EQ(n[1].links[kLinkLeft].neighbour, -1);  // took over node 0's (empty) left link
    // Two whole characters are not merged.
    EXPECT_FALSE(layout.AbsorbNeighbour(2, true));
}

TEST(EmitLines, MarginsStayInsideTheImage) {
    CTextLayout layout(PixelConfig(), 0);
    layout.SetImageSize(400, 200);
    layout.SetCandidates({Candidate(4, 2, 104, 22), Candidate(200, 50, 396, 70),
                          Candidate(200, 78, 300, 98), Candidate(10, 150, 40, 170),
                          Candidate(10, 180, 200, 188), Candidate(50, 100, 60, 140)});
    std::vector<TextLine> lines, columns;
    layout.EmitLines(lines, columns);
    // Narrower than 40, lower than 10, and taller than wide are not lines.
    ASSERT_EQ(lines.size(), 3u);
    // Alone at the top-left corner: margins 10 and 3 clipped at 0.
    EXPECT_EQ(lines[0].rect.left, 0);
    EXPECT_EQ(lines[0].rect.top, 0);
    EXPECT_EQ(lines[0].rect.right, 109);
    EXPECT_EQ(lines[0].rect.bottom, 26);  // far lower neighbour: the full 4
    // The upper of two lines 8 pixels apart: bottom margin is half the gap.
    EXPECT_EQ(lines[1].rect.bottom, 74);
    EXPECT_EQ(lines[1].rect.right, 399);  // clipped at width - 1
    EXPECT_EQ(lines[2].rect.top, 74);
    EXPECT_TRUE(columns.empty());
}

class SplitStackedLinesTest : public ::testing::Test {
protected:
    // Body lines 20 high at x = 50, and one block at x = 50 whose rows hold
    // ink except for a white band in the middle.
    void Run(int blockHeight, size_t expectedLines) {
        CRawImage image = BlankBinary(800, 400);
        std::vector<LineCandidate> candidates;
        for (int i = 0; i < 4; ++i) {
            const int top = 10 + 30 * i;
            InkRect(image, 50, top, 350, top + 20);
            candidates.push_back(Candidate(50, top, 350, top + 20));
        }
        const int top = 200, gapFrom = top + 20, gapTo = top + blockHeight - 20;
        InkRect(image, 50, top, 350, gapFrom);
        InkRect(image, 50, gapTo, 350, top + blockHeight);
        candidates.push_back(Candidate(50, top, 350, top + blockHeight, 6));

        CTextLayout layout(PixelConfig(), 0);
        layout.ExtractComponents(image);
        layout.SetImageSize(800, 400);
        layout.BindImage(image);
        layout.SetCandidates(candidates);
        layout.SplitStackedLines();
        splitLines = layout.HorizontalCandidates();
        EXPECT_EQ(splitLines.size(), expectedLines) << blockHeight;
    }

    std::vector<LineCandidate> splitLines;
};

TEST_F(SplitStackedLinesTest, TwoLineBlockUpToElevenPixelsOver) {
    Run(2 * 20 + 11, 6u);
    EXPECT_EQ(splitLines[4].rect.top, 200);
    EXPECT_EQ(splitLines[4].rect.bottom, 200 + 51 / 2);
    EXPECT_EQ(splitLines[5].rect.top, 200 + 51 / 2);
    EXPECT_EQ(splitLines[4].members.size(), 3u);
}

TEST_F(SplitStackedLinesTest, TwelvePixelsOverIsNotSplit) { Run(2 * 20 + 12, 5u); }

TEST(ByteTables, CountsAndPositions) {
    const ByteTables &t = GetByteTables();
    EXPECT_EQ(t.bitCount[0xFF], 8);
    EXPECT_EQ(t.bitCount[0x81], 2);
    EXPECT_EQ(t.firstBit[0x20], 2);
    EXPECT_EQ(t.lastBit[0x30], 3);
    EXPECT_EQ(t.firstBit[0], -1);
    const uint8_t row[3] = {0xFF, 0x0F, 0xF0};
    EXPECT_EQ(CountRowInk(row, 0, 24), 16);
    EXPECT_EQ(CountRowInk(row, 3, 14), 5 + 2);
    EXPECT_EQ(CountRowInk(row, 12, 13), 1);
    EXPECT_EQ(CountRowInk(row, 5, 5), 0);
}
