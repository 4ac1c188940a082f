// The Windows side of the platform layer, and Karvex.dll loaded the way a
// host loads it (LoadLibraryW, GetProcAddress by name and by ordinal).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "karvex.h"
#include "platform/ExecutablePath.h"
#include "platform/FileAccess.h"
#include "platform/ModuleLoader.h"
#include "platform/TextConvert.h"
#include "platform/win/WidePath.h"
#include "tests/TestPrerequisites.h"

namespace {

// Converts UTF-8 to wide text and records a non-fatal failure showing the input, then returns
// whatever `w` holds so the calling test can go on.
std::wstring Wide(const std::string &utf8) {
    std::wstring w;
    EXPECT_TRUE(Utf8ToWide(utf8, w)) << utf8;
    return w;
}

// A fresh folder under the temporary folder, removed with its files at the end.
class ScratchFolder {
public:
    // GetTempPathW returns the length without the terminator, which is why the string is built
    // from `temp` and `n`. The name ends in a separator so that RemoveTree can append `*` to it.
    explicit ScratchFolder(const std::wstring &name) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        // Wine reuses process ids between runs: the tick count keeps names apart.
        path_ = std::wstring(temp, n) + name + L"-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(GetTickCount64()) + L"\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    // The long-form prefix lets the removal reach the nested folders that tests create past
    // MAX_PATH.
    ~ScratchFolder() { RemoveTree(L"\\\\?\\" + path_); }
    const std::wstring &Path() const { return path_; }
    std::string Utf8() const { return WideToUtf8(path_); }

private:
    // Expects `folder` to end in a separator. It lists `folder*`, recurses into subfolders with a
    // separator added, and deletes files, so each folder is empty by the time RemoveDirectoryW
    // runs on it.
    static void RemoveTree(const std::wstring &folder) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring full = folder + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(full + L"\\");
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        // The long form takes the name as it is: no trailing separator.
        RemoveDirectoryW(folder.substr(0, folder.size() - 1).c_str());
    }
    std::wstring path_;
};

// An empty converted source, such as a name holding a NUL, gives false without calling CopyFileW.
// Passing FALSE lets the copy overwrite a file already at `to`.
bool CopyInto(const std::string &fromUtf8, const std::wstring &to) {
    const std::wstring from = WidePathForFileCall(fromUtf8);
    return !from.empty() && CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// Its address lies inside the test executable, so ModuleFolderOf on it must give the executable's
// folder.
std::string ExeFolder() { return ExecutableFolder(); }

// An export as a typed function pointer (through void *: FARPROC has no
// parameters of its own).
template <class Fn>
Fn Entry(HMODULE module, LPCSTR name) {
    // Yields null when the export is missing, as GetProcAddress does, so callers must check the
    // pointer.
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

}  // namespace

TEST(WindowsText, CodePage936AndAnsiCopiesRefuseWhatTheyCannotSpell) {
    char out[16];
    // Two ideographs gave the four bytes checked on the next line. Eight ideographs would then
    // need 16 bytes plus a terminator, more than the 8 allowed, so the call fails and leaves `out`
    // empty.
    ASSERT_TRUE(Utf16ToCp936(L"\u738b\u7389", out, sizeof out));  // two ideographs
    EXPECT_STREQ(out, "\xCD\xF5\xD3\xF1");
    EXPECT_FALSE(Utf16ToCp936(L"\u738b\u7389\u738b\u7389\u738b\u7389\u738b\u7389", out, 8));
    EXPECT_STREQ(out, "");
    // A character no Chinese code page has becomes an error, not '?'.
    EXPECT_FALSE(Utf16ToCp936(L"caf\u00e9\u0436\u05d0", out, sizeof out));
    ASSERT_TRUE(Utf16ToAnsi(L"C:\\data\\", out, sizeof out));
    EXPECT_STREQ(out, "C:\\data\\");
    // A null source and a null destination are both refused rather than dereferenced.
    EXPECT_FALSE(Utf16ToAnsi(nullptr, out, sizeof out));
    EXPECT_FALSE(Utf16ToAnsi(L"x", nullptr, 4));
}

TEST(WindowsText, Utf8RoundTripThroughWideNames) {
    const std::string name = "\xE5\x90\x8D\xE7\x89\x87 card \xC3\xA9";  // 名片 card é
    EXPECT_EQ(WideToUtf8(Wide(name)), name);
    std::wstring w;
    // A lead byte with no continuation byte after it.
    EXPECT_FALSE(Utf8ToWide("\xC3", w));  // cut sequence
    // An embedded NUL makes the path unusable, shown by an empty result that callers such as
    // CopyInto treat as failure.
    EXPECT_TRUE(WidePathForFileCall(std::string("a\0b", 3)).empty());
}

TEST(WindowsModules, FoldersEndInASeparatorAndNameTheProgram) {
    const std::string exe = ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '\\');
    EXPECT_EQ(ModuleFolderOf(reinterpret_cast<const void *>(&ExeFolder)), exe);
    // Only the suffix is added; no folder comes with the name.
    EXPECT_EQ(ModuleFileName("GlyphCore"), "GlyphCore.dll");
}

