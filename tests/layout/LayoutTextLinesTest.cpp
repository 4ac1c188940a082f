// The layout driver on synthetic cards: lines of box glyphs, light text on a
// dark band, the polarity reconciliation, the size filter, the overlap merge
// and inputs that must not upset it.
#include <gtest/gtest.h>

#include <random>

#include "image/BasicOperations.h"
#include "layout/LayoutTextLines.h"
#include "layout/TextLayout.h"
#include "tests/layout/LayoutTestImages.h"

using namespace layout_test;

namespace {

// Only the size of segments is set, with default entries; FilterLinesBySize below treats that
// count as the number of pieces the line was joined from.
TextLine Line(int left, int top, int right, int bottom, int segments = 0) {
    TextLine l;
    l.rect = PixelRect{left, top, right, bottom};
    l.segments.resize(static_cast<size_t>(segments));
    return l;
}

// Callers pass exclusive right and bottom ends, such as 130 for a 30-pixel glyph drawn at y = 100,
// while the line's rect is compared as inclusive, so a rect whose bottom is 129 still covers that
// row.
bool Covers(const TextLine &line, int left, int top, int right, int bottom) {
    return line.rect.left <= left && line.rect.top <= top && line.rect.right >= right - 1 &&
           line.rect.bottom >= bottom - 1;
}

// Each test starts from a light gray card of 1063 x 638; lines, columns and recognition are the
// outputs that LayoutTextLines fills.
class LayoutDriverTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1063, kHeight = 638;
    CRawImage card = MakeGray(kWidth, kHeight, 235);
    CRawImage recognition;
    std::vector<TextLine> lines, columns;

    // Tests that call Run more than once never clear lines, so their size checks rely on
    // LayoutTextLines replacing the output rather than appending to it.
    bool Run(int templateId = 0) {
        LayoutConfig config = TestConfig(kWidth, kHeight, templateId);
        return LayoutTextLines(columns, card, templateId, recognition, config, lines);
    }
};

}  // namespace

// Three rows with different glyph sizes and gaps; the first ends at 100 + 30 = 130, the second at
// 170 + 24 = 194, the third at 300 + 40 = 340.
TEST_F(LayoutDriverTest, FindsEachRowOfGlyphsAsOneLine) {
    const int right1 = DrawTextRow(card, 100, 100, 8, 30, 8, 20);
    const int right2 = DrawTextRow(card, 100, 170, 12, 24, 6, 20);
    const int right3 = DrawTextRow(card, 500, 300, 5, 40, 10, 20);
    Run();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Covers(lines[0], 100, 100, right1, 130));
    EXPECT_TRUE(Covers(lines[1], 100, 170, right2, 194));
    EXPECT_TRUE(Covers(lines[2], 500, 300, right3, 340));
    for (const TextLine &l : lines) {
        EXPECT_EQ(l.polarity, kPolarityDarkOnLight);
        // 40 is the largest glyph size drawn, so each line may carry at most 8 pixels of margin
        // around its tallest glyph.
        EXPECT_LE(l.rect.Height(), 40 + 8);
    }
    EXPECT_TRUE(columns.empty());
    EXPECT_EQ(recognition.width, kWidth);
    EXPECT_EQ(recognition.bitsPerPixel, 8);
}

