// The engine's templates through the exports: built by InitKarvex, reached
// by SetSaveImagePath, released by FreeKarvex.
#include <string>

#include <gtest/gtest.h>

#include "api/RecogEngine.h"
#include "api/templates/TemplateDump.h"
#include "karvex.h"

namespace {

// Data directory inside the source tree, passed to every InitKarvex call.
const KXString kDataDir = KxFromUtf8(KARVEX_SOURCE_DIR "/data");

class EngineTemplates : public ::testing::Test {
protected:
    // FreeKarvex runs after each test, so an assertion that stops a test midway cannot leave an
    // engine behind for the next one.
    void TearDown() override { FreeKarvex(); }
    // Reads the exported engine's template list in place; this relies on ExportedEngine() staying
    // non-null, which the cycle test checks after each FreeKarvex.
    static std::vector<TemplateRecord> &Templates() { return ExportedEngine()->templates; }
    static KXString SavePath(const TemplateRecord &t) {
        // Finds the path of each template's first save-image step, read only up to kPathUnits. A
        // template without such a step yields "(none)", which matches no expected path.
        auto *save = dynamic_cast<const CKXSaveImage *>(t.steps.FindFirst(kStepSaveImage));
        return save ? KXString(save->path, KxLength(save->path, CKXSaveImage::kPathUnits)) : KX_TEXT("(none)");
    }
};

TEST_F(EngineTemplates, InitBuildsTheSourceTemplates) {
    ASSERT_EQ(InitKarvex(KX_SOURCE_SCANNER, kDataDir.c_str()), 0);
    // The scanner source gives four templates whose dumps, each prefixed t<id>., must together
    // match DumpTemplates(0) after its header line.
    ASSERT_EQ(Templates().size(), 4u);
    std::string dump;
    for (const TemplateRecord &t : Templates()) dump += DumpTemplate(t, "t" + std::to_string(t.templateId) + ".");
    EXPECT_EQ("# capture source 0: CScannerTemplateBuilder\n" + dump, DumpTemplates(0));

    // A second InitKarvex with another source changes nothing.
    EXPECT_EQ(InitKarvex(KX_SOURCE_PHONE_CAMERA, kDataDir.c_str()), 0);
    // The first template still starts with the scanner's gray conversion, so the phone source was
    // not applied.
    EXPECT_EQ(Templates()[0].steps[0].first, kStepTrueColorToGray);
}

TEST_F(EngineTemplates, UnknownSourceBuildsNothingUntilAKnownOne) {
    // Source 5 is unknown: 1 is returned, yet the engine is open with no templates, and a later
    // known source still builds them.
    EXPECT_EQ(InitKarvex(5, kDataDir.c_str()), 1);
    ASSERT_NE(ExportedEngine(), nullptr);
    EXPECT_TRUE(ExportedEngine()->IsOpen());
    EXPECT_TRUE(Templates().empty());
    EXPECT_EQ(SetSaveImagePath(KX_TEXT("/tmp/card.png")), 0);  // nothing to reach
    EXPECT_EQ(InitKarvex(KX_SOURCE_SERVER, kDataDir.c_str()), 0);
    ASSERT_EQ(Templates().size(), 4u);
    EXPECT_EQ(Templates()[0].steps[0].first, kStepAutoProcess);
    // The server templates start with an empty save path.
    for (const TemplateRecord &t : Templates()) EXPECT_EQ(SavePath(t), KX_TEXT(""));
}

TEST_F(EngineTemplates, RefusedDataDirectoryLeavesNoTemplates) {
    // A path one unit longer than KX_MAX_DATA_DIR is refused with 1, and the engine stays
    // uninitialised with no templates.
    KXString tooLong(KX_MAX_DATA_DIR + 1, KX_TEXT('a'));
    EXPECT_EQ(InitKarvex(KX_SOURCE_SCANNER, tooLong.c_str()), 1);
    EXPECT_TRUE(Templates().empty());
    EXPECT_FALSE(ExportedEngine()->initialised);
}

TEST_F(EngineTemplates, SaveImagePathReachesEveryTemplatesSaveStep) {
    for (int source : {0, 1, 10, 11, 12}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(InitKarvex(source, kDataDir.c_str()), 0);
        EXPECT_EQ(SetSaveImagePath(KX_TEXT("/tmp/kx-save/card.jpg")), 0);
        for (const TemplateRecord &t : Templates()) EXPECT_EQ(SavePath(t), KX_TEXT("/tmp/kx-save/card.jpg"));
        EXPECT_EQ(SetSaveImagePath(KX_TEXT("")), 0);  // an empty path turns saving off
        for (const TemplateRecord &t : Templates()) EXPECT_EQ(SavePath(t), KX_TEXT(""));
        FreeKarvex();
    }
}

TEST_F(EngineTemplates, SaveImagePathRefusesWhatDoesNotFit) {
    ASSERT_EQ(InitKarvex(KX_SOURCE_DESKTOP_CAMERA, kDataDir.c_str()), 0);
    ASSERT_EQ(SetSaveImagePath(KX_TEXT("/tmp/a.png")), 0);
    // Paths of KX_MAX_SAVE_PATH + 1 and of 4000 units, and a null pointer, each return -1 and
    // leave the earlier path in every template.
    for (size_t n : {size_t(KX_MAX_SAVE_PATH + 1), size_t(4000)}) {
        KXString path(n, KX_TEXT('p'));
        EXPECT_EQ(SetSaveImagePath(path.c_str()), -1) << n;
    }
    EXPECT_EQ(SetSaveImagePath(nullptr), -1);
    for (const TemplateRecord &t : Templates()) EXPECT_EQ(SavePath(t), KX_TEXT("/tmp/a.png"));
}

TEST_F(EngineTemplates, LongestAcceptedSavePathReachesTheStepWhole) {
    // The step's field must hold every path SetSaveImagePath accepts.
    ASSERT_GT(CKXSaveImage::kPathUnits, KX_MAX_SAVE_PATH);
    ASSERT_EQ(InitKarvex(KX_SOURCE_SCANNER, kDataDir.c_str()), 0);
    KXString longest(KX_MAX_SAVE_PATH, KX_TEXT('q'));
    // A path exactly KX_MAX_SAVE_PATH long is accepted and stored without being cut.
    EXPECT_EQ(SetSaveImagePath(longest.c_str()), 0);
    for (const TemplateRecord &t : Templates()) EXPECT_EQ(SavePath(t), longest);
}

TEST_F(EngineTemplates, SaveImagePathWithoutEngine) {
    FreeKarvex();
    // With no engine SetSaveImagePath returns -1, while the open but empty engine above returns 0.
    EXPECT_EQ(SetSaveImagePath(KX_TEXT("/tmp/a.png")), -1);
}

// Run under the sanitizers: any template memory kept after FreeKarvex is a
// leak report at exit. (The thousand plain cycles are in the export tests.)
TEST_F(EngineTemplates, InitFreeCyclesReleaseEverything) {
    const int sources[] = {0, 1, 10, 11, 12};
    // The 250 cycles visit each of the five sources 50 times, and every third cycle also sets a
    // save path, so freeing after a path change is covered too.
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(InitKarvex(sources[i % 5], kDataDir.c_str()), 0) << i;
        ASSERT_EQ(Templates().size(), 4u);
        if (i % 3 == 0) SetSaveImagePath(KX_TEXT("/tmp/x.png"));
        FreeKarvex();
        ASSERT_FALSE(ExportedEngine()->IsOpen());
        ASSERT_TRUE(Templates().empty());
    }
    FreeKarvex();  // twice in a row is harmless
}

}  // namespace
