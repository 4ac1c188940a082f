// Loading "Address.txt" from the data directory: by the dictionary itself,
// once per engine, and by InitKarvex whatever state the file is in. The
// engine behind the exports keeps its dictionary for the whole process, so
// the tests through InitKarvex run in a child process each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "api/RecogEngine.h"
#include "karvex.h"
#include "recog/LineResult.h"
#include "tests/address/AddressTestSupport.h"

namespace {

using addresstest::FileImage;
using addresstest::ScratchFolder;
using addresstest::WriteFile;

// Converts a UTF-8 path to the engine's wide string. The returned temporary lives to the end of
// the full expression, so a `.c_str()` passed inline to ReadFromFolder or InitKarvex stays valid
// for that call.
KXString Wide(const std::string &s) { return KxFromUtf8(s); }

// ScratchFolder returns a path ending in '/', so appending "Address.txt" names a file inside the
// folder. The small dictionary yields kSmallDictionaryRegions regions.
TEST(AddressDictionaryLoad, ReadsTheFileOfTheFolder) {
    const std::string dir = ScratchFolder("load");
    WriteFile(dir + "Address.txt", FileImage(addresstest::SmallDictionaryLines()));
    CAddressDictionary d;
    EXPECT_TRUE(d.ReadFromFolder(Wide(dir).c_str()));
    EXPECT_EQ(d.Regions().size(), addresstest::kSmallDictionaryRegions);
}

// Each folder here fails to load. Every one starts from an already filled dictionary, so an
// unchanged region count shows that a failed read keeps the earlier content rather than clearing
// it.
TEST(AddressDictionaryLoad, FilesThatCannotBeReadLeaveTheContent) {
    const std::string empty = ScratchFolder("load-none");
    const std::string folderNamedLikeTheFile = ScratchFolder("load-folder");
    // A directory named "Address.txt" makes the name exist without being a readable file.
    std::filesystem::create_directory(folderNamedLikeTheFile + "Address.txt");
    const std::string noSeparator = ScratchFolder("load-nosep");
    WriteFile(noSeparator + "Address.txt", FileImage(addresstest::SmallDictionaryLines()));

    for (const std::string &dir : {empty, folderNamedLikeTheFile, std::string("/nonexistent/karvex/"),
                                   noSeparator.substr(0, noSeparator.size() - 1)}) {
        CAddressDictionary d = addresstest::SmallDictionary();
        EXPECT_FALSE(d.ReadFromFolder(Wide(dir).c_str())) << dir;
        EXPECT_EQ(d.Regions().size(), addresstest::kSmallDictionaryRegions) << dir;
    }
    // A null folder, an empty folder and a 100,000-unit folder name are each refused, without the
    // file system being needed.
    CAddressDictionary d;
    EXPECT_FALSE(d.ReadFromFolder(nullptr));
    EXPECT_FALSE(d.ReadFromFolder(KX_TEXT("")));
    const KXString huge(100000, KX_TEXT('a'));
    EXPECT_FALSE(d.ReadFromFolder(huge.c_str()));
}

// An empty file that exists counts as a successful read. It replaces the filled dictionary with an
// empty one, unlike the unreadable cases above.
TEST(AddressDictionaryLoad, EmptyFileLoadsAnEmptyDictionary) {
    const std::string dir = ScratchFolder("load-empty");
    WriteFile(dir + "Address.txt", {});
    CAddressDictionary d = addresstest::SmallDictionary();
    EXPECT_TRUE(d.ReadFromFolder(Wide(dir).c_str()));
    EXPECT_TRUE(d.Empty());
}

// Once the engine finds the file, the load counts as done even if the file is empty. A later call
// returns 0 without reading the now full file.
TEST(EngineAddressDictionary, EmptyFileIsNotReadAgain) {
    CRecogEngine engine;
    const std::string dir = ScratchFolder("once-empty");
    WriteFile(dir + "Address.txt", {});
    EXPECT_EQ(engine.LoadAddressDictionary(Wide(dir).c_str()), 0);
    WriteFile(dir + "Address.txt", FileImage(addresstest::SmallDictionaryLines()));
    EXPECT_EQ(engine.LoadAddressDictionary(Wide(dir).c_str()), 0);
    EXPECT_TRUE(engine.AddressDictionary().Empty());
}

// A missing file returns 1 and leaves the engine free to retry, and a null folder does too. After
// one success every later call returns 0 without reading the folder it is given.
TEST(EngineAddressDictionary, MissingFileIsTriedAgain) {
    CRecogEngine engine;
    const std::string dir = ScratchFolder("once-missing");
    EXPECT_EQ(engine.LoadAddressDictionary(Wide(dir).c_str()), 1);
    EXPECT_EQ(engine.LoadAddressDictionary(nullptr), 1);
    WriteFile(dir + "Address.txt", FileImage(addresstest::SmallDictionaryLines()));
    EXPECT_EQ(engine.LoadAddressDictionary(Wide(dir).c_str()), 0);
    EXPECT_EQ(engine.AddressDictionary().Regions().size(), addresstest::kSmallDictionaryRegions);
    // Loaded: another folder is not read.
    EXPECT_EQ(engine.LoadAddressDictionary(KX_TEXT("/nonexistent/")), 0);
    EXPECT_EQ(engine.AddressDictionary().Regions().size(), addresstest::kSmallDictionaryRegions);
}

// Runs `body` in a child process; the test passes when it exits with 0.
#define IN_CHILD(body) EXPECT_EXIT({ body; std::exit(::testing::Test::HasFailure() ? 1 : 0); }, \
                                   ::testing::ExitedWithCode(0), "")