// Rows that must come out as one line or stay apart.
TEST_F(LayoutDriverTest, JoinsPiecesOfOneRowAndKeepsItemsApart) {
    struct Glyphs {
        // drop adds up across both runs, so in "tilted row" each of the 14 glyphs sits one pixel
        // lower than the one before it, 13 pixels in all.
        int count, size, gap, drop;  // drop: pixels each glyph sits lower
    };
    struct Case {
        const char *name;
        Glyphs first;
        int space;  // between the two runs
        Glyphs second;
        size_t expectedLines;
    } cases[] = {
        {"tilted row", {7, 24, 6, 1}, 6, {7, 24, 6, 1}, 1},
        {"name beside title", {3, 52, 12, 0}, 40, {5, 26, 5, 0}, 2},
        {"capital on the baseline", {1, 40, 0, 0}, 3, {6, 22, 5, 0}, 1},
    };
    for (const Case &c : cases) {
        // The card is redrawn for each case so glyphs from an earlier case do not remain.
        card = MakeGray(kWidth, kHeight, 235);
        const int baseline = 300;
        int x = 100, drop = 0;
        for (const Glyphs *g : {&c.first, &c.second}) {
            for (int i = 0; i < g->count; ++i) {
                // The top is baseline - size + drop, so glyphs of any size share one bottom edge,
                // apart from the accumulated drop.
                DrawGlyph(card, x, baseline - g->size + drop, g->size, 20);
                x += g->size + g->gap;
                drop += g->drop;
            }
            // This swaps the last glyph's trailing gap for space, so space is the real distance
            // between the two runs; in "name beside title" the 52-pixel and 26-pixel glyphs are 40
            // pixels apart.
            x += c.space - g->gap;
        }
        Run();
        EXPECT_EQ(lines.size(), c.expectedLines) << c.name;
    }
}

// A dark band of gray 30 crosses the whole card from y = 300 to 420, and inside it a row of glyphs
// of gray 240 is drawn; a dark-on-light row above it serves as control.
TEST_F(LayoutDriverTest, LightTextOnDarkBandIsPastedDarkOnLight) {
    DrawTextRow(card, 100, 80, 8, 30, 8, 20);
    FillBox(card, 0, 300, kWidth, 420, 30);
    DrawTextRow(card, 200, 340, 10, 30, 8, 240);
    Run();
    const TextLine *band = nullptr;
    // Only a line lying wholly inside the band's rows counts as the band line.
    for (const TextLine &l : lines)
        if (l.rect.top >= 300 && l.rect.bottom <= 420) band = &l;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->polarity, kPolarityLightOnDark);
    EXPECT_TRUE(Covers(*band, 200, 340, 200 + 10 * 38 - 8, 370));
    // Inside the pasted rectangle the band is light and the glyphs dark.
    EXPECT_EQ(recognition.rows[band->rect.top + 1][band->rect.left + 1], 255 - 30);
    EXPECT_EQ(recognition.rows[342][201], 255 - 240);
    // Outside it the card is untouched.
    EXPECT_EQ(recognition.rows[500][50], 235);
    // This reads the band row just above the pasted rect, or row 310 at column 5 if the rect
    // starts above the band; column 5 lies left of the glyphs, so either pixel is band outside the
    // rect and keeps its 30.
    EXPECT_EQ(recognition.rows[band->rect.top - 1 < 300 ? 310 : band->rect.top - 1][5], 30);
    for (const TextLine &l : lines)
        if (&l != band) {
            EXPECT_EQ(l.polarity, kPolarityDarkOnLight);
        }
}

TEST_F(LayoutDriverTest, TemplateThreeDoesNotJoinStackedBars) {
    // Two flat bars above each other form one square character for Chinese
    // templates; English never joins them.
    DrawTextRow(card, 100, 100, 10, 30, 8, 20);
    // Two bars 40 wide and 17 high, 4 pixels apart, stack into a 40 x 38 block; template 0 is
    // expected to give one line for them and template 3 two.
    FillBox(card, 600, 300, 640, 317, 20);
    FillBox(card, 600, 321, 640, 338, 20);
    struct Case {
        int templateId;
        size_t barLines;
    } cases[] = {{0, 1}, {3, 2}};
    for (const Case &c : cases) {
        LayoutConfig config = TestConfig(kWidth, kHeight, c.templateId);
        // The bars are only 40 wide, so the minimum line width is lowered; this is why the call is
        // made directly instead of through Run.
        config.minLineWidth = 10;  // keep the small bars visible
        LayoutTextLines(columns, card, c.templateId, recognition, config, lines);
        size_t barLines = 0;
        for (const TextLine &l : lines)
            if (l.rect.left >= 580 && l.rect.top >= 280) ++barLines;
        EXPECT_EQ(barLines, c.barLines) << "template " << c.templateId;
    }
}

