// Whole-line recognition over the stand-in classifier: recognition-scored
// merging, reuse of earlier readings, setting choice and bad lines.
#include <gtest/gtest.h>

#include <random>

#include "RecogTestSupport.h"
#include "recog/RecognizerFacade.h"
#include "recog/LineRecognizer.h"

namespace {

const char16_t kSquare = u'口';

class LineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        recogtest::UseFakeRecognizers(recognizers_);
        settings_ = recogtest::TestLineSettings(
            1, {MakeRule(CandidateRule::kIdeograph, 100), MakeRule(CandidateRule::kLatin1, 50),
                MakeRule(CandidateRule::kListedChar, 200, "-")});
        line_.recognition.settings = recogtest::Borrowed(settings_);
    }
    // Latin letters and digits only (the stand-in reads o and 1).
    void SetUpLatinLine() {
        settings_ = recogtest::TestLineSettings(256, {MakeRule(CandidateRule::kLatin1, 50)});
    }
    // Places the line over the whole image and recognises it.
    int Recognize(const CRawImage &card) {
        line_.rect = PixelRect{0, 0, card.width, card.height};
        return RecognizeLine(recognizers_, line_, card);
    }
    CRecognizerFacade recognizers_;
    LineSettings settings_;  // what line_ is read with, changed in place by the tests
    LineResult line_;
};

TEST_F(LineFixture, SplitCharacterIsMergedByRecognition) {
    // A square, a square in two narrow halves, a square: three characters.
    CRawImage card = recogtest::DrawBoxes(
        120, 30, {{5, 5, 25, 25}, {35, 5, 43, 25}, {47, 5, 55, 25}, {65, 5, 85, 25}});
    ASSERT_EQ(Recognize(card), 0);
    const LineRecognition &rec = line_.recognition;
    ASSERT_EQ(rec.chars.size(), 3u);
    EXPECT_EQ(rec.chars[1].box.left, 35);
    EXPECT_EQ(rec.chars[1].box.right, 55);
    EXPECT_EQ(line_.Text(), KXString(3, kSquare));
    ASSERT_EQ(rec.chars.size(), 3u);
    EXPECT_EQ(rec.chars[1].choice.setting, 0);
    EXPECT_EQ(rec.chars[1].choice.rule, 0);
    EXPECT_GT(rec.chars[1].choice.score, 90);
    // Boxes were heightened for reading (top - 1, bottom + 2).
    EXPECT_EQ(rec.chars[0].box.top, 4);
    EXPECT_EQ(rec.chars[0].box.bottom, 27);
}

// Blur makes the dot of an i faint: the stroke alone reads as l or 1, but a
// stroke with a dot above it (its own component, merged into its box) is i.
TEST_F(LineFixture, StrokeWithADotAboveIsI) {
    SetUpLatinLine();
    CRawImage card = recogtest::DrawBoxes(
        120, 34, {{5, 8, 9, 28}, {20, 8, 24, 28}, {35, 8, 39, 28}, {50, 3, 54, 7}, {50, 11, 54, 28}});
    ASSERT_EQ(Recognize(card), 0);
    EXPECT_EQ(KxToUtf8(line_.Text()), "111i");
}

TEST_F(LineFixture, EveryBoxIsReadAboutOnce) {
    std::vector<PixelRect> ink;
    for (int i = 0; i < 20; ++i) ink.push_back({5 + i * 30, 5, 25 + i * 30, 25});
    ink.push_back({610, 5, 618, 25});
    ink.push_back({622, 5, 630, 25});
    CRawImage card = recogtest::DrawBoxes(640, 30, ink);
    recognizers_.ResetRecognitionCallCount();
    ASSERT_EQ(Recognize(card), 0);
    ASSERT_EQ(line_.recognition.chars.size(), 21u);
    // 22 pieces, one pair read as a group: merging readings are reused when
    // the characters are read.
    EXPECT_LE(recognizers_.RecognitionCallCount(), 23);
}

TEST_F(LineFixture, EarlierChoiceLimitsTheSettingsOfSquareBoxesOnly) {
    LineRecognition &rec = line_.recognition;
    rec.recognizers = &recognizers_;
    RecognizerSetting second = settings_.recognizerSettings[0];
    settings_.recognizerSettings.push_back(second);
    rec.grayLine = recogtest::DrawBoxes(100, 30, {{5, 5, 25, 25}, {40, 5, 80, 25}});
    struct Case {
        PixelRect box;
        long long reads;
    } cases[] = {{{5, 5, 25, 25}, 1}, {{40, 5, 80, 25}, 2}};
    for (const Case &c : cases) {
        rec.readings.clear();
        rec.SetUnreadChars({c.box});
        CharChoice choice{1, 0, 50};
        CharResult out;
        recognizers_.ResetRecognitionCallCount();
        EXPECT_EQ(RecognizeCharWithSettings(rec, choice, 0, out), 0);
        EXPECT_EQ(recognizers_.RecognitionCallCount(), c.reads) << c.box.Width();
    }
}