TEST(WindowsModules, LoaderTakesAbsolutePathsOnly) {
    CModuleLoader loader;
    // A bare name and a relative name are both refused, whether or not such a file exists in a
    // search location.
    EXPECT_FALSE(loader.Open("GlyphCore.dll"));
    EXPECT_FALSE(loader.Open(".\\GlyphCore.dll"));
    EXPECT_FALSE(loader.Open(ExecutableFolder() + "NoSuchModule.dll"));
    // A failed open leaves a message behind for the caller.
    EXPECT_FALSE(loader.LastError().empty());
    ASSERT_TRUE(loader.Open(ExecutableFolder() + "GlyphCore.dll")) << loader.LastError();
    for (const char *entry : {"ZYRAX_KernelInit", "ZYRAX_SetRange", "ZYRAX_Recognize", "ZYRAX_KernelEnd"})
        EXPECT_NE(loader.Symbol(entry), nullptr) << entry;
    EXPECT_EQ(loader.Symbol("ZYRAX_Nothing"), nullptr);
}

TEST(WindowsFiles, NonAsciiAndOverlongNamesOpen) {
    ScratchFolder scratch(L"kx-files-\u540d\u7247");
    const std::string folder = scratch.Utf8();
    // A path longer than MAX_PATH: nested folders made through the long form.
    std::wstring longFolder = scratch.Path();
    // Each pass adds one segment, so the loop stops at the first length of at least MAX_PATH + 40,
    // which is 300 characters.
    while (longFolder.size() < MAX_PATH + 40) {
        longFolder += L"\u6587\u4ef6\u5939-folder-long-name\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + longFolder).c_str(), nullptr));
    }
    for (const std::string &path : {folder + "\xE5\x8D\xA1 \xC3\xA9.bin", WideToUtf8(longFolder) + "f.bin"}) {
        SCOPED_TRACE(path);
        std::FILE *out = OpenFileUtf8(path, "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite("karvex", 1, 6, out), 6u);
        std::fclose(out);
        EXPECT_TRUE(FileReadableUtf8(path));
        std::FILE *in = OpenFileUtf8(path, "rb");
        ASSERT_NE(in, nullptr);
        // The read asks for 8 bytes but gets 6, so the zeroed tail keeps `buf` terminated for the
        // string comparison.
        char buf[8] = {};
        EXPECT_EQ(std::fread(buf, 1, sizeof buf, in), 6u);
        std::fclose(in);
        EXPECT_STREQ(buf, "karvex");
        EXPECT_TRUE(RemoveFileUtf8(path));
        EXPECT_FALSE(FileReadableUtf8(path));
    }
    // An empty path gives null rather than opening anything.
    EXPECT_EQ(OpenFileUtf8("", "rb"), nullptr);
    EXPECT_EQ(OpenFileUtf8(folder + "missing.bin", "rb"), nullptr);
}

// Karvex.dll loaded by absolute path from a folder a host chose, with the
// exports found by name and by ordinal.
class KarvexDll : public ::testing::Test {
protected:
    using InitFn = int(KXAPI *)(int, const wchar_t *);
    using FreeFn = void(KXAPI *)();
    using RecogImageFn = int(KXAPI *)(const wchar_t *, int);
    using CountFn = int(KXAPI *)(int);
    using ResultFn = int(KXAPI *)(int, int, wchar_t *, int);
    using VersionFn = int(KXAPI *)(wchar_t *, int);

    // Copies Karvex.dll (and GlyphCore.dll when asked) into `folder` and loads it.
    bool Load(const std::wstring &folder, bool withKernel) {
        // Returns false at the first failed copy, failed load or missing export. Pointers already
        // set stay set so that TearDown can still release them.
        const std::string exe = ExecutableFolder();
        if (!CopyInto(exe + "Karvex.dll", folder + L"Karvex.dll")) return false;
        if (withKernel && !CopyInto(exe + "GlyphCore.dll", folder + L"GlyphCore.dll")) return false;
        // Loading from the host folder makes that folder the one in which GlyphCore.dll is present
        // or absent for the test.
        module_ = LoadLibraryW((folder + L"Karvex.dll").c_str());
        if (!module_) return false;
        init_ = Entry<InitFn>(module_, "InitKarvex");
        free_ = Entry<FreeFn>(module_, "FreeKarvex");
        recog_ = Entry<RecogImageFn>(module_, "RecogImage");
        count_ = Entry<CountFn>(module_, "ObtainResultCount");
        result_ = Entry<ResultFn>(module_, "ObtainRecogResult");
        return init_ && free_ && recog_ && count_ && result_;
    }
    // Tests that unload the library themselves must null `free_` and `module_` first, or this
    // would call into an unloaded module.
    void TearDown() override {
        if (free_) free_();
        if (module_) FreeLibrary(module_);
    }
    // The buffer starts zeroed. An empty string is returned when `count_(0)` reports fewer than
    // one result or `result_` returns a negative value.
    std::wstring NameField() {
        wchar_t text[500] = {};
        if (count_(0) < 1 || result_(0, 0, text, 500) < 0) return std::wstring();
        return text;
    }
    // The path is joined with forward slashes from a build-time macro.
    static std::string DataDir() { return KARVEX_TEST_DATA_DIR "/"; }
    static std::string Card() { return KARVEX_CARDS_DIR "/public_0002.jpg"; }
    // Checks for both the dictionary file and the sample card; without them the tests skip, unless
    // KX_SKIP_UNLESS_CI decides otherwise.
    static bool HaveInputs() {
        return FileReadableUtf8(DataDir() + "pntTVPENPDAKX.lib") && FileReadableUtf8(Card());
    }

    HMODULE module_ = nullptr;
    InitFn init_ = nullptr;
    FreeFn free_ = nullptr;
    RecogImageFn recog_ = nullptr;
    CountFn count_ = nullptr;
    ResultFn result_ = nullptr;
};

TEST_F(KarvexDll, ExportsAreFoundByNameAndByOrdinal) {
    ScratchFolder host(L"kx-host");
    // Ordinals 1 and 9 must resolve to the same addresses as the by-name InitKarvex and
    // FreeKarvex.
    ASSERT_TRUE(Load(host.Path(), true));
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module_, MAKEINTRESOURCEA(1))),
              reinterpret_cast<void *>(init_));
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module_, MAKEINTRESOURCEA(9))),
              reinterpret_cast<void *>(free_));
    auto version = Entry<VersionFn>(module_, MAKEINTRESOURCEA(8));
    ASSERT_NE(version, nullptr);
    wchar_t text[32] = {};
    // The returned 18 is the number of characters in the expected text, with the terminator not
    // counted.
    EXPECT_EQ(version(text, 32), 18);
    EXPECT_STREQ(text, L"Karvex SDK 2.3.2.6");
    // No export is bound to ordinal 21.
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(21)), nullptr);
}

