// Merging a line's glyph reading with its line reader reading: Latin runs
// from the line reader with ink boxes, ideographs from the glyph boxes where
// the line reader marked them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/RawImage.h"
#include "recog/CandidateScoring.h"
#include "recog/ReaderMerge.h"

namespace {

constexpr int kWidth = 120, kHeight = 20;

// A 1-bit line with ink in the given column spans (rows 4..15).
CRawImage InkLine(const std::vector<std::pair<int, int>> &spans) {
    CRawImage line;
    EXPECT_TRUE(line.Create(kWidth, kHeight, 1, 300));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) line.SetBit(x, y, false);
    for (auto [from, to] : spans)
        for (int y = 4; y < 16; ++y)
            for (int x = from; x < to; ++x) line.SetBit(x, y, true);
    return line;
}

LatinChar Latin(uint32_t cp, int left, int right, float p = 0.99f) {
    LatinChar c;
    c.codePoint = cp;
    c.ideograph = cp == 0x3013;
    c.left = left;
    c.right = right;
    c.probability = p;
    c.candidates[0] = {cp, p};
    c.candidates[1] = {'?', 1.0f - p};
    c.candidateCount = 2;
    return c;
}

GlyphReading Glyph(uint16_t code, int left, int right) {
    GlyphReading g;
    g.box = PixelRect{left, 4, right, 16};
    g.result.box = g.box;
    g.result.codes[0] = code;
    g.result.distances[0] = 50;
    return g;
}

// A glyph reading whose first candidate leads the second by `lead` (0: no
// second candidate, confidence 0).
GlyphReading SureGlyph(uint16_t code, int left, int right, int top = 4, int bottom = 16, int lead = 450) {
    GlyphReading g = Glyph(code, left, right);
    g.box.top = top;
    g.box.bottom = bottom;
    g.result.box = g.box;
    if (lead > 0) {
        g.result.codes[1] = u'?';
        g.result.distances[1] = static_cast<uint16_t>(50 + lead);
    }
    return g;
}

std::u16string Text(const std::vector<MergedChar> &chars) {
    std::u16string text;
    for (const MergedChar &c : chars) text += char16_t(c.result.codes[0]);
    return text;
}

TEST(ReaderMerge, LatinRunsComeFromTheLineReaderWithInkBoxes) {
    const CRawImage line = InkLine({{10, 18}, {22, 27}, {40, 49}});
    const std::vector<LatinChar> latin = {Latin('A', 12, 16), Latin('b', 23, 27), Latin(' ', 31, 35),
                                          Latin('c', 42, 46)};
    // The glyph reading cut the line differently: it must not show through.
    const std::vector<GlyphReading> glyphs = {Glyph('H', 10, 27), Glyph('e', 40, 49)};
    const std::vector<MergedChar> merged = MergeReadings(latin, glyphs, line, kWidth, kHeight, {});
    ASSERT_EQ(Text(merged), u"Abc");
    const PixelRect expected[] = {{10, 4, 18, 16}, {22, 4, 27, 16}, {40, 4, 49, 16}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(merged[i].box.left, expected[i].left) << i;
        EXPECT_EQ(merged[i].box.right, expected[i].right) << i;
        EXPECT_EQ(merged[i].box.top, expected[i].top) << i;
        EXPECT_EQ(merged[i].box.bottom, expected[i].bottom) << i;
        EXPECT_EQ(merged[i].glyph, -1);
        // The reader's 1 % alternative is ruled out, but still ranks behind.
        EXPECT_EQ(merged[i].result.codes[1], kRejectedCode);
        EXPECT_LT(merged[i].result.distances[0], merged[i].result.distances[1]);
    }

    MergeOptions spaces;
    spaces.keepSpaces = true;
    const std::vector<MergedChar> withSpace = MergeReadings(latin, glyphs, line, kWidth, kHeight, spaces);
    ASSERT_EQ(Text(withSpace), u"Ab c");
    EXPECT_EQ(withSpace[2].box.left, 27);   // from the b's ink
    EXPECT_EQ(withSpace[2].box.right, 40);  // to the c's
}