TEST_F(LineFixture, SecondSettingWinsOnlyWithAHigherScore) {
    LineRecognition &rec = line_.recognition;
    // English range sees only Latin classes: the square reads as 'o'.
    RecognizerSetting latin = settings_.recognizerSettings[0];
    latin.range = 256;
    latin.rules = {MakeRule(CandidateRule::kLowerAscii, 100),
                   MakeRule(CandidateRule::kListedChar, 200, "-")};
    settings_.recognizerSettings.push_back(latin);
    CRawImage card = recogtest::DrawBoxes(60, 30, {{5, 5, 25, 25}, {35, 5, 55, 25}});
    ASSERT_EQ(Recognize(card), 0);
    ASSERT_EQ(rec.chars.size(), 2u);
    for (const CharReading &c : rec.chars) EXPECT_GE(c.choice.setting, 0);
    EXPECT_EQ(line_.Text().size(), 2u);
}

// Field analysis re-cuts characters of lines read long before: the line
// keeps the recognisers it was read with.
TEST_F(LineFixture, BoxesAreReadAgainWithTheRecognizersThatReadTheLine) {
    CRawImage card = recogtest::DrawBoxes(60, 30, {{5, 5, 25, 25}, {35, 5, 55, 25}});
    ASSERT_EQ(Recognize(card), 0);
    LineRecognition &rec = line_.recognition;
    EXPECT_EQ(rec.recognizers, &recognizers_);
    recognizers_.ResetRecognitionCallCount();
    CharChoice choice;
    CharResult out;
    EXPECT_TRUE(RecognizeBoxWithSettings(rec, choice, PixelRect{6, 6, 24, 24}, out));
    EXPECT_EQ(out.codes[0], kSquare);
    EXPECT_EQ(recognizers_.RecognitionCallCount(), 1);
    // A line that no recognisers were lent to reads nothing.
    LineRecognition unlent = rec;
    unlent.recognizers = nullptr;
    unlent.readings.clear();
    EXPECT_FALSE(RecognizeBoxWithSettings(unlent, choice, PixelRect{6, 6, 24, 24}, out));
    EXPECT_EQ(recognizers_.RecognitionCallCount(), 1);
}

TEST_F(LineFixture, BadLinesEndEmptyOrPartialWithoutHarm) {
    CRawImage empty;
    EXPECT_NE(Recognize(empty), 0);
    EXPECT_TRUE(line_.recognition.chars.empty());

    CRawImage dot = recogtest::DrawBoxes(1, 1, {{0, 0, 1, 1}});
    Recognize(dot);

    // Line rectangles outside the image or inverted.
    CRawImage card = recogtest::DrawBoxes(50, 20, {{5, 5, 15, 15}, {25, 5, 35, 15}});
    for (PixelRect r : {PixelRect{-100, -100, -50, -50}, PixelRect{40, 10, 10, 5},
                        PixelRect{-10, -10, 1000, 1000}}) {
        line_.rect = r;
        RecognizeLine(recognizers_, line_, card);
    }

    // Pure noise and a line of 400 boxes: refused, not recognised.
    std::mt19937 rng(7);
    std::vector<PixelRect> specks;
    for (int i = 0; i < 3000; ++i) {
        int x = static_cast<int>(rng() % 1600), y = static_cast<int>(rng() % 28);
        specks.push_back({x, y, x + 2, y + 2});
    }
    recognizers_.ResetRecognitionCallCount();
    Recognize(recogtest::DrawBoxes(1600, 30, specks));
    EXPECT_TRUE(line_.recognition.chars.empty());
    std::vector<PixelRect> many;
    for (int i = 0; i < 400; ++i) many.push_back({2 + i * 4, 5, 4 + i * 4, 25});
    Recognize(recogtest::DrawBoxes(1610, 30, many));
    EXPECT_TRUE(line_.recognition.chars.empty());
    EXPECT_EQ(recognizers_.RecognitionCallCount(), 0);
}

TEST_F(LineFixture, MissingClassifierLeavesBoxesWithoutCandidates) {
    recognizers_.FreeAll();
    recognizers_.SetDataFolder(recogtest::MakeScratchFolder("nodict"));
    CRawImage card = recogtest::DrawBoxes(60, 30, {{5, 5, 25, 25}, {35, 5, 55, 25}});
    EXPECT_EQ(Recognize(card), 0);
    const LineRecognition &rec = line_.recognition;
    ASSERT_EQ(rec.chars.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rec.chars[i].candidates.codes[0], 0);
        EXPECT_EQ(rec.chars[i].choice.setting, -1);
    }
    EXPECT_TRUE(line_.Text().empty());
}

TEST_F(LineFixture, NoSettingsMeansNoReading) {
    settings_.recognizerSettings.clear();
    CRawImage card = recogtest::DrawBoxes(60, 30, {{5, 5, 25, 25}, {35, 5, 55, 25}});
    Recognize(card);
    EXPECT_TRUE(line_.recognition.chars.empty());
}

}  // namespace
