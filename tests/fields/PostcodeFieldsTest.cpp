// Postcode and "other" analysers: labels and shapes, the six-digit clean-up,
// and postcodes cut from the end of an address line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/analysers/OtherFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::MakeLineWithCandidates;
using fieldtest::Text;

// Scores one line built from `text` against the template records of the given language mode and
// returns the entry for `type`; the scores are indexed by field type, as the template records are.
int ScoreFor(int type, const std::string &text, int mode = 1) {
    std::vector<int> scores;
    ScoreLine(MakeLine(text), fieldtest::TemplateFieldRecords(0, mode), scores);
    return scores[static_cast<size_t>(type)];
}

// Builds a mode-1 candidate of `type`: the primary line takes only the layout of `line`, while the
// secondary line, which the analysers clean and the tests read back, is a full copy including the
// recognition.
FieldRecord Record(int type, const LineResult &line) {
    FieldRecord record = fieldtest::TemplateFieldRecords(0, 1)[static_cast<size_t>(type)];
    record.primaryLine.AssignLayout(line);
    record.secondaryLine = line;
    return record;
}

// The postcode clean-up on `line`, with the label cut first as field
// distribution does; "<dropped>" when the record is refused.
std::string CleanPostcode(const LineResult &line) {
    CPostcode analyser(1);
    std::vector<FieldRecord> records{Record(kFieldPostcode, line)};
    analyser.StripLabel(records[0], records[0].secondaryLine);
    // The two indices bound the records to clean; with a single record only (0, 0) is accepted, as
    // the hostile-line test shows by getting a drop for (0, 1) and (2, 2).
    if (!analyser.PostProcessField(records, 0, 0).Kept()) return "<dropped>";
    return Text(records[0].secondaryLine.recognition);
}

TEST(PostcodeKeywords, LabelsAndShapes) {
    struct Case {
        const char *line;
        int type;
        int score;
    } cases[] = {
        {"邮编:214388", kFieldPostcode, 100},
        {"邮政编码:214388", kFieldPostcode, 100},
        {"Zip:214388", kFieldPostcode, 100},
        {"214388", kFieldPostcode, 7},  // any character and five digits ending the line
        {"QQ:12345678", kFieldOther, 9},
        {"微信:wang_yu", kFieldOther, 7},
        {"MSN:wang@example.com", kFieldOther, 9},
    };
    // Labelled lines score 100, while bare digits and the "other" labels get small shape scores of
    // 7 or 9.
    for (const Case &c : cases) EXPECT_EQ(ScoreFor(c.type, c.line), c.score) << c.line;
    EXPECT_EQ(ScoreFor(kFieldOther, "qq:12345678"), 0);  // not normalised: exact letters
    // The language mode decides which labels count: mode 1 takes "邮编:2143" even with four digits,
    // but in mode 3 neither the Chinese postcode label nor the Chinese chat label scores.
    EXPECT_EQ(ScoreFor(kFieldPostcode, "邮编:2143", 1), 100);
    EXPECT_EQ(ScoreFor(kFieldPostcode, "邮编:2143", 3), 0);
    EXPECT_EQ(ScoreFor(kFieldOther, "微信:wang_yu", 3), 0);
}

TEST(PostcodeClean, Shapes) {
    struct Case {
        const char *what;
        const char *text;
        const char *expected;
    } cases[] = {
        {"plain", "214388", "214388"},
        {"label", "邮编:214388", "214388"},
        {"English label", "Zip:214388", "214388"},
        {"closing bracket", "214388)", "214388"},
        {"in brackets", "(214388)", "214388"},
        {"letters for digits", "2l43O8", "214308"},
        {"bracket pair inside a longer text", "ab(214388)cd", "214388"},
        {"last six when they are digits", "xx214388", "214388"},
        {"first six otherwise", "214388xy", "214388"},
        {"too short", "21438", "<dropped>"},
        {"no digits", "abcdefgh", "<dropped>"},
        {"label only", "邮编", "<dropped>"},
    };
    // Look-alike letters become digits (l to 1, O to 0) and brackets go; when more than six
    // characters remain, the last six are taken if they are all digits, otherwise the first six;
    // without six digits the record is dropped.
    for (const Case &c : cases) EXPECT_EQ(CleanPostcode(MakeLine(c.text)), c.expected) << c.what;
}

TEST(PostcodeClean, TinySpecksGoBeforeTheCut) {
    // A speck between the digits, much smaller than they are.
    std::vector<std::string> chars{"2", "1", "4", ".", "3", "8", "8"};
    // Digits here are 20 wide and 30 high with gaps of 4; the speck is cut to 4 wide and starts at
    // 24, and it has to go before the six-digit cut, since neither the first nor the last six
    // characters of "214.388" are all digits.
    LineResult line = MakeLineWithCandidates(chars, 0, 0, 20, 4, 30);
    PixelRect speck = CharBox(line.recognition, 3);
    speck.right = speck.left + 4;
    speck.top = 24;
    SetCharBox(line.recognition, 3, speck);
    EXPECT_EQ(CleanPostcode(line), "214388");
}

