// Scaling a template from per-ten-thousand lengths to pixels, and deep copies.
#include <gtest/gtest.h>

#include "api/templates/TemplateDump.h"
#include "image/TrueColorToGray.h"
#include "tests/templates/TemplateTestSupport.h"

namespace {

TemplateRecord Scaled(int source, int id, int longSide, int shortSide) {
    TemplateRecord t = TemplatesOf(source)[id];
    ScaleTemplate(t, longSide, shortSide);
    return t;
}

TEST(ScaleTemplate, LayoutAndLineLengthsBySide) {
    const TemplateRecord t = Scaled(0, 1, 2000, 1200);
    EXPECT_TRUE(t.scaled);
    EXPECT_EQ(t.layout.minLineWidth, 80);     // 400 of the long side
    EXPECT_EQ(t.layout.maxLineWidth, 1820);   // 9100 of the long side
    EXPECT_EQ(t.layout.minLineHeight, 24);    // 200 of the short side
    EXPECT_EQ(t.layout.maxLineHeight, 240);
    EXPECT_EQ(t.layout.reservedLong2, 1400);  // 7000 of the long side
    EXPECT_EQ(t.layout.reservedShort2, 108);  // 900 of the short side
    EXPECT_EQ(t.layout.minLineCount, 5);      // counts stay
    EXPECT_EQ(t.layout.maxLineCount, 15);

    const LineSettings &g = *t.generalLine;
    EXPECT_EQ(g.maxNoiseWidth, 10);    // 50 long
    EXPECT_EQ(g.maxNoiseHeight, 6);    // 50 short
    EXPECT_EQ(g.maxCharWidth, 200);    // 1000 long
    EXPECT_EQ(g.maxCharHeight, 168);   // 1400 short
    EXPECT_EQ(g.maxGapSum, 40);        // 200 long
    EXPECT_EQ(g.minChars, 2);          // not a length
    EXPECT_EQ(g.maxAspect, 180);       // not a length

    // Negative lengths truncate towards zero; both lines of a field scale.
    const LineSettings &title = *t.fieldRecords[kFieldTitle].primaryLine.recognition.settings;
    EXPECT_EQ(title.mergeGap, -6);     // -30 long
    const LineSettings &email = *t.fieldRecords[kFieldEmail].secondaryLine.recognition.settings;
    EXPECT_EQ(email.mergeGap, 0);      // 1 long: 0.2 pixels
    EXPECT_EQ(email.maxCharWidth, 84); // 420 long
    const LineSettings &secondary = *t.secondaryGeneralLine;
    EXPECT_EQ(secondary.minCharHeight, 1);  // 10 short
}

TEST(ScaleTemplate, SecondScalingAndPortraitChangeNothing) {
    TemplateRecord once = Scaled(10, 2, 2000, 1200);
    const std::string expected = DumpTemplate(once, "");
    ScaleTemplate(once, 2000, 1200);
    EXPECT_EQ(DumpTemplate(once, ""), expected);
    ScaleTemplate(once, 500, 300);
    EXPECT_EQ(DumpTemplate(once, ""), expected);
    // Sides handed over as (width, height) of a portrait image.
    EXPECT_EQ(DumpTemplate(Scaled(10, 2, 1200, 2000), ""), expected);
}

TEST(ScaleTemplate, EnglishTemplateLeavesItsUnusedSecondaryAlone) {
    const TemplateRecord &stored = TemplatesOf(0)[3];
    ASSERT_FALSE(stored.hasSecondaryGeneral);
    const TemplateRecord t = Scaled(0, 3, 2000, 1200);
    EXPECT_EQ(DumpLineSettings(*t.secondaryGeneralLine, ""),
              DumpLineSettings(*stored.secondaryGeneralLine, ""));
    EXPECT_NE(DumpLineSettings(*t.generalLine, ""), DumpLineSettings(*stored.generalLine, ""));
}

TEST(ScaleTemplate, UnusableSidesLeaveTheTemplateUnscaled) {
    const std::string unscaled = DumpTemplate(TemplatesOf(1)[1], "");
    for (auto sides : {std::make_pair(0, 0), std::make_pair(-2000, 1200), std::make_pair(2000, 0),
                       std::make_pair(2000, -5)}) {
        TemplateRecord t = Scaled(1, 1, sides.first, sides.second);
        EXPECT_FALSE(t.scaled) << sides.first << "x" << sides.second;
        EXPECT_EQ(DumpTemplate(t, ""), unscaled);
    }
}

TEST(ScaleTemplate, HugeSidesDoNotOverflow) {
    const TemplateRecord t = Scaled(0, 1, 2000000000, 1000000000);
    EXPECT_EQ(t.layout.maxLineWidth, 1820000000);  // 9100 / 10000 of 2e9
    EXPECT_GT(t.generalLine->maxCharHeight, 0);
}

TEST(StoredTemplates, ScalingACopyLeavesTheStoredTemplate) {
    const std::string before = DumpTemplate(TemplatesOf(11)[1], "");
    Scaled(11, 1, 1400, 800);
    EXPECT_EQ(DumpTemplate(TemplatesOf(11)[1], ""), before);
}

// Copies own the steps of the chain and the layout; the line settings are
// shared, and live on with the copy: the source can go away and the copy's
// steps still run (ASan reports a step freed with the source).
TEST(TemplateCopy, CopyOwnsOrSharesEveryStep) {
    TemplateRecord copy;
    {
        std::vector<TemplateRecord> source;
        ASSERT_EQ(CreateTemplatesForSource(10, source), 0);
        copy = source[1];
        EXPECT_NE(copy.steps[0].second.get(), source[1].steps[0].second.get());
        EXPECT_NE(copy.layout.methods[0].normalSteps[0].second.get(),
                  source[1].layout.methods[0].normalSteps[0].second.get());
        EXPECT_EQ(copy.fieldRecords[5].primaryLine.recognition.settings,
                  source[1].fieldRecords[5].primaryLine.recognition.settings);
    }
    CRawImage image;
    ASSERT_EQ(image.Create(64, 32, 24, 300), 1);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width * 3; ++x) image.rows[y][x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
    CRawImage line(image);
    copy.fieldRecords[5].primaryLine.recognition.settings->strategies[1].steps.Run(line, nullptr);
    EXPECT_EQ(line.bitsPerPixel, 1);  // gray then binary
    CRawImage layoutCopy(image);
    ASSERT_TRUE(ColorToGrayInPlace(layoutCopy, kGrayDropRedStamps));
    copy.layout.methods[0].invertedSteps.Run(layoutCopy, nullptr);
    EXPECT_EQ(layoutCopy.bitsPerPixel, 1);
    EXPECT_EQ(DumpTemplate(copy, ""), DumpTemplate(TemplatesOf(10)[1], ""));
}

}  // namespace
