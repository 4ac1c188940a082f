// Reading a card's lines through one CLineReader: what it keeps, which
// reader each character comes from, and the Latin line reader's absence.
// Over the build's classifier, dictionaries and line reader model (skipped
// when tools/build-data.sh has not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "api/templates/TemplateBuild.h"
#include "platform/ExecutablePath.h"
#include "platform/KxText.h"
#include "recog/LineReader.h"
#include "recog/RecognizerFacade.h"
#include "tests/TestPrerequisites.h"
#include "TextLineRenderer.h"

namespace {

// A missing classifier, dictionary, line reader model or font skips the tests. Every test reads
// with the settings of the Chinese template built here.
class CardLineReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testenv::HaveBuildClassifier())
            KX_SKIP_UNLESS_CI() << "no classifier or dictionary in the build";
        if (!std::filesystem::exists(testenv::BuildDataFolder() + kLatinLineModelFile))
            KX_SKIP_UNLESS_CI() << "no line reader model in the build";
        // The kernel module is looked for beside the test executable. The dictionaries and the
        // model are looked for in the build's data folder.
        recognizers_.SetKernelModuleFolder(ExecutableFolder());
        recognizers_.SetDataFolder(testenv::BuildDataFolder());
        // FindFont returns the first of the paths that exists, or an empty string when none does.
        latin_ = FindFont({"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        chinese_ = FindFont({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
        if (latin_.empty() || chinese_.empty()) KX_SKIP_UNLESS_CI() << "fonts missing";
        // An ASSERT here ends SetUp, so the test body does not run without a template.
        ASSERT_TRUE(BuildTemplateFor(0, 1, chinese_template_));
    }

    // The template's settings of a kind of line, scaled for a 300-dpi card.
    static SharedLineSettings Scaled(const SharedLineSettings &settings) {
        return Edited(settings, [](LineSettings &s) { s.ScaleToImage(1063, 638); });
    }

    // The line covers the whole card, so each Read sees all of the rendered text.
    LineResult LineOn(const CRawImage &card, const SharedLineSettings &settings) {
        LineResult line(TextLine(), settings);
        line.rect = PixelRect{0, 0, card.width, card.height};
        return line;
    }

    CRecognizerFacade recognizers_;
    std::string latin_, chinese_;
    TemplateRecord chinese_template_;
};

// Reading the same card twice with the same settings makes one glyph reading. A second kind of
// settings makes another. The Latin line reader runs once for the card whatever the settings.
TEST_F(CardLineReaderTest, AReadingIsMadeOncePerSettingsAndTheLatinOneOncePerLine) {
    CRawImage card;
    ASSERT_TRUE(RenderTextLine(latin_, "Tel: 0510-8892 4417", 30, 6, card));
    CLineReader reader(recognizers_);
    reader.StartCard(card);
    const SharedLineSettings general = Scaled(chinese_template_.generalLine);
    const SharedLineSettings phone = Scaled(chinese_template_.fieldRecords[kFieldPhone].primaryLine.recognition.settings);

    // These are three separate LineResult objects, so the reuse lives in the reader and not in the
    // line.
    LineResult first = LineOn(card, general), again = LineOn(card, general), asPhone = LineOn(card, phone);
    reader.Read(first);
    reader.Read(again);
    EXPECT_EQ(first.Text(), again.Text());
    EXPECT_EQ(reader.CountsSoFar().glyphReadings, 1);
    reader.Read(asPhone);
    // requests counts every Read call, including those answered from an earlier reading.
    EXPECT_EQ(reader.CountsSoFar().requests, 3);
    EXPECT_EQ(reader.CountsSoFar().glyphReadings, 2);
    EXPECT_EQ(reader.CountsSoFar().latinReadings, 1);

    // A new card forgets the old one's readings.
    reader.StartCard(card);
    LineResult next = LineOn(card, general);
    reader.Read(next);
    EXPECT_EQ(reader.CountsSoFar().glyphReadings, 3);
    EXPECT_EQ(reader.CountsSoFar().latinReadings, 2);
}

