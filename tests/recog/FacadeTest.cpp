// The recogniser facade: lazy loading by absolute path, refusal of bad
// dictionaries and requests, range rules per recogniser, and freeing.
#include <gtest/gtest.h>

#include <filesystem>

#include "RecogTestSupport.h"
#include "recog/RecognizerFacade.h"

namespace {

// Each test gets its own facade over the fake recognisers and a 300×300 image with one square of
// ink at 10..30.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        recogtest::UseFakeRecognizers(recognizers_);
        image_ = recogtest::DrawBoxes(300, 300, {{10, 10, 30, 30}});
    }
    // The request describes the fixture's image and a box given as left, top, right, bottom.
    RecogRequest Request(int l, int t, int r, int b) const {
        RecogRequest q;
        q.box = PixelRect{l, t, r, b};
        q.rows = image_.rows;
        q.bitsPerPixel = image_.bitsPerPixel;
        q.width = image_.width;
        q.height = image_.height;
        return q;
    }
    RecognizerSetting Setting(int subtype, int range) {
        RecognizerSetting s;
        s.subtype = subtype;
        s.range = range;
        return s;
    }
    CRecognizerFacade recognizers_;
    CRawImage image_;
};

TEST_F(FacadeTest, LoadsLazilyAndReadsABox) {
    RecognizerSetting s = Setting(12, 1);
    // A setting starts unloaded, and EnsureLoaded marks it loaded on success.
    EXPECT_FALSE(s.loaded);
    ASSERT_EQ(recognizers_.EnsureLoaded(s), 0);
    EXPECT_TRUE(s.loaded);
    ASSERT_EQ(recognizers_.Apply(s), 0);
    CharResult r;
    ASSERT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 0);
    EXPECT_EQ(r.codes[0], 0x53E3);  // square ink
    // The result keeps the requested box, not the ink's tighter box.
    EXPECT_EQ(r.box, (PixelRect{5, 5, 35, 35}));
}

// The general recogniser (12) takes any positive range. The name and company recognisers (13, 16)
// refuse 256. 0x4000 passes the facade but is refused by the kernel.
TEST_F(FacadeTest, RangeRulesOfEachRecognizer) {
    struct Case {
        int subtype, range;
        int expected;
    } cases[] = {
        {12, 1, 0},   {12, 256, 0}, {12, 0, 1},     // general: any positive range
        {13, 2, 0},   {13, 256, 1}, {16, 1, 0},     // names, companies: Chinese only
        {16, 256, 1}, {12, 0x4000, 1},              // the kernel refuses the range
    };
    for (const Case &c : cases) {
        RecognizerSetting s = Setting(c.subtype, c.range);
        ASSERT_EQ(recognizers_.EnsureLoaded(s), 0) << c.subtype;
        // The result of Apply is not checked here. A refused range shows up as a failed
        // RecognizeChar with codes[0] left 0.
        recognizers_.Apply(s);
        CharResult r;
        EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), c.expected)
            << "subtype " << c.subtype << " range " << c.range;
        if (c.expected != 0) {
            EXPECT_EQ(r.codes[0], 0);
        }
    }
}

TEST_F(FacadeTest, ModulesThatAreNotAvailableNeverLoad) {
    for (int subtype : {0, 1, 2, 3, 4, 5, 8, 18, -1, 1000})
        EXPECT_NE(recognizers_.Load(1, subtype), 0) << subtype;
    EXPECT_NE(recognizers_.Load(2, 12), 0);
    EXPECT_NE(recognizers_.Load(3, 12), 0);
    // A selected engine other than the gray recognisers reads nothing.
    recognizers_.Select(2, 12, 1, 0);
    CharResult r;
    EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 1);
    CharResult lines[4];
    EXPECT_EQ(recognizers_.RecognizeLineImage(Request(0, 0, 100, 100)), 1);
    EXPECT_EQ(recognizers_.GetLineImageResults(lines, 4), 0);
}

// Each bad dictionary is refused and not remembered, so the next EnsureLoaded reads the file
// again.
TEST_F(FacadeTest, BadDictionariesAreRefusedAndRetriedLater) {
    std::string folder = recogtest::MakeScratchFolder("baddict");
    recognizers_.SetDataFolder(folder);
    RecognizerSetting s = Setting(12, 1);
    // With no dictionary in the folder the load fails and loaded stays false.
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 1);  // missing
    EXPECT_FALSE(s.loaded);
    std::string path = folder + "pntTVPENPDAKX.lib";
    recogtest::WriteDictionary(path, 4096, 1000);  // cut short
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 1);
    recogtest::WriteDictionary(path, 10, 100);  // declares less than a header
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 1);
    recogtest::WriteDictionary(path, 0, 0);  // empty file
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 1);
    recognizers_.Apply(s);
    CharResult r;
    // A setting applied after a failed load reads nothing.
    EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 1);
    recogtest::WriteDictionary(path, 4096, 4096);
    // Once the file is whole, the same setting loads and reads.
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 0);  // tried again, now fine
    EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 0);
}