// Gives the dictionary held by the engine that ExportedEngine() returns, which is the one
// InitKarvex loads into.
const CAddressDictionary &ExportedDictionary() { return ExportedEngine()->AddressDictionary(); }

// One state of the data directory: whether Address.txt is written at all, its exact bytes, and the
// region count expected after InitKarvex.
struct DataDirCase {
    const char *what;
    bool writeFile;
    std::vector<uint8_t> bytes;
    size_t regions;
};

// The expected counts pin the parser's behaviour on damaged files. Cutting the image at 41 bytes,
// inside a UTF-16 unit, still gives 1 region. Dropping the last byte leaves an odd length and
// keeps all regions. Dropping the two-byte byte-order mark loses one region.
std::vector<DataDirCase> DataDirCases() {
    const size_t kRegions = addresstest::kSmallDictionaryRegions;
    const std::vector<uint8_t> good = FileImage(addresstest::SmallDictionaryLines());
    // One region line of 10,001 units: ":" followed by 10,000 copies of 省.
    std::string longLine = ":";
    for (int i = 0; i < 10000; ++i) longLine += "省";
    // Deterministic filler bytes, identical on every run, standing for a file that is not a
    // dictionary.
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t((i * 7919) ^ (i >> 3));
    return {
        {"no file", false, {}, 0},
        {"empty file", true, {}, 0},
        {"truncated", true, std::vector<uint8_t>(good.begin(), good.begin() + 41), 1},
        {"odd length", true, std::vector<uint8_t>(good.begin(), good.end() - 1), kRegions},
        {"no byte-order mark", true, std::vector<uint8_t>(good.begin() + 2, good.end()), kRegions - 1},
        {"garbage", true, garbage, 0},
        {"a line of 10,000 units", true, FileImage({longLine, "苏州市", "\\吴中区"}), 1},
        {"markers only", true, FileImage({":", "\\", "+", ":\\+", ""}), 0},
        {"whole", true, good, kRegions},
    };
}

// InitKarvex succeeds whatever the file holds; the dictionary is empty or
// partial, and correcting an address with it stays within the text.
TEST(InitKarvexAddressDeathTest, AnyDataDirectoryInitialises) {
    // Each case runs in its own child, so the process-wide dictionary starts unloaded every time.
    // SCOPED_TRACE names the case in any failure.
    for (const DataDirCase &c : DataDirCases()) {
        SCOPED_TRACE(c.what);
        IN_CHILD({
            const std::string dir = ScratchFolder("init");
            if (c.writeFile) WriteFile(dir + "Address.txt", c.bytes);
            EXPECT_EQ(InitKarvex(KX_SOURCE_SCANNER, Wide(dir).c_str()), 0);
            EXPECT_EQ(ExportedDictionary().Regions().size(), c.regions);
            LineRecognition line;
            for (KXChar code : KxFromUtf8("中国·江苏省苏州市吴中叹人民路1号")) {
                // Each character becomes a reading whose first candidate is that character. The
                // line has 17 characters, including 叹 where the dictionary has 区, and correction
                // may leave it at most 18 long.
                CharReading c;
                c.candidates.codes[0] = code;
                line.chars.push_back(c);
            }
            CorrectAddressByDictionary(ExportedDictionary(), line);
            EXPECT_LE(line.chars.size(), 18u);
            FreeKarvex();
        });
    }
}

// Covers three steps in one process. InitKarvex with a missing directory still returns 0, with an
// empty dictionary. A later InitKarvex with a real file loads it. Once loaded, the dictionary
// survives FreeKarvex and is not replaced by a later InitKarvex pointing elsewhere.
TEST(InitKarvexAddressDeathTest, DataDirectoryThatDoesNotExist) {
    IN_CHILD({
        EXPECT_EQ(InitKarvex(KX_SOURCE_SCANNER, KX_TEXT("/nonexistent/karvex/data")), 0);
        EXPECT_TRUE(ExportedDictionary().Empty());
        FreeKarvex();
        // The next InitKarvex tries again and finds the file.
        const std::string dir = ScratchFolder("init-later");
        WriteFile(dir + "Address.txt", FileImage(addresstest::SmallDictionaryLines()));
        EXPECT_EQ(InitKarvex(KX_SOURCE_SCANNER, Wide(dir).c_str()), 0);
        EXPECT_EQ(ExportedDictionary().Regions().size(), addresstest::kSmallDictionaryRegions);
        FreeKarvex();
        // Kept after FreeKarvex, not reloaded by a later InitKarvex.
        EXPECT_EQ(ExportedDictionary().Regions().size(), addresstest::kSmallDictionaryRegions);
        EXPECT_EQ(InitKarvex(KX_SOURCE_SCANNER, KX_TEXT("/nonexistent/")), 0);
        EXPECT_EQ(ExportedDictionary().Regions().size(), addresstest::kSmallDictionaryRegions);
        FreeKarvex();
    });
}

}  // namespace