// In a mixed line each character records its source. The ideographs come from the glyph
// classifier, and the Latin run comes from the line reader.
TEST_F(CardLineReaderTest, LatinRunsComeFromTheLineReaderIdeographsFromTheGlyphs) {
    CRawImage card;
    ASSERT_TRUE(RenderTextLine(chinese_, "邮箱: zhao.wei@example.com", 32, 6, card));
    CLineReader reader(recognizers_);
    reader.StartCard(card);
    LineResult line = LineOn(card, Scaled(chinese_template_.generalLine));
    reader.Read(line);
    ASSERT_FALSE(line.recognition.chars.empty());
    // The two ideographs from the glyph classifier, the address from the line reader.
    int ideographs = 0, fromLineReader = 0;
    for (const CharReading &c : line.recognition.chars) {
        if (c.candidates.codes[0] == u'邮' || c.candidates.codes[0] == u'箱') {
            ++ideographs;
            EXPECT_EQ(c.source, CharSource::kGlyphClassifier);
        }
        // The bool adds 1 for each character from the line reader.
        fromLineReader += c.source == CharSource::kLineReader;
    }
    EXPECT_EQ(ideographs, 2) << KxToUtf8(line.Text());
    EXPECT_GE(fromLineReader, 15) << KxToUtf8(line.Text());
    // Only the part from ".wei" on has to be read exactly.
    EXPECT_NE(line.Text().find(KxFromUtf8(".wei@example.com")), KXString::npos) << KxToUtf8(line.Text());

    // Settings for ideographs alone (Chinese names) keep the glyph reading.
    CRawImage name;
    ASSERT_TRUE(RenderTextLine(chinese_, "王晖一", 40, 6, name));
    reader.StartCard(name);
    LineResult nameLine = LineOn(name, Scaled(chinese_template_.fieldRecords[kFieldName].primaryLine.recognition.settings));
    reader.Read(nameLine);
    for (const CharReading &c : nameLine.recognition.chars) EXPECT_EQ(c.source, CharSource::kGlyphClassifier);
    // The Latin count stays at 1 from the first card, so the line reader never ran on the name.
    EXPECT_EQ(reader.CountsSoFar().latinReadings, 1);  // the name line was never read by it
}

TEST_F(CardLineReaderTest, WithoutTheLineReaderTheGlyphClassifierReadsAlone) {
    CRawImage card;
    ASSERT_TRUE(RenderTextLine(latin_, "www.example.com", 30, 6, card));
    // A fresh facade on each pass keeps loads and counts from carrying over. When the reader is
    // switched off, both the facade and the CLineReader are told.
    for (bool switchedOff : {true, false}) {
        CRecognizerFacade recognizers;
        recognizers.SetKernelModuleFolder(ExecutableFolder());
        recognizers.SetDataFolder(testenv::BuildDataFolder());
        if (switchedOff) recognizers.EnableLatinReader(false);
        CLineReader reader(recognizers, /*useLatinReader=*/!switchedOff);
        reader.StartCard(card);
        LineResult line = LineOn(card, Scaled(chinese_template_.generalLine));
        reader.Read(line);
        EXPECT_FALSE(line.recognition.chars.empty());
        const bool any = std::any_of(line.recognition.chars.begin(), line.recognition.chars.end(),
                                     [](const CharReading &c) { return c.source == CharSource::kLineReader; });
        EXPECT_EQ(any, !switchedOff);
        // With the reader switched off there is no Latin reading at all. With it on there is
        // exactly one for the card.
        EXPECT_EQ(reader.CountsSoFar().latinReadings, switchedOff ? 0 : 1);
    }
    // A data folder without the model: the reason, and no reader.
    CRecognizerFacade bare;
    // The path holds no model, so no Latin reader is made, and the facade gives a non-empty
    // reason.
    bare.SetDataFolder((std::filesystem::temp_directory_path() / "karvex-no-model").string());
    EXPECT_EQ(bare.LatinReader(), nullptr);
    EXPECT_FALSE(bare.LatinReaderProblem().empty());
}

}  // namespace
