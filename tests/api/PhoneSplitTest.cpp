/*
 * Drives SplitPhoneNumber, ObtainPhoneNumberCount and ObtainOnePhoneNumber through an initialised
 * engine and compares the numbers as UTF-8. The fixture initialises in SetUp and frees in
 * TearDown, so every test starts with no numbers stored. Split performs one split and reads every
 * number back using the returned length. The cases fix how separators, extensions, slashes and
 * empty fields come out, and how lengths and indexes are bounded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextConvert.h"
#include "karvex.h"

namespace {

class PhoneSplit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitKarvex(0, KX_TEXT("/tmp/")), 0); }
    void TearDown() override { FreeKarvex(); }

    static std::vector<std::string> Split(const std::string &text) {
        KXString wide = Utf8ToUtf16(text);
        EXPECT_EQ(SplitPhoneNumber(0, wide.c_str(), 0), 0);
        std::vector<std::string> out;
        int count = ObtainPhoneNumberCount();
        for (int i = 0; i < count; ++i) {
            KXChar buf[500];
            int n = ObtainOnePhoneNumber(i, buf, 500);
            // The returned count is used as the length, so no terminator is needed in buf.
            out.push_back(Utf16ToUtf8(KXString(buf, static_cast<size_t>(n))));
        }
        return out;
    }
};

struct SplitCase {
    const char *text;
    std::vector<std::string> numbers;
};

TEST_F(PhoneSplit, SplitsAsAHostExpects) {
    // Dashes and spaces inside a number are dropped, and a second dash turns into "ext". A slash
    // gives a second number for 62345679 and 13912345678, but not for 79 or 1234567. Two spaces
    // give an empty entry, and empty text gives one empty number.
    const SplitCase cases[] = {
        {"13812345678 13987654321", {"13812345678", "13987654321"}},
        {"13812345678  13987654321", {"13812345678", "", "13987654321"}},
        {"010-62345678", {"01062345678"}},
        {"0755-8888-6666", {"07558888ext6666"}},
        {"01062345678-123", {"01062345678ext123"}},
        {"010-62345678/62345679", {"01062345678", "62345679"}},
        {"01062345678/13912345678", {"01062345678", "13912345678"}},
        {"010-62345678/79", {"01062345678"}},
        {"010-62345678/1234567", {"01062345678"}},
        {"", {""}},
        {"010-62345678/62345679 021-55556666", {"01062345678", "62345679", "02155556666"}},
        {"62345678-801/802", {"62345678ext801"}},
    };
    for (const SplitCase &c : cases) EXPECT_EQ(Split(c.text), c.numbers) << c.text;
}

TEST_F(PhoneSplit, ObtainOneNumberRespectsTheBufferLength) {
    Split("01062345678");
    KXChar buf[16];
    std::fill(std::begin(buf), std::end(buf), KX_TEXT('#'));
    // The return is always the number's full length (11). A buffer one unit short is zeroed over
    // its given length only. An exact fit gets no terminator. A bad index returns 0, while a null
    // buffer or a negative length still returns 11.
    EXPECT_EQ(ObtainOnePhoneNumber(0, buf, 10), 11);  // one unit too short
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], 0);
    EXPECT_EQ(buf[10], KX_TEXT('#'));
    EXPECT_EQ(ObtainOnePhoneNumber(0, buf, 11), 11);  // exact fit: no terminator
    EXPECT_EQ(KXString(buf, 11), KXString(KX_TEXT("01062345678")));
    EXPECT_EQ(buf[11], KX_TEXT('#'));
    for (int index : {1, -1, 1 << 30}) EXPECT_EQ(ObtainOnePhoneNumber(index, buf, 16), 0);
    EXPECT_EQ(ObtainOnePhoneNumber(0, nullptr, 16), 11);
    EXPECT_EQ(ObtainOnePhoneNumber(0, buf, -5), 11);
}

TEST_F(PhoneSplit, OverlongTokenIsCutAndNullTextKeepsTheList) {
    // 2,000 digits come back as 499 units. A null text returns -1 and keeps the one-number list
    // from the previous split.
    std::string digits(2000, '7');
    auto numbers = Split(digits);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].size(), 499u);
    EXPECT_EQ(SplitPhoneNumber(0, nullptr, 0), -1);
    EXPECT_EQ(ObtainPhoneNumberCount(), 1);
}

}  // namespace
