/*
 * Checks the text helpers and the module loader: UTF-8 to UTF-16 round trips, replacement
 * characters for malformed input in either direction, CP936 copies into a fixed buffer, and a
 * loader that refuses bare or relative module paths and holds no module after failing.
 */
#include <gtest/gtest.h>

#include "platform/ModuleLoader.h"
#include "platform/TextConvert.h"

TEST(TextConvert, Utf8RoundTripKeepsChineseAndAstralCharacters) {
    const std::string text = "张伟 Zhang, 北京市海淀区 \xF0\x9F\x93\x9E";
    KXString wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide.substr(0, 2), KXString(KX_TEXT("张伟")));
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(TextConvert, BrokenUtf8BecomesReplacementCharacters) {
    // The explicit length 2 ends the string right after a lead byte, so the sequence is cut short
    // and yields one replacement character.
    EXPECT_EQ(Utf8ToUtf16(std::string("a\xC3", 2)), KXString(KX_TEXT("a\uFFFD")));
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), KXString(KX_TEXT("\uFFFD\uFFFD\uFFFD")));  // lone surrogate
    EXPECT_EQ(Utf16ToUtf8(KXString(1, static_cast<KXChar>(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextConvert, Cp936CopyEncodesGbkAndRefusesWhatDoesNotFit) {
    char out[16];
    ASSERT_TRUE(Utf16ToCp936(KX_TEXT("D:/数据/"), out, sizeof out));
    EXPECT_STREQ(out, "D:/\xCA\xFD\xBE\xDD/");
    // Eighteen characters plus the terminator exceed the 16-byte buffer, so the copy fails and
    // leaves an empty string.
    EXPECT_FALSE(Utf16ToCp936(KX_TEXT("0123456789abcdefgh"), out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(Utf16ToAnsi(nullptr, out, sizeof out));
}

TEST(ModuleLoader, RefusesRelativePathsAndReportsMissingModules) {
    CModuleLoader loader;
    EXPECT_FALSE(loader.Open(ModuleFileName("GlyphCore")));
    EXPECT_FALSE(loader.Open("./" + ModuleFileName("GlyphCore")));
    EXPECT_FALSE(loader.Open("/nonexistent/" + ModuleFileName("nothing")));
    EXPECT_FALSE(loader.IsOpen());
    EXPECT_EQ(loader.Symbol("anything"), nullptr);
}