TEST_F(LayoutDriverTest, CountTestDecidesTheResult) {
    struct Case {
        int minLines;
        int rows;
        bool expected;
    } cases[] = {{0, 0, true}, {5, 0, false}, {1, 1, true}, {2, 1, false}};
    for (const Case &c : cases) {
        card = MakeGray(kWidth, kHeight, 235);
        for (int r = 0; r < c.rows; ++r) DrawTextRow(card, 100, 100 + 60 * r, 8, 30, 8, 20);
        LayoutConfig config = TestConfig(kWidth, kHeight);
        config.minLineCount = c.minLines;
        EXPECT_EQ(LayoutTextLines(columns, card, 0, recognition, config, lines), c.expected)
            << c.minLines << " " << c.rows;
        // The lines are returned even when the count test fails.
        EXPECT_EQ(lines.size(), static_cast<size_t>(c.rows));
    }
}

TEST(LayoutTextLines, WithoutMethodLeavesOutputsUntouched) {
    LayoutConfig config;
    CRawImage card = MakeGray(50, 50, 255), recognition;
    // The prefilled lines and columns act as sentinels to show that a default-constructed config
    // leaves them as they were.
    std::vector<TextLine> lines{Line(1, 2, 3, 4)}, columns{Line(5, 6, 7, 8)};
    EXPECT_FALSE(LayoutTextLines(columns, card, 0, recognition, config, lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rect.right, 3);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_TRUE(recognition.IsEmpty());
}

// Bad or degenerate cards: no crash, no lines out of the image, few lines.
TEST(LayoutTextLines, SurvivesDegenerateImages) {
    struct Case {
        const char *name;
        int width, height, fill;
        bool noise;
        size_t maxLines;
    } cases[] = {
        {"all white", 800, 500, 255, false, 0}, {"all black", 800, 500, 0, false, 0},
        {"one pixel", 1, 1, 0, false, 0},       {"one row", 900, 1, 0, false, 0},
        {"one column", 1, 700, 0, false, 0},    {"noise", 700, 420, 0, true, 40},
        {"huge white", 4000, 2500, 255, false, 0},
    };
    for (const Case &c : cases) {
        CRawImage card = MakeGray(c.width, c.height, c.fill);
        if (c.noise) {
            // A fixed seed keeps the noise image the same on every run.
            std::mt19937 rng(7);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) card.rows[y][x] = (rng() & 1) ? 0 : 255;
        }
        LayoutConfig config = TestConfig(c.width, c.height);
        CRawImage recognition;
        std::vector<TextLine> lines, columns;
        LayoutTextLines(columns, card, 0, recognition, config, lines);
        EXPECT_LE(lines.size(), c.maxLines) << c.name;
        // Line rects are inclusive, so right and bottom must stay below the width and the height.
        for (const TextLine &l : lines) {
            EXPECT_GE(l.rect.left, 0) << c.name;
            EXPECT_GE(l.rect.top, 0) << c.name;
            EXPECT_LT(l.rect.right, c.width) << c.name;
            EXPECT_LT(l.rect.bottom, c.height) << c.name;
        }
    }
}

TEST(LayoutTextLines, NonGrayCardsGiveNoLines) {
    // 1-bit and 24-bit cards must give no lines; the return value is left unchecked for them, and
    // only the empty image has to return false.
    for (int depth : {1, 24}) {
        CRawImage card;
        ASSERT_TRUE(card.Create(300, 200, depth, 300));
        LayoutConfig config = TestConfig(300, 200);
        CRawImage recognition;
        std::vector<TextLine> lines, columns;
        LayoutTextLines(columns, card, 0, recognition, config, lines);
        EXPECT_TRUE(lines.empty()) << depth;
    }
    CRawImage empty, recognition;
    LayoutConfig config = TestConfig(300, 200);
    std::vector<TextLine> lines, columns;
    EXPECT_FALSE(LayoutTextLines(columns, empty, 0, recognition, config, lines));
    EXPECT_TRUE(lines.empty());
}