TEST(ReaderMerge, IdeographsComeFromTheGlyphBoxesTheLineReaderMarked) {
    // 电话:12 -- two ideographs, then Latin.
    const CRawImage line = InkLine({{2, 20}, {24, 42}, {46, 48}, {52, 58}, {62, 68}});
    const std::vector<LatinChar> latin = {Latin(0x3013, 9, 13), Latin(0x3013, 31, 35), Latin(':', 45, 49),
                                          Latin('1', 53, 57), Latin('2', 63, 67)};
    const std::vector<GlyphReading> glyphs = {Glyph(u'电', 2, 20), Glyph(u'话', 24, 42), Glyph(u'：', 46, 48),
                                              Glyph(u'l', 52, 58), Glyph(u'Z', 62, 68)};
    const std::vector<MergedChar> merged = MergeReadings(latin, glyphs, line, kWidth, kHeight, {});
    ASSERT_EQ(Text(merged), u"电话:12");
    EXPECT_EQ(merged[0].glyph, 0);
    EXPECT_EQ(merged[1].glyph, 1);
    EXPECT_EQ(merged[2].glyph, -1);
    EXPECT_EQ(merged[1].box.right, 42);
}

TEST(ReaderMerge, AHesitantLatinCharacterOnASureIdeographGivesWay) {
    const CRawImage line = InkLine({{2, 20}, {24, 42}});
    // The line reader took the second ideograph for an I, unsure.
    const std::vector<LatinChar> latin = {Latin(0x3013, 9, 13), Latin('I', 31, 35, 0.4f)};
    const std::vector<GlyphReading> glyphs = {Glyph(u'王', 2, 20), Glyph(u'工', 24, 42)};
    EXPECT_EQ(Text(MergeReadings(latin, glyphs, line, kWidth, kHeight, {})), u"王工");
    // A sure one stays.
    const std::vector<LatinChar> sure = {Latin(0x3013, 9, 13), Latin('I', 31, 35, 0.95f)};
    EXPECT_EQ(Text(MergeReadings(sure, glyphs, line, kWidth, kHeight, {})), u"王I");
}

TEST(ReaderMerge, AnIdeographTheGlyphReadingMissedIsReadInASquareBox) {
    const CRawImage line = InkLine({{2, 8}, {20, 38}});
    const std::vector<LatinChar> latin = {Latin('A', 3, 7), Latin(0x3013, 27, 31)};
    const std::vector<GlyphReading> glyphs = {Glyph('A', 2, 8)};
    std::vector<PixelRect> asked;
    const GlyphBoxReader read = [&](const PixelRect &box, CharResult &out) {
        asked.push_back(box);
        out.codes[0] = u'中';
        out.distances[0] = 40;
        return true;
    };
    const std::vector<MergedChar> merged = MergeReadings(latin, glyphs, line, kWidth, kHeight, {}, read);
    EXPECT_EQ(Text(merged), u"A中");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].left, 20);
    EXPECT_EQ(asked[0].right, 38);
}

TEST(ReaderMerge, WithoutALineReadingTheGlyphReadingStands) {
    const std::vector<GlyphReading> glyphs = {Glyph('x', 1, 5), Glyph(u'中', 8, 20)};
    const std::vector<MergedChar> merged = MergeReadings({}, glyphs, CRawImage(), kWidth, kHeight, {});
    EXPECT_EQ(Text(merged), u"x中");
    EXPECT_EQ(merged[1].glyph, 1);
    // No ink data: boxes span the columns between the cuts and the line's height.
    const std::vector<MergedChar> bare =
        MergeReadings({Latin('a', 10, 14), Latin('b', 30, 34)}, {}, CRawImage(), kWidth, kHeight, {});
    ASSERT_EQ(Text(bare), u"ab");
    EXPECT_EQ(bare[0].box.top, 0);
    EXPECT_EQ(bare[0].box.bottom, kHeight);
    EXPECT_EQ(bare[0].box.right, bare[1].box.left);
}