TEST_F(FacadeTest, KernelIsOnlyLoadedByAbsolutePath) {
    // A relative kernel folder is refused outright. An absolute folder without the module also
    // fails.
    recognizers_.SetKernelModuleFolder("relative/folder");
    RecognizerSetting s = Setting(12, 1);
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 1);
    recognizers_.SetKernelModuleFolder(recogtest::MakeScratchFolder("nokernel"));
    EXPECT_EQ(recognizers_.EnsureLoaded(s), 1);
}

// Boxes that are empty, inverted, wholly outside the image or reaching past the top-left edge are
// refused. A box overhanging only the bottom-right edge is clipped to the image and read.
TEST_F(FacadeTest, BadRequestsAreRefusedOrClipped) {
    RecognizerSetting s = Setting(12, 1);
    ASSERT_EQ(recognizers_.EnsureLoaded(s), 0);
    recognizers_.Apply(s);
    CharResult r;
    struct Case {
        int l, t, r, b;
        int expected;
    } cases[] = {
        {10, 10, 10, 30, 1},     {10, 30, 30, 10, 1},          // empty boxes
        {-50, -50, -10, -10, 1}, {300, 0, 400, 10, 1},         // outside the image
        {-5, -5, 40, 40, 1},     {290, 290, 100000, 100000, 0},  // clipped or refused
    };
    for (const Case &c : cases)
        EXPECT_EQ(recognizers_.RecognizeChar(Request(c.l, c.t, c.r, c.b), r), c.expected)
            << c.l << "," << c.t << "," << c.r << "," << c.b;
    RecogRequest nullRows = Request(5, 5, 35, 35);
    nullRows.rows = nullptr;
    // A request without rows is refused.
    EXPECT_EQ(recognizers_.RecognizeChar(nullRows, r), 1);
    CRawImage binary;
    ASSERT_TRUE(binary.Create(64, 64, 1, 300));
    RecogRequest oneBit = Request(0, 0, 32, 32);
    oneBit.rows = binary.rows;
    oneBit.bitsPerPixel = 1;
    oneBit.width = oneBit.height = 64;
    // A 1-bit image is refused by these recognisers.
    EXPECT_EQ(recognizers_.RecognizeChar(oneBit, r), 1);
}

// The fake classifier refuses crops wider or taller than 255 and writes the crop size it saw into
// distances[8] and [9]. A 490×290 box is therefore read from its top-left 255×255.
TEST_F(FacadeTest, LargeBoxesAreReadFromTheirTopLeft255Square) {
    image_ = recogtest::DrawBoxes(600, 400, {{10, 10, 500, 300}});
    RecognizerSetting s = Setting(12, 1);
    ASSERT_EQ(recognizers_.EnsureLoaded(s), 0);
    recognizers_.Apply(s);
    CharResult r;
    ASSERT_EQ(recognizers_.RecognizeChar(Request(0, 0, 600, 400), r), 0);
    EXPECT_EQ(r.distances[8], 255);  // width the kernel saw
    EXPECT_EQ(r.distances[9], 255);
}

TEST_F(FacadeTest, FreedRecognizersLoadAgainOnDemand) {
    RecognizerSetting s = Setting(12, 1);
    ASSERT_EQ(recognizers_.EnsureLoaded(s), 0);
    recognizers_.Apply(s);
    // FreeAll unloads everything, so reads fail until EnsureLoaded brings the recogniser back.
    recognizers_.FreeAll();
    CharResult r;
    EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 1);
    ASSERT_EQ(recognizers_.EnsureLoaded(s), 0);
    EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 0);
}

// Facades share nothing: what one loaded, selected or counted is not
// another's.
TEST_F(FacadeTest, EachFacadeHoldsItsOwnRecognizers) {
    RecognizerSetting s = Setting(12, 1);
    ASSERT_EQ(recognizers_.EnsureLoaded(s), 0);
    recognizers_.Apply(s);
    // The second facade gets its own scratch folder, which holds no dictionary.
    CRecognizerFacade other(recogtest::MakeScratchFolder("other"));
    other.Apply(s);
    CharResult r;
    EXPECT_EQ(other.RecognizeChar(Request(5, 5, 35, 35), r), 1);  // nothing loaded there
    EXPECT_EQ(other.EnsureLoaded(s), 1);  // and its folder holds no dictionary
    EXPECT_EQ(recognizers_.RecognizeChar(Request(5, 5, 35, 35), r), 0);
    // The failed read on the other facade is not counted. Only the one successful read here is.
    EXPECT_EQ(other.RecognitionCallCount(), 0);
    EXPECT_EQ(recognizers_.RecognitionCallCount(), 1);
}

}  // namespace
