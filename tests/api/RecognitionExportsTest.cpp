// A whole run through the exports on a sample card, and what the Obtain
// exports answer about it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "karvex.h"
#include "platform/ExecutablePath.h"
#include "platform/KxText.h"
#include "tests/TestPrerequisites.h"

namespace {

// The built data folder, relative to the test executable.
std::string DataDir() { return ExecutableFolder() + "../data/"; }

class RecognitionExports : public ::testing::Test {
protected:
    // When the dictionary file or the sample card is absent, KX_SKIP_UNLESS_CI decides the outcome
    // before InitKarvex runs. KARVEX_CARDS_DIR gives the cards' folder.
    void SetUp() override {
        if (!std::ifstream(DataDir() + "pntTVPENPDAKX.lib").good())
            KX_SKIP_UNLESS_CI() << "no dictionaries in the build";
        card = KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/public_0002.jpg");
        if (!std::ifstream(KxToUtf8(card)).good()) KX_SKIP_UNLESS_CI() << "sample card missing";
        ASSERT_EQ(InitKarvex(KX_SOURCE_SCANNER, KxFromUtf8(DataDir()).c_str()), 0);
    }
    void TearDown() override { FreeKarvex(); }
    KXString card;
};

TEST_F(RecognitionExports, RunReportsConsistentRecords) {
    ASSERT_EQ(RecogImage(card.c_str(), 1), 0);
    KXChar name[20] = {0};
    // The name field's label is two units long, and the return is that length.
    EXPECT_EQ(ObtainFieldName(KX_FIELD_NAME, name, 20), 2);
    EXPECT_EQ(KXString(name), KX_TEXT("姓名"));
    EXPECT_EQ(ObtainResultCount(KX_FIELD_OTHER), -1);  // never reported
    // For every field from name to postcode, each record's text must fit in 500 units and have one
    // character box per unit. Its bounding box must be non-empty, and one index past the last
    // character or the last record must give -1.
    for (int f = KX_FIELD_NAME; f <= KX_FIELD_POSTCODE; ++f) {
        const int count = ObtainResultCount(f);
        ASSERT_GE(count, 0) << f;
        for (int i = 0; i < count; ++i) {
            KXChar text[500];
            const int n = ObtainRecogResult(f, i, text, 500);
            ASSERT_GE(n, 0);
            ASSERT_LT(n, 500);
            EXPECT_EQ(ObtainCharCount(f, i), n) << "one box per character";
            int l = 0, r = 0, t = 0, b = 0;
            EXPECT_EQ(ObtainResultPosition(f, i, &l, &r, &t, &b), 0);
            EXPECT_LT(l, r);
            EXPECT_LT(t, b);
            EXPECT_EQ(ObtainCharPosition(f, i, n, &l, &r, &t, &b), -1);
        }
        EXPECT_EQ(ObtainRecogResult(f, count, nullptr, 0), -1);
    }
}

TEST_F(RecognitionExports, FailedRunsKeepThePreviousResults) {
    // Counts are taken from a good run. A missing file, a null path, template 4 or -1, a 32-bit
    // 4×4 image and null pixels each fail with 1, and none of them changes the stored counts.
    ASSERT_EQ(RecogImage(card.c_str(), 1), 0);
    int counts[KX_FIELD_POSTCODE + 1];
    for (int f = KX_FIELD_NAME; f <= KX_FIELD_POSTCODE; ++f) counts[f] = ObtainResultCount(f);
    EXPECT_EQ(RecogImage(KX_TEXT("/nonexistent/card.jpg"), 1), 1);
    EXPECT_EQ(RecogImage(nullptr, 1), 1);
    EXPECT_EQ(RecogImage(card.c_str(), 4), 1);  // no template 4
    EXPECT_EQ(RecogImage(card.c_str(), -1), 1);
    const unsigned char px[16] = {0};
    EXPECT_EQ(RecogMemory(px, 4, 4, 32, 1), 1);
    EXPECT_EQ(RecogMemory(nullptr, 4, 4, 8, 1), 1);
    for (int f = KX_FIELD_NAME; f <= KX_FIELD_POSTCODE; ++f)
        EXPECT_EQ(ObtainResultCount(f), counts[f]) << f;
}

}  // namespace
