// Names found by their shape in the Latin reading: which texts have a
// personal name's shape, and sample cards read end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/RecogEngine.h"
#include "api/RecognitionPipeline.h"
#include "fields/assignment/LatinNames.h"
#include "platform/ExecutablePath.h"
#include "platform/KxText.h"
#include "platform/TextConvert.h"
#include "tests/TestPrerequisites.h"

namespace {

TEST(LatinNames, PersonalNameShapes) {
    struct Case {
        const char *text;
        bool name;
    } cases[] = {
        {"Amy Huang", true},
        {"ZHANG Kun", true},
        {"Xiao-Ming Li", true},
        {"Tonghan Huang", true},
        {"Mary Anne O'Neil", true},
        {"Thomas K. Davis", true},
        {"K. Davis", false},               // an initial and one name
        {"A. B. Davis", false},
        {"Sales Manager", false},          // a title
        {"Jurui Group", false},            // a company
        {"Gaoxin Road", false},            // an address
        {"AmyHuang", false},               // one word
        {"Amy", false},
        {"amy huang", false},              // no capitals
        {"Amy Huang 2203", false},
        {"Amy@Huang", false},
        {"A B", false},                    // too few letters
        {"Amy Lee Wang Chen", false},      // four words
        {"Amy -Huang", false},
        {"", false},
    };
    for (const Case &c : cases) EXPECT_EQ(LooksLikePersonalName(KxFromUtf8(c.text)), c.name) << c.text;
    EXPECT_FALSE(LooksLikePersonalName(KXString(10000, KX_TEXT('A'))));
    EXPECT_FALSE(LooksLikePersonalName(KXString{0xFFFD, u' ', u'A', u'm', u'y'}));
}

// Scanned cards read end to end. A bilingual card prints its holder's name
// in Chinese and in Latin letters: both are reported, the Chinese one first,
// and the Latin one no longer turns up as a garbled title. On an English card
// the name search misses, the name is found by its shape, also at the start
// of a title line.
TEST(LatinNames, NamesOfScannedCards) {
    if (!testenv::HaveBuildClassifier()) KX_SKIP_UNLESS_CI() << "no classifier or dictionary in the build";
    struct Case {
        const char *card;
        int templateId;
        std::vector<std::string> names;
    } cases[] = {
        {"public_0015.jpg", 1, {"张坤", "Zhang Kun"}},
        {"public_0001.jpg", 3, {"Sophie Richardson"}},
        // Name and title side by side, read as one line: cut apart.
        {"dev/dev_0040.png", 3, {"Thomas K. Davis"}},
    };
    for (const Case &c : cases) {
        CRawImage card;
        if (!card.Load(KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/" + c.card).c_str()))
            KX_SKIP_UNLESS_CI() << "sample card missing";
        CRecogEngine engine;
        engine.recognizers.SetKernelModuleFolder(ExecutableFolder());
        ASSERT_EQ(engine.Init(0, KxFromUtf8(testenv::BuildDataFolder()).c_str()), 0);
        ASSERT_EQ(RecognizeCard(engine, card, c.templateId), 0) << c.card;
        std::vector<std::string> names;
        for (const KXString &t : engine.results[kFieldName].texts) names.push_back(Utf16ToUtf8(t));
        EXPECT_EQ(names, c.names) << c.card;
        for (const KXString &t : engine.results[kFieldTitle].texts)
            for (const std::string &name : c.names)
                EXPECT_EQ(Utf16ToUtf8(t).find(name.substr(name.size() - 3)), std::string::npos) << c.card;
        engine.Close();
    }
}

}  // namespace