TEST_F(KarvexDll, ReadsACardFromNonAsciiAndOverlongPaths) {
    if (!HaveInputs()) KX_SKIP_UNLESS_CI() << "dictionaries or sample card missing";
    ScratchFolder host(L"kx-host-\u540d\u7247");
    ASSERT_TRUE(Load(host.Path(), true));
    // The data folder named with forward slashes, as the Linux-side path is.
    ASSERT_EQ(init_(0, Wide(DataDir()).c_str()), 0);
    std::wstring longFolder = host.Path();
    // The loop stops once the folder is at least MAX_PATH + 20, which is 280 characters, so every
    // card path in it is overlong.
    while (longFolder.size() < MAX_PATH + 20) {
        longFolder += L"\u5361\u7247-cards-folder\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + longFolder).c_str(), nullptr));
    }
    for (const std::wstring &card :
         {host.Path() + L"\u540d\u7247 \u00e9.jpg", longFolder + L"card.jpg"}) {
        // The copy itself uses the long form, while `recog_` below gets the plain path, so the
        // library has to handle long and non-ASCII names on its own.
        ASSERT_TRUE(CopyFileW(WidePathForFileCall(Card()).c_str(), (L"\\\\?\\" + card).c_str(), FALSE));
        EXPECT_EQ(recog_(card.c_str(), 1), 0);
        EXPECT_EQ(NameField(), L"\u738b\u7389\u60a6");  // the card's name
    }
    // A missing image gives return code 1, unlike the 0 for a read card.
    EXPECT_EQ(recog_((host.Path() + L"missing.jpg").c_str(), 1), 1);
}

TEST_F(KarvexDll, MissingKernelOrDataFolderGivesEmptyRunsNotFailures) {
    if (!HaveInputs()) KX_SKIP_UNLESS_CI() << "dictionaries or sample card missing";
    const std::wstring card = WidePathForFileCall(Card());
    {
        // No GlyphCore.dll beside Karvex.dll: nothing can be read, nothing breaks.
        ScratchFolder host(L"kx-nokernel");
        // This first load is unloaded by hand inside the block, before its scratch folder is
        // removed, and `module_` and `free_` are cleared so TearDown deals only with the second
        // load.
        ASSERT_TRUE(Load(host.Path(), false));
        ASSERT_EQ(init_(0, Wide(DataDir()).c_str()), 0);
        EXPECT_EQ(recog_(card.c_str(), 1), 0);
        EXPECT_EQ(count_(0), 0);
        free_();
        FreeLibrary(module_);
        module_ = nullptr;
        free_ = nullptr;
    }
    ScratchFolder host(L"kx-nodata");
    ASSERT_TRUE(Load(host.Path(), true));
    // Init still reports 0 for a data folder that does not exist; the recognition below runs but
    // finds nothing.
    ASSERT_EQ(init_(0, (host.Path() + L"no such folder\\").c_str()), 0);
    EXPECT_EQ(recog_(card.c_str(), 1), 0);
    EXPECT_EQ(count_(0), 0);
}