// Which reading a place keeps where the glyph reading saw an ideograph and
// the line reader a Latin character.
TEST(ReaderMerge, AnIdeographsPlaceKeepsTheSurerReading) {
    const CRawImage line = InkLine({{2, 20}, {24, 42}});
    const auto lowercaseOnly = [](uint32_t cp) { return !(cp >= 'a' && cp <= 'z'); };
    struct Case {
        const char *what;
        char16_t latin;
        float latinP;
        GlyphReading glyph;
        std::function<bool(uint32_t)> admits;
        const char16_t *expected;
    } cases[] = {
        {"hesitant Latin, plain ideograph", u'q', 0.4f, Glyph(u'心', 24, 42), nullptr, u"王心"},
        {"sure Latin, ideograph without a rival", u'q', 0.95f, Glyph(u'心', 24, 42), nullptr, u"王q"},
        {"sure Latin, sure and wide ideograph", u'q', 0.95f, SureGlyph(u'心', 24, 42), nullptr, u"王心"},
        {"sure Latin, sure but narrow ideograph", u'q', 0.95f, SureGlyph(u'心', 30, 36), nullptr, u"王q"},
        {"a letter the settings may not report", u'q', 0.95f, Glyph(u'心', 24, 42), lowercaseOnly, u"王心"},
        {"a sure @ is as wide as an ideograph", u'@', 0.95f, SureGlyph(u'蜾', 24, 42), nullptr, u"王@"},
    };
    for (const Case &c : cases) {
        const std::vector<LatinChar> latin = {Latin(0x3013, 9, 13), Latin(c.latin, 31, 35, c.latinP)};
        MergeOptions options;
        options.admits = c.admits;
        EXPECT_EQ(Text(MergeReadings(latin, {Glyph(u'王', 2, 20), c.glyph}, line, kWidth, kHeight, options)),
                  c.expected)
            << c.what;
    }
}

// 心 has blank columns of its own and touches the digit after it: the cut
// between the ideographs and the digit falls in the blank inside 心, left of
// its box's centre, and must not drop it.
TEST(ReaderMerge, ACutBesideIdeographsKeepsTheirGlyphBoxesWhole) {
    const CRawImage line = InkLine({{2, 20}, {22, 25}, {27, 40}, {40, 46}});
    const std::vector<LatinChar> latin = {Latin(0x3013, 9, 13), Latin(0x3013, 23, 27), Latin('1', 41, 45)};
    const std::vector<GlyphReading> glyphs = {Glyph(u'中', 2, 20), Glyph(u'心', 22, 40), Glyph(u'l', 40, 46)};
    const std::vector<MergedChar> merged = MergeReadings(latin, glyphs, line, kWidth, kHeight, {});
    ASSERT_EQ(Text(merged), u"中心1");
    EXPECT_EQ(merged[2].box.left, 40);
}

TEST(ReaderMerge, CandidatesTheLineReaderRuledOutAreRejectedCodes) {
    LatinChar bracket = Latin('(', 0, 4, 0.97f);
    bracket.candidates[1] = {'C', 0.02f};
    bracket.candidates[2] = {'0', 0.01f};
    bracket.candidateCount = 3;
    const CharResult sure = LatinCharResult(bracket, PixelRect{0, 0, 4, 10});
    EXPECT_EQ(sure.codes[0], u'(');
    EXPECT_EQ(sure.codes[1], kRejectedCode);
    EXPECT_EQ(sure.codes[2], kRejectedCode);
    EXPECT_GT(CandidateConfidence(sure, 0), 80);

    LatinChar doubtful = Latin('O', 0, 4, 0.6f);
    doubtful.candidates[1] = {'0', 0.4f};
    const CharResult both = LatinCharResult(doubtful, PixelRect{0, 0, 4, 10});
    EXPECT_EQ(both.codes[1], u'0');
    EXPECT_LT(CandidateConfidence(both, 0), CandidateConfidence(sure, 0));
}

}  // namespace
