// Card orientation by text evidence: hostile images and missing recognisers
// give "no turn"; sample cards turned every way come back with the turn that
// puts them upright (skipped without the classifier and dictionary).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/RecogEngine.h"
#include "image/BasicOperations.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "image/steps/ProcessStep.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"
#include "tests/TestPrerequisites.h"

namespace {

using testenv::HaveBuildClassifier;

std::string BuildData() { return testenv::BuildDataFolder(); }

CRawImage Blank(int width, int height, int bits) {
    CRawImage img;
    EXPECT_TRUE(img.Create(width, height, bits, 300));
    if (!img.IsEmpty() && bits != 1)
        for (int y = 0; y < height; ++y) std::fill_n(img.rows[y], img.rowStride, 255);
    return img;
}

// A sample card at the working size of the camera chains.
bool LoadCard(const char *name, CRawImage &card) {
    const std::string path = std::string(KARVEX_CARDS_DIR) + "/" + name;
    if (!card.Load(KxFromUtf8(path).c_str())) return false;
    const int longSide = std::max(card.width, card.height);
    return longSide <= 1400 || ShrinkInPlace(card, (longSide + 1399) / 1400);
}

// Each test reads with recognisers of its own.
class OrientationTest : public ::testing::Test {};

TEST_F(OrientationTest, NoDictionaryMeansNoTurn) {
    CRawImage card;
    if (!LoadCard("public_0002.jpg", card)) KX_SKIP_UNLESS_CI() << "sample card missing";
    ASSERT_TRUE(QuarterTurnInPlace(card, 2));
    CRecognizerFacade missing(ExecutableFolder() + "no-such-folder/");
    int code = 99;
    EXPECT_EQ(DetectOrientation(missing, card, kOrientationUnknown, code), 1);
    EXPECT_EQ(code, 0);
    bool ran = true;
    EXPECT_FALSE(CardIsUpsideDown(missing, card, OrientationVote::kWeighted, &ran));
    EXPECT_FALSE(ran);

    // Through the judge the rotate step leaves the card alone.
    const CardOrientationJudge judge(missing);
    CKXRotateImage step(2);
    EXPECT_EQ(step.ProcessWithJudge(card, &judge), 0);
}

TEST_F(OrientationTest, EngineHoldsAJudgeWhileInitialised) {
    CRecogEngine engine;
    const KXString dir = KxFromUtf8(BuildData());
    ASSERT_EQ(engine.Init(12, dir.c_str()), 0);
    EXPECT_NE(engine.orientationJudge, nullptr);
    engine.Close();
    EXPECT_EQ(engine.orientationJudge, nullptr);
}

TEST_F(OrientationTest, HostileImagesAndHintsGiveNoTurn) {
    CRecognizerFacade recognizers(BuildData());
    struct Case {
        const char *what;
        CRawImage image;
        int hint;
        int expectedResult;
    };
    Case cases[] = {
        {"empty", CRawImage(), 3, 1},
        {"1x1 gray", Blank(1, 1, 8), 3, 1},
        {"1x1 colour", Blank(1, 1, 24), 2, 1},
        {"tiny 1-bit", Blank(9, 7, 1), 1, 1},
        {"blank colour card", Blank(300, 180, 24), 3, HaveBuildClassifier() ? 0 : 1},
        {"all black 1-bit card", Blank(320, 200, 1), 3, HaveBuildClassifier() ? 0 : 1},
        {"hint 0 tests nothing", Blank(1, 1, 8), 0, 0},
        {"hint below range", Blank(300, 180, 8), -1, 1},
        {"hint above range", Blank(300, 180, 8), 4, 1},
    };
    // An all-black 1-bit card: set bits are black.
    CRawImage &black = cases[5].image;
    for (int y = 0; y < black.height; ++y) std::fill_n(black.rows[y], black.rowStride, 0xFF);

    for (Case &c : cases) {
        int code = 99;
        EXPECT_EQ(DetectOrientation(recognizers, c.image, c.hint, code), c.expectedResult)
            << c.what;
        EXPECT_EQ(code, 0) << c.what;
        EXPECT_FALSE(CardIsUpsideDown(recognizers, c.image)) << c.what;
    }
}

// Sample cards turned clockwise by k quarters need the code (4 - k) % 4;
// a hint that already says "on its side" or "horizontal" only leaves the
// upside-down question open.
TEST_F(OrientationTest, TurnedSampleCardsComeBackUpright) {
    if (!HaveBuildClassifier()) KX_SKIP_UNLESS_CI() << "no classifier or dictionary in the build";
    CRecognizerFacade recognizers(BuildData());
    struct Case {
        const char *card;
        int quarters;  // clockwise turns applied to the card
        int hint;
        int expected;
    };
    const Case cases[] = {
        {"public_0002.jpg", 0, kOrientationUnknown, 0},
        {"public_0002.jpg", 1, kOrientationUnknown, 3},
        {"public_0002.jpg", 2, kOrientationUnknown, 2},
        {"public_0002.jpg", 3, kOrientationUnknown, 1},
        {"public_0005.png", 2, kOrientationHorizontal, 2},
        {"public_0005.png", 0, kOrientationHorizontal, 0},
        {"public_0005.png", 1, kOrientationOnItsSide, 3},
        {"public_0005.png", 3, kOrientationOnItsSide, 1},
    };
    for (const Case &c : cases) {
        CRawImage card;
        if (!LoadCard(c.card, card)) KX_SKIP_UNLESS_CI() << "sample card missing";
        if (c.quarters) {
            ASSERT_TRUE(QuarterTurnInPlace(card, c.quarters));
        }
        int code = 99;
        EXPECT_EQ(DetectOrientation(recognizers, card, c.hint, code), 0)
            << c.card << " " << c.quarters;
        EXPECT_EQ(code, c.expected) << c.card << " turned " << c.quarters << " hint " << c.hint;
    }
}

// The rotate step uses the strict vote: an upside-down card is turned, an
// upright one is not.
TEST_F(OrientationTest, RotateStepTurnsOnlyUpsideDownCards) {
    if (!HaveBuildClassifier()) KX_SKIP_UNLESS_CI() << "no classifier or dictionary in the build";
    CRecognizerFacade recognizers(BuildData());
    const CardOrientationJudge judge(recognizers);
    CRawImage card;
    if (!LoadCard("public_0009.jpg", card)) KX_SKIP_UNLESS_CI() << "sample card missing";
    CRawImage upsideDown(card);
    ASSERT_TRUE(QuarterTurnInPlace(upsideDown, 2));
    CKXRotateImage halfTurnOnly(2);
    EXPECT_EQ(halfTurnOnly.ProcessWithJudge(card, &judge), 0);
    EXPECT_EQ(halfTurnOnly.ProcessWithJudge(upsideDown, &judge), 2);
}

}  // namespace