// Tens of thousands of small blobs: the analysis must stay bounded.
TEST(TextLayout, ManySmallComponentsStayBounded) {
    CRawImage binary;
    ASSERT_TRUE(binary.Create(2400, 1500, 1, 300));
    // 6 x 6 squares every 9 pixels give 267 columns times 167 rows, that is 44,589 separate
    // components, above the 40,000 asserted.
    for (int y = 0; y + 6 <= 1500; y += 9)
        for (int x = 0; x + 6 <= 2400; x += 9)
            for (int dy = 0; dy < 6; ++dy)
                for (int dx = 0; dx < 6; ++dx) binary.SetBit(x + dx, y + dy, true);
    LayoutConfig config = TestConfig(2400, 1500);
    CTextLayout layout(config, 0);
    std::vector<TextLine> lines, columns;
    EXPECT_EQ(layout.Analyze(lines, 1, binary, columns), kLayoutSucceeded);
    EXPECT_GT(layout.Components().size(), 40000u);
    for (const TextLine &l : lines) EXPECT_LT(l.rect.right, 2400);
}

TEST(ResolvePolarity, KeepsTheSideWithBetterContrast) {
    // Dark text on light gray, plus an inverted copy and a thresholded version of each, so both
    // polarity views describe the same place.
    CRawImage gray = MakeGray(600, 300, 240);
    DrawTextRow(gray, 100, 100, 8, 30, 8, 20);
    CRawImage invertedGray(gray);
    ASSERT_TRUE(InvertInPlace(invertedGray));
    CRawImage binary = Threshold(gray), invertedBinary = Threshold(invertedGray);
    const PolarityView normalView{binary, gray}, invertedView{invertedBinary, invertedGray};

    // The row ends at 100 + 8 * 38 - 8 = 396 and 130, so this line box encloses it with a few
    // pixels of margin.
    TextLine text = Line(95, 97, 405, 133);
    EXPECT_GT(PolarityContrast(text, binary, gray), 200);
    EXPECT_LT(PolarityContrast(text, invertedBinary, invertedGray), 20);

    // The inverted reading of the same place loses to the dark text.
    std::vector<TextLine> out = ResolvePolarity({text}, {text}, normalView, invertedView);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].polarity, kPolarityDarkOnLight);

    // An inverted line elsewhere, not competing, is kept as light-on-dark.
    out = ResolvePolarity({text}, {Line(100, 200, 300, 230)}, normalView, invertedView);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].polarity, kPolarityLightOnDark);
}

TEST(FilterLinesBySize, HeightBoundsAndJoinedWideLines) {
    LayoutConfig config;
    config.minLineHeight = 10;
    config.maxLineHeight = 100;
    config.maxLineWidth = 500;
    config.minLineWidth = 50;
    // Under the limits set above, only the third line is removed for its width, because it is both
    // wider than 500 and made of two pieces.
    std::vector<TextLine> lines{
        Line(0, 0, 100, 9),          // too low
        Line(0, 0, 100, 101),        // too tall
        Line(0, 0, 600, 20, 2),      // too wide and joined from two pieces
        Line(0, 0, 600, 20, 1),      // too wide but one piece: kept
        Line(0, 0, 30, 20),          // narrow lines are not removed here
        Line(0, 0, 100, 100),        // bounds are inclusive
    };
    FilterLinesBySize(lines, config);
    // The three lines that remain keep their original order: the one-piece wide line, the narrow
    // line and the line at the height bound.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rect.right, 600);
    EXPECT_EQ(lines[1].rect.right, 30);
    EXPECT_EQ(lines[2].rect.bottom, 100);
}