TEST(PostcodePass, PostcodeAtTheEndOfAnAddressBecomesItsOwnRecord) {
    CPostcode analyser(1);
    struct Case {
        const char *address;
        const char *left;      // the address afterwards
        const char *postcode;  // "" when none is cut
    } cases[] = {
        {"无锡市梁溪区太湖大道42号,214388", "无锡市梁溪区太湖大道42号", "214388"},
        {"无锡市梁溪区太湖大道42号(214388)", "无锡市梁溪区太湖大道42号", "214388"},
        {"无锡市梁溪区太湖大道42号(2l4388)", "无锡市梁溪区太湖大道42号", "214388"},
        {"无锡市梁溪区太湖大道214388", "无锡市梁溪区太湖大道214388", ""},  // no bracket or comma
        {"无锡市梁溪区太湖大道42号", "无锡市梁溪区太湖大道42号", ""},
        {",214388", ",214388", ""},  // too short to be an address with a postcode
    };
    for (const Case &c : cases) {
        // The split needs a comma or bracket before the digits, and a line that is nothing but the
        // separator and the digits is left alone.
        std::vector<FieldRecord> candidates{Record(kFieldAddress, MakeLine(c.address, 50, 80))};
        analyser.SplitPostcodeFromAddress(candidates);
        EXPECT_EQ(Text(candidates[0].secondaryLine.recognition), c.left) << c.address;
        if (!*c.postcode) {
            EXPECT_EQ(candidates.size(), 1u) << c.address;
            continue;
        }
        ASSERT_EQ(candidates.size(), 2u) << c.address;
        const FieldRecord &postcode = candidates[1];
        EXPECT_EQ(postcode.fieldType, kFieldPostcode);
        EXPECT_EQ(Utf16ToUtf8(postcode.fieldName), "邮编");
        EXPECT_EQ(Text(postcode.secondaryLine.recognition), c.postcode);
        // The two records share the line without overlapping.
        EXPECT_LE(candidates[0].secondaryLine.rect.right, postcode.secondaryLine.rect.left);
        // The cut-off postcode keeps the right edge of the original address line, while the
        // address is shortened to end at or before the postcode's left edge.
        EXPECT_EQ(postcode.secondaryLine.rect.right, MakeLine(c.address, 50, 80).rect.right);
        // Boxes are relative to the record's own line.
        EXPECT_GE(CharBox(postcode.secondaryLine.recognition, 0).left, 0);
    }
    // Only address records are searched, and an empty list is accepted unchanged.
    std::vector<FieldRecord> none{Record(kFieldPhone, MakeLine("0510-38920916"))};
    // Without an address the pass leaves the list as it is.
    analyser.SplitPostcodeFromAddress(none);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].fieldType, kFieldPhone);
    EXPECT_EQ(Text(none[0].secondaryLine.recognition), "0510-38920916");
    std::vector<FieldRecord> empty;
    analyser.SplitPostcodeFromAddress(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(PostcodeClean, HostileLines) {
    CPostcode analyser(1);
    // Empty, one digit, fullwidth digits, repeated labels, bracket runs, a 34-digit run, a
    // Cyrillic label and, below, 300 nines.
    const char *lines[] = {"", "1", "２１４３８８", "邮编:邮编:邮编:", "((((((((", "))))))))))",
                           "2143882143882143882143882143882143", "Индекс 214388"};
    std::vector<std::string> all(std::begin(lines), std::end(lines));
    all.push_back(std::string(300, '9'));
    for (const std::string &text : all) {
        std::vector<FieldRecord> records{Record(kFieldPostcode, MakeLine(text, 0, 0, 10, 1, 16))};
        // Refusal is allowed for any of these; whatever is kept must be exactly six ASCII digits.
        if (!analyser.PostProcessField(records, 0, 0).Kept()) continue;
        const std::string kept = Text(records[0].secondaryLine.recognition);
        EXPECT_EQ(kept.size(), 6u) << text;
        EXPECT_EQ(kept.find_first_not_of("0123456789"), std::string::npos) << text;
    }
    std::vector<FieldRecord> records{Record(kFieldPostcode, MakeLine("214388"))};
    EXPECT_EQ(analyser.PostProcessField(records, 0, 1).verdict, FieldVerdict::kDrop);
    EXPECT_EQ(analyser.PostProcessField(records, 2, 2).verdict, FieldVerdict::kDrop);
}

TEST(OtherField, KeepsItsTextAndChecksOnlyTheLength) {
    COtherField analyser(1);
    // Unlike the postcode analyser, the "other" analyser keeps the label in its text.
    std::vector<FieldRecord> records{Record(kFieldOther, MakeLine("QQ:12345678"))};
    EXPECT_EQ(analyser.PostProcessField(records, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "QQ:12345678");
}

}  // namespace
