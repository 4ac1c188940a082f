// The exports' contract with a host: answers without an engine, the engine's
// life cycle, and bad arguments that must never crash or overrun a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/KxText.h"
#include "karvex.h"

namespace {

// The text ObtainVersionInfo writes; its size is what the call returns.
const KXString kVersion = KX_TEXT("Karvex SDK 2.3.2.6");

// The export's name for messages, a call with bad or dummy arguments, and the value it must return
// when no engine exists.
struct ExportCall {
    const char *name;
    std::function<int()> call;
    int noEngine;
};

// Static buffers outlive the returned lambdas. Arguments include null pointers, negative sizes,
// odd bit depths and out-of-range indexes. Without an engine most exports answer -1, while
// DetectSideLine and CheckPicIsClearKX answer 0.
std::vector<ExportCall> AllExportsWithBadArguments() {
    static KXChar buf[8];
    static int i;
    static float f;
    static const unsigned char px[16] = {0};
    return {
        {"RecogImage", [] { return RecogImage(KX_TEXT("/nonexistent.jpg"), 1); }, -1},
        {"RecogImage null", [] { return RecogImage(nullptr, 1); }, -1},
        {"RecogMemory", [] { return RecogMemory(px, 4, 4, 8, 1); }, -1},
        {"RecogMemory null", [] { return RecogMemory(nullptr, -4, 1 << 30, 7, 99); }, -1},
        {"ObtainRecogResult", [] { return ObtainRecogResult(0, 0, buf, 8); }, -1},
        {"ObtainRecogResult null", [] { return ObtainRecogResult(0, 0, nullptr, 8); }, -1},
        {"ObtainFieldName", [] { return ObtainFieldName(0, buf, 8); }, -1},
        {"ObtainFieldName negative", [] { return ObtainFieldName(0, buf, -8); }, -1},
        {"ObtainResultCount", [] { return ObtainResultCount(0); }, -1},
        {"ObtainResultPosition", [] { return ObtainResultPosition(0, 0, &i, &i, &i, &i); }, -1},
        {"ObtainResultPosition null",
         [] { return ObtainResultPosition(5, 0, nullptr, nullptr, nullptr, nullptr); }, -1},
        {"ObtainCharCount", [] { return ObtainCharCount(0, -1); }, -1},
        {"ObtainCharPosition", [] { return ObtainCharPosition(0, 0, 0, &i, &i, &i, &i); }, -1},
        {"SetSaveImagePath", [] { return SetSaveImagePath(KX_TEXT("/tmp/card.jpg")); }, -1},
        {"SetCardROI", [] { return SetCardROI(1, 2, 3, 4); }, -1},
        {"DetectSideLine", [] { return DetectSideLine(px, 4, 4, 8, &f, &f, &f, &f); }, 0},
        {"DetectSideLine null",
         [] { return DetectSideLine(nullptr, -1, -1, 12, nullptr, nullptr, nullptr, nullptr); }, 0},
        {"RecogSideLineImage", [] { return RecogSideLineImage(px, 4, 4, 8, 1); }, -1},
        {"GetSideLinePos", [] { return GetSideLinePos(&i, &i, &i, &i, &i, &i, &i, &i); }, -1},
        {"CheckPicIsClearKX", [] { return CheckPicIsClearKX(px, 4, 4, 8); }, 0},
        {"CheckPicIsClearKX null", [] { return CheckPicIsClearKX(nullptr, 0, 0, 99); }, 0},
        {"SplitPhoneNumber", [] { return SplitPhoneNumber(0, KX_TEXT("010-1234"), 0); }, -1},
        {"ObtainPhoneNumberCount", [] { return ObtainPhoneNumberCount(); }, -1},
        {"ObtainOnePhoneNumber", [] { return ObtainOnePhoneNumber(0, buf, 8); }, -1},
    };
}

class Exports : public ::testing::Test {
protected:
    // Freeing in TearDown stops an assertion that ends a test early from leaving an engine to the
    // next test.
    void TearDown() override { FreeKarvex(); }
};

TEST_F(Exports, EveryExportAnswersItsNoEngineValueBeforeInitAndAfterFree) {
    // Round 0 runs before any InitKarvex. Round 1 runs after an init followed by a double free,
    // and must give the same answers.
    for (int round = 0; round < 2; ++round) {
        for (const ExportCall &c : AllExportsWithBadArguments())
            EXPECT_EQ(c.call(), c.noEngine) << c.name << " round " << round;
        ASSERT_EQ(InitKarvex(0, KX_TEXT("/tmp/")), 0);
        FreeKarvex();
        FreeKarvex();  // twice is harmless
    }
}

// An initialised engine that has not run yet refuses queries with -1 and leaves output arguments
// untouched, as the sentinel shows. Recognition without a usable image answers 1, or 2 for
// RecogSideLineImage. GetSideLinePos answers 0 and zeroes all eight corners.
TEST_F(Exports, WithAnEngineNothingIsStoredAndBadArgumentsAreRefused) {
    ASSERT_EQ(InitKarvex(0, KX_TEXT("/tmp/")), 0);
    int sentinel = 12345;
    EXPECT_EQ(ObtainResultCount(KX_FIELD_NAME), -1);
    EXPECT_EQ(ObtainResultCount(KX_FIELD_OTHER), -1);
    EXPECT_EQ(ObtainResultPosition(0, 0, &sentinel, &sentinel, &sentinel, &sentinel), -1);
    EXPECT_EQ(sentinel, 12345);
    EXPECT_EQ(ObtainCharCount(0, 0), -1);
    EXPECT_EQ(ObtainCharPosition(0, 0, 0, &sentinel, &sentinel, &sentinel, &sentinel), -1);
    KXChar buf[8];
    std::fill(std::begin(buf), std::end(buf), KX_TEXT('#'));
    EXPECT_EQ(ObtainRecogResult(0, 0, buf, 4), -1);
    EXPECT_EQ(buf[3], 0);  // zeroed up to the given length...
    EXPECT_EQ(buf[4], KX_TEXT('#'));  // ...and not one unit further
    EXPECT_EQ(RecogImage(nullptr, 1), 1);
    EXPECT_EQ(RecogImage(KX_TEXT("/nonexistent/card.jpg"), 1), 1);
    EXPECT_EQ(RecogMemory(nullptr, 100, 100, 8, 1), 1);
    EXPECT_EQ(RecogSideLineImage(nullptr, 10, 10, 16, 1), 2);
    int corners[8];
    std::fill(std::begin(corners), std::end(corners), 7);
    EXPECT_EQ(GetSideLinePos(&corners[0], &corners[1], &corners[2], &corners[3], &corners[4],
                             &corners[5], &corners[6], &corners[7]),
              0);
    for (int c : corners) EXPECT_EQ(c, 0);
    EXPECT_EQ(SetCardROI(10, 20, 300, 200), 0);
}

// The return is always the full length of the version text. A buffer that fits receives the text
// without a terminator, and a too-small one (5 units) is zeroed over exactly its length. A null
// buffer or negative length writes nothing but still returns the length.
TEST_F(Exports, VersionInfoWorksWithoutEngineAndZeroesATooSmallBuffer) {
    KXChar buf[32];
    std::fill(std::begin(buf), std::end(buf), KX_TEXT('#'));
    EXPECT_EQ(ObtainVersionInfo(buf, 32), static_cast<int>(kVersion.size()));
    EXPECT_EQ(KXString(buf, kVersion.size()), kVersion);
    EXPECT_EQ(buf[kVersion.size()], KX_TEXT('#'));  // no terminator written

    std::fill(std::begin(buf), std::end(buf), KX_TEXT('#'));
    EXPECT_EQ(ObtainVersionInfo(buf, 5), static_cast<int>(kVersion.size()));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(buf[i], 0);
    EXPECT_EQ(buf[5], KX_TEXT('#'));
    EXPECT_EQ(ObtainVersionInfo(nullptr, 32), static_cast<int>(kVersion.size()));
    EXPECT_EQ(ObtainVersionInfo(buf, -1), static_cast<int>(kVersion.size()));
}

// Sources outside 0, 1, 10, 11 and 12 return 1 but leave an engine whose setters work and whose
// recognition refuses. After one success, a further InitKarvex returns 0 and keeps the first
// configuration.
TEST_F(Exports, InitAcceptsTheFiveSourcesOnlyAndKeepsTheFirstSuccess) {
    for (int source : {-1, 2, 5, 9, 13, 1 << 30}) {
        EXPECT_EQ(InitKarvex(source, KX_TEXT("/tmp/")), 1) << source;
        // The engine exists but is not initialised: setters work, recognition does not.
        EXPECT_EQ(SetSaveImagePath(KX_TEXT("/tmp/x.jpg")), 0);
        EXPECT_EQ(RecogMemory(nullptr, 1, 1, 8, 0), 1);
    }
    EXPECT_EQ(InitKarvex(0, KX_TEXT("/tmp/")), 0);
    EXPECT_EQ(InitKarvex(5, KX_TEXT("/elsewhere/")), 0);  // already initialised: ignored
    FreeKarvex();
    for (int source : {0, 1, 10, 11, 12}) {
        EXPECT_EQ(InitKarvex(source, nullptr), 0) << source;
        FreeKarvex();
    }
}

TEST_F(Exports, OverlongDataDirectoryAndSavePathAreRefused) {
    // A directory of exactly KX_MAX_DATA_DIR units is accepted and one unit more is refused. A
    // 100,000-unit string is refused too.
    KXString longDir(KX_MAX_DATA_DIR + 1, KX_TEXT('a'));
    longDir[0] = KX_TEXT('/');
    EXPECT_EQ(InitKarvex(0, longDir.c_str()), 1);
    KXString fits(KX_MAX_DATA_DIR, KX_TEXT('a'));
    fits[0] = KX_TEXT('/');
    EXPECT_EQ(InitKarvex(0, fits.c_str()), 0);
    FreeKarvex();
    KXString unterminatedHuge(100000, KX_TEXT('b'));
    EXPECT_EQ(InitKarvex(0, unterminatedHuge.c_str()), 1);

    FreeKarvex();
    ASSERT_EQ(InitKarvex(0, KX_TEXT("/tmp")), 0);
    // A save path of KX_MAX_SAVE_PATH units is accepted, while one unit more, or null, returns -1.
    KXString path(KX_MAX_SAVE_PATH, KX_TEXT('p'));
    EXPECT_EQ(SetSaveImagePath(path.c_str()), 0);
    path.push_back(KX_TEXT('p'));
    EXPECT_EQ(SetSaveImagePath(path.c_str()), -1);
    EXPECT_EQ(SetSaveImagePath(nullptr), -1);
}

// FreeKarvex ends the session: the next InitKarvex starts without the
// results and split numbers of the last one.
TEST_F(Exports, ANewSessionKeepsNothingOfTheLast) {
    // Before the free there are two split numbers and a completed run on a blank white image,
    // whose name record exists but is empty. After FreeKarvex and an init with another source, the
    // number list is empty and result queries say there has been no run.
    ASSERT_EQ(InitKarvex(KX_SOURCE_SCANNER, KX_TEXT("/tmp/")), 0);
    ASSERT_EQ(SplitPhoneNumber(0, KX_TEXT("13812345678 010-62345678"), 0), 0);
    ASSERT_EQ(ObtainPhoneNumberCount(), 2);
    const std::vector<unsigned char> blank(304 * 180, 255);
    ASSERT_EQ(RecogMemory(blank.data(), 301, 180, 8, 1), 0);
    ASSERT_EQ(ObtainResultCount(KX_FIELD_NAME), 0);  // a run's records exist, empty
    FreeKarvex();
    ASSERT_EQ(InitKarvex(KX_SOURCE_PHONE_CAMERA, KX_TEXT("/tmp/")), 0);
    EXPECT_EQ(ObtainPhoneNumberCount(), 0);
    EXPECT_EQ(ObtainResultCount(KX_FIELD_NAME), -1);  // no run yet
}

TEST_F(Exports, ManyInitFreeCyclesAreClean) {
    for (int i = 0; i < 1000; ++i) {
        // 1,000 cycles alternating sources 0 and 10, each with a split, must all keep succeeding.
        ASSERT_EQ(InitKarvex(i % 2 ? 10 : 0, KX_TEXT("/tmp/data")), 0);
        ASSERT_EQ(SplitPhoneNumber(0, KX_TEXT("13812345678 010-62345678"), 0), 0);
        FreeKarvex();
    }
}

}  // namespace