// A name in large type with the title beside it in small type is two
// lines; one type size, a narrow gap or too few pieces stay one line.
TEST(SplitAtTypeSizeSteps, LargeAndSmallTypeApartBecomeTwoLines) {
    struct Case {
        const char *name;
        int leftCount, leftSize, gap, rightCount, rightSize;
        size_t expected;
    } cases[] = {
        {"name and title", 6, 40, 26, 8, 24, 2},
        {"title and name", 8, 24, 26, 6, 40, 2},
        {"one size, wide gap", 6, 30, 40, 8, 30, 1},
        {"a slightly larger word", 6, 30, 26, 8, 24, 1},
        {"no gap between the sizes", 6, 40, 8, 8, 24, 1},
        {"three small pieces", 6, 40, 26, 3, 24, 1},
    };
    for (const Case &c : cases) {
        CRawImage gray = MakeGray(1000, 200, 235);
        const int baseline = 150;
        // Both runs stand on baseline 150; the left run uses gaps of 8 and the right run gaps of
        // 6, so the gap between runs is what separates them.
        int right = DrawTextRow(gray, 20, baseline - c.leftSize, c.leftCount, c.leftSize, 8, 20);
        const int secondLeft = right + c.gap;
        right = DrawTextRow(gray, secondLeft, baseline - c.rightSize, c.rightCount, c.rightSize, 6, 20);
        const CRawImage binary = Threshold(gray);
        // One line spans both runs with 5 pixels of margin, its top 45 above the baseline so that
        // it clears 40-pixel glyphs.
        std::vector<TextLine> lines{Line(15, baseline - 45, right + 5, baseline + 5)};
        SplitAtTypeSizeSteps(lines, binary, nullptr);
        ASSERT_EQ(lines.size(), c.expected) << c.name;
        if (lines.size() == 2) {
            // The cut must fall in the gap between the runs, and the right part keeps the original
            // right end.
            EXPECT_LT(lines[0].rect.right, secondLeft) << c.name;
            EXPECT_GE(lines[1].rect.left, secondLeft - 1) << c.name;
            EXPECT_EQ(lines[1].rect.right, right + 5) << c.name;
        }
    }
    // Nothing to measure on: lines stay as they are.
    std::vector<TextLine> lines{Line(0, 0, 500, 40), Line(-100, -100, 90000, 90000)};
    SplitAtTypeSizeSteps(lines, CRawImage(), nullptr);
    EXPECT_EQ(lines.size(), 2u);
    const CRawImage blank = Threshold(MakeGray(300, 100, 235));
    SplitAtTypeSizeSteps(lines, blank, &blank);
    EXPECT_EQ(lines.size(), 2u);
}

// The large-type line took the first letters of the small-type line beside
// it: they go back. A last word of the large type stays where it is.
TEST(ReturnTailsToTheirType, FirstLettersOfTheSmallTypeGoBack) {
    struct Case {
        const char *name;
        int tailCount, tailSize;
        bool moved;
    } cases[] = {
        {"two small letters", 2, 24, true},
        {"a large word", 2, 40, false},
        {"too many pieces for a tail", 5, 24, false},
    };
    for (const Case &c : cases) {
        CRawImage gray = MakeGray(1000, 200, 235);
        const int baseline = 150;
        // A run of six 40-pixel glyphs, then 26 pixels later the tail run, then 6 pixels later
        // eight 24-pixel title glyphs, all on one baseline.
        const int nameRight = DrawTextRow(gray, 20, baseline - 40, 6, 40, 8, 20);
        const int tailLeft = nameRight + 26;
        const int tailRight = DrawTextRow(gray, tailLeft, baseline - c.tailSize, c.tailCount, c.tailSize, 6, 20);
        const int titleRight = DrawTextRow(gray, tailRight + 6, baseline - 24, 8, 24, 6, 20);
        const CRawImage binary = Threshold(gray);
        // The first box wrongly reaches 3 pixels past the tail, and the second box starts at the
        // same x.
        std::vector<TextLine> lines{Line(15, baseline - 45, tailRight + 3, baseline + 5),
                                    Line(tailRight + 3, baseline - 28, titleRight + 5, baseline + 5)};
        ReturnTailsToTheirType(lines, binary, nullptr);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        if (c.moved) {
            // When the tail is moved, the first line ends before it and the second line starts one
            // pixel left of it.
            EXPECT_LT(lines[0].rect.right, tailLeft) << c.name;
            EXPECT_EQ(lines[1].rect.left, tailLeft - 1) << c.name;
        } else {
            EXPECT_EQ(lines[0].rect.right, tailRight + 3) << c.name;
            EXPECT_EQ(lines[1].rect.left, tailRight + 3) << c.name;
        }
    }
    // Nothing to measure on: lines stay as they are.
    std::vector<TextLine> lines{Line(0, 0, 500, 40), Line(500, 0, 900, 40)};
    ReturnTailsToTheirType(lines, CRawImage(), nullptr);
    EXPECT_EQ(lines[0].rect.right, 500);
}

// A full stop after the last letter joins the line; a raised mark, a
// large piece or a stop that text follows closely does not.
TEST(AttachTrailingStops, FullStopEndingTheLineJoinsIt) {
    struct Case {
        const char *name;
        int top, size;     // the mark's top edge below the line's top, its side
        bool textAfter;    // a word follows the mark closely
        bool attached;
    } cases[] = {
        {"a full stop", 32, 5, false, true},
        {"a raised mark", 2, 5, false, false},
        {"a letter-sized piece", 20, 18, false, false},
        {"a stop inside a longer run of text", 32, 5, true, false},
    };
    for (const Case &c : cases) {
        CRawImage gray = MakeGray(600, 120, 235);
        // Six 36-pixel glyphs fill rows 40 to 76 inside a line box that reaches 78; each mark is
        // placed 4 pixels right of the row.
        const int lineRight = DrawTextRow(gray, 20, 40, 6, 36, 6, 20);
        const int markLeft = lineRight + 4;
        // With top 32 and size 5 the full stop covers rows 72 to 77, near the bottom of the row;
        // the raised mark covers rows 42 to 47.
        FillBox(gray, markLeft, 40 + c.top, markLeft + c.size, 40 + c.top + c.size, 20);
        if (c.textAfter) DrawTextRow(gray, markLeft + c.size + 6, 40, 2, 36, 6, 20);
        const CRawImage binary = Threshold(gray);
        std::vector<TextLine> lines{Line(20, 40, lineRight, 78)};
        AttachTrailingStops(lines, binary, nullptr);
        // An attached mark extends the line's right edge to the mark's exclusive right end,
        // markLeft + size.
        EXPECT_EQ(lines[0].rect.right, c.attached ? markLeft + c.size : lineRight) << c.name;
    }
    // With no image, neither a normal line nor one far out of range may move.
    std::vector<TextLine> lines{Line(0, 0, 500, 40), Line(-100, -100, 90000, 90000)};
    AttachTrailingStops(lines, CRawImage(), nullptr);
    EXPECT_EQ(lines[0].rect.right, 500);
}

TEST(MergeOverlappingLines, JoinsPiecesOfOneRowOnly) {
    // S = 1000: gaps up to 25 always join, up to 50 only for short pieces.
    struct Case {
        const char *name;
        TextLine a, b;
        size_t expected;
    } cases[] = {
        {"close pieces", Line(100, 100, 300, 130), Line(320, 101, 500, 131), 1},
        {"a line chained twice, with and without descenders", Line(413, 204, 624, 243),
         Line(554, 212, 693, 233), 1},
        {"a lower line reaching under the other", Line(100, 100, 300, 130), Line(250, 125, 450, 155), 2},
        {"far apart", Line(100, 100, 300, 130), Line(360, 100, 500, 130), 1 + 1},
        {"medium gap, short pieces", Line(100, 100, 200, 130), Line(240, 100, 300, 130), 1},
        {"medium gap, wide union", Line(100, 100, 300, 130), Line(340, 100, 500, 130), 2},
        {"different rows", Line(100, 100, 300, 130), Line(310, 118, 500, 148), 2},
        {"unequal heights", Line(100, 100, 300, 130), Line(310, 100, 500, 160), 2},
    };
    for (const Case &c : cases) {
        std::vector<TextLine> lines{c.a, c.b};
        MergeOverlappingLines(lines, 1000, 600);
        EXPECT_EQ(lines.size(), c.expected) << c.name;
        if (lines.size() == 1) {
            // A joined line keeps the first piece's left edge and the larger of the two right
            // edges.
            EXPECT_EQ(lines[0].rect.left, c.a.rect.left) << c.name;
            EXPECT_EQ(lines[0].rect.right, std::max(c.a.rect.right, c.b.rect.right));
        }
    }
}
