// Telephone, mobile and fax analysers: labels and number shapes, the number
// clean-up, records split off a line, and hostile lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/RecogEngine.h"
#include "api/RecognitionPipeline.h"
#include "fields/analysers/FieldBase.h"
#include "fields/analysers/PhoneFields.h"
#include "fields/assignment/LineAssignment.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "fields/repair/PhoneNumberSplitter.h"
#include "fields/stage/FieldStage.h"
#include "platform/ExecutablePath.h"
#include "platform/TextConvert.h"
#include "recog/RecognizerFacade.h"
#include "tests/TestPrerequisites.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::MakeLineWithCandidates;
using fieldtest::Text;

// Punctuation boxed as segmentation boxes it: dashes flat strokes at mid
// height, full stops small dots on the baseline.
LineResult Realistic(LineResult line) {
    LineRecognition &rec = line.recognition;
    for (int i = 0; i < CharCount(rec); ++i) {
        PixelRect box = CharBox(rec, i);
        if (FirstCode(rec, i) == KX_TEXT('-')) {
            box.top += box.Height() / 2 - 2;
            box.bottom = box.top + 4;
        } else if (FirstCode(rec, i) == KX_TEXT('.') || FirstCode(rec, i) == KX_TEXT('\'') ||
                   FirstCode(rec, i) == KX_TEXT('·')) {
            box.top = box.bottom - 4;
            box.right = box.left + 4;
        }
        SetCharBox(rec, i, box);
    }
    return line;
}

// A candidate record of `type` as field distribution hands it to the
// analyser: the template's record with the line as its second reading.
class NumberFieldTest : public ::testing::Test {
protected:
    // The template's records, built once per mode (building a template is
    // the slow part of these tests).
    static const std::vector<FieldRecord> &Templ(int mode) {
        static std::vector<FieldRecord> chinese = fieldtest::TemplateFieldRecords(0, 1);
        static std::vector<FieldRecord> english = fieldtest::TemplateFieldRecords(0, 3);
        return mode == 3 ? english : chinese;
    }

    std::vector<FieldRecord> Candidate(int type, const LineResult &line, int mode = 1) {
        FieldRecord record = Templ(mode)[static_cast<size_t>(type)];
        record.primaryLine.AssignLayout(line);
        record.secondaryLine = line;
        return {record};
    }

    // Runs the field's clean-up on `text` and returns the record after it,
    // followed by the records split off its line.
    std::vector<FieldRecord> Clean(int type, const LineResult &line, int mode = 1) {
        std::vector<FieldRecord> records = Candidate(type, line, mode);
        FieldCleanup cleanup = CreateField(mode, type)->PostProcessField(records, 0, 0);
        verdict = cleanup.verdict;
        records.insert(records.end(), cleanup.split.begin(), cleanup.split.end());
        return records;
    }

    // Field distribution's first pass without reading: records split off a
    // line are set up from the template with the characters they were given,
    // and every record is cleaned in turn; refused ones go.
    std::vector<FieldRecord> Distribute(std::vector<FieldRecord> records, int mode = 1) {
        const std::vector<FieldRecord> &templ = Templ(mode);
        for (size_t i = 0; i < records.size();) {
            std::unique_ptr<CFieldBase> analyser = CreateField(mode, records[i].fieldType);
            if (!analyser) {
                ++i;
                continue;
            }
            if (records[i].fieldName[0] == 0) {
                const LineResult line = records[i].secondaryLine;
                records[i] = templ[static_cast<size_t>(records[i].fieldType)];
                records[i].primaryLine.AssignLayout(line);
                records[i].secondaryLine = line;
            }
            const int at = static_cast<int>(i);
            i = ApplyCleanup(records, i, analyser->PostProcessField(records, at, at));
        }
        return records;
    }

    std::string CleanText(int type, const std::string &text, int mode = 1) {
        std::vector<FieldRecord> records = Clean(type, Realistic(MakeLine(text)), mode);
        if (verdict != FieldVerdict::kKeep) return "<dropped>";
        return Text(records[0].secondaryLine.recognition);
    }

    FieldVerdict verdict = FieldVerdict::kKeep;
};

int ScoreFor(int type, const std::string &text, int mode = 1) {
    std::vector<int> scores;
    ScoreLine(MakeLine(text), fieldtest::TemplateFieldRecords(0, mode), scores);
    return scores[static_cast<size_t>(type)];
}

TEST(PhoneKeywords, LabelsAndShapesScoreTheirField) {
    struct Case {
        const char *line;
        int type;
        int score;
    } cases[] = {
        {"传真:0510-38920902", kFieldFax, 100},
        {"Fax:0510-38920902", kFieldFax, 100},
        {"电话:0510-38920916", kFieldPhone, 8 + 6},  // "话:" and "电话" count once, "电" apart
        {"Tel:0510-38920916", kFieldPhone, 100},
        {"400-8123-456", kFieldPhone, 100},
        {"手机:13812345678", kFieldMobile, 100},
        {"Mobile:13812345678", kFieldMobile, 100},
        {"13812345678", kFieldMobile, 9},  // eleven digits; five at the start are the same group
        {"0510-38920916", kFieldMobile, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(ScoreFor(c.type, c.line), c.score) << c.line;
    // The one-letter and short labels of English cards.
    for (const char *line : {"M:709-604-0435", "M|404-754-5258", "M408.708.1263", "M.(617)543-3127",
                             "Cell:(537)382-1499", "Cel:(537)382-1499"})
        EXPECT_EQ(ScoreFor(kFieldMobile, line, 3), 100) << line;
    EXPECT_EQ(ScoreFor(kFieldMobile, "Mark Nakamura", 3), 0);
    EXPECT_EQ(ScoreFor(kFieldFax, "F(0411)83230489", 3), 100);
    for (const char *line : {"Office.+44(0)1223708828", "Office:0131-505-4222"})
        EXPECT_EQ(ScoreFor(kFieldPhone, line, 3), 100) << line;
    // A telephone label inside a mobile line marks a second field to cut off.
    EXPECT_EQ(ScoreFor(kFieldPhone, "Cell:13635835172Phone:053197956319", 3), 100);
    // "Office" starting an address is no label.
    EXPECT_EQ(ScoreFor(kFieldPhone, "Office1203,TowerB", 3), 0);
    // The Chinese labels belong to the Chinese mode only.
    EXPECT_EQ(ScoreFor(kFieldFax, "传真:0510-38920902", 3), 0);
    EXPECT_EQ(ScoreFor(kFieldFax, "Fax:0510-38920902", 3), 100);
}

TEST(PhoneKeywords, TelephoneAndFaxOnOneLineAreCutAtTheFaxLabel) {
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords(0, 1);
    std::vector<LineResult> lines{MakeLine("电话:0510-38920916 传真:0510-38920902")};
    AssignmentSettings settings;
    settings.fieldRecords = &records;
    std::vector<FieldRecord> candidates;
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers);
    const int added = AssignFieldsToLines(reader, lines, settings, candidates);
    EXPECT_EQ(added, static_cast<int>(candidates.size()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0].recognition), "电话:0510-38920916");
    EXPECT_EQ(lines[0].assignedField, kFieldPhone);
    EXPECT_EQ(Text(lines[1].recognition), "传真:0510-38920902");
    EXPECT_EQ(lines[1].assignedField, kFieldFax);
}

TEST(PhoneRules, LocalNumberLength) {
    constexpr int kFromText = kLocalLengthFromText;
    struct Case {
        const KXChar *code;
        int length;
    } cases[] = {
        {KX_TEXT(""), 7},    {KX_TEXT("0571"), kFromText}, {KX_TEXT("0898"), kFromText},
        {KX_TEXT("0311"), kFromText}, {KX_TEXT("0999"), 7},  {KX_TEXT("010"), 8},
        {KX_TEXT("021"), 8}, {KX_TEXT("022"), 8},          {KX_TEXT("025"), kFromText},
        {KX_TEXT("02"), kFromText},
    };
    for (const Case &c : cases) EXPECT_EQ(LocalNumberLength(c.code), c.length) << Utf16ToUtf8(c.code);
}

TEST(PhoneRules, ClassifyPhoneText) {
    constexpr PhoneText kLandline = PhoneText::kLandline, kService = PhoneText::kServiceNumber,
                        kOther = PhoneText::kOther;
    struct Case {
        const char *text;
        PhoneText kind;
        const char *after;  // the text after classification ("" = unchanged)
    } cases[] = {
        {"(010)12345678", kLandline, ""},
        {"(852)37260141", kOther, ""},
        {"(853)28371234", kOther, ""},
        {"(0755)81184721", kLandline, ""},
        {"+8659231261616", kLandline, ""},
        {"0510-38920916", kLandline, ""},
        {"010-62345678", kLandline, ""},
        {"400-100-7725", kService, ""},
        {"800-810-8888", kService, ""},
        {"312-949-0480", kLandline, ""},  // three digits and a dash read as a Chinese area code
        {"852-3726-0141", kOther, ""},
        {"38920916", kOther, ""},   // eight characters or fewer
        {"713.409.6119", kOther, ""},
        {"0112-3456789", kLandline, ""},
        {"7010-1234567", kLandline, "0010-1234567"},  // "?0x-": the first character becomes 0
        {"123-45678", kLandline, ""},                 // nine characters, digits around the dash
        {"123-456789", kOther, ""},
    };
    for (const Case &c : cases) {
        LineResult line = MakeLine(c.text);
        EXPECT_EQ(ClassifyPhoneText(line.recognition), c.kind) << c.text;
        EXPECT_EQ(Text(line.recognition), *c.after ? c.after : c.text) << c.text;
    }
}

TEST(PhoneRules, ExtraChars) {
    for (KXChar c : KXString(KX_TEXT("#()/EXex×专内几分或机至车转"))) EXPECT_TRUE(IsPhoneExtraChar(c));
    for (KXChar c : KXString(KX_TEXT("0-+.:电话aZ "))) EXPECT_FALSE(IsPhoneExtraChar(c));
    EXPECT_FALSE(IsPhoneExtraChar(0));
}

TEST_F(NumberFieldTest, TelephoneClean) {
    struct Case {
        const char *what;
        const char *text;
        const char *expected;
    } cases[] = {
        {"printed as is", "0510-38920916", "0510-38920916"},
        {"dash lost in reading", "051038920916", "0510-38920916"},
        {"label", "电话:0510-38920916", "0510-38920916"},
        {"English label", "Tel:010-62345678", "010-62345678"},
        {"bracketed area code", "(0411)83230477", "0411-83230477"},
        {"bracketed, spaced local number", "(022)8675 0043", "022-86750043"},
        {"area code lost its 0", "510-38920916", "0510-38920916"},
        {"a trunk code of another country is no misread 010", "01214619878", "012-14619878"},
        {"O for 0", "O10-62345678", "010-62345678"},
        {"extension after a dash", "0510-38920916-123", "0510-38920916-123"},
        {"extension word", "0510-38920916转123", "0510-38920916转123"},
        {"English extension word", "(0551)24122534ext.706", "0551-24122534-706"},
        {"extension word after a short number", "36023752ext.469", "36023752-469"},
        {"middle dot for a dash", "+86-10-2270·6257", "+86-10-22706257"},
        {"service number", "400-100-7725", "4001007725"},
        {"North American number", "Tel:(713)748-7382", "(713)748-7382"},
        {"North American number with dots", "312.949.0480", "3129490480"},
        {"another country code", "+44-131-3059513", "+44-131-3059513"},
        {"North American number with an extension", "212.987.3032x117", "2129873032-117"},
        {"eight digits and an extension are no Chinese landline", "34885632ext865", "34885632-865"},
        {"country code kept, no trunk 0 after it", "+86-592-31261616", "+86-592-31261616"},
        {"full-width colon left of a label", "：+86-20-5955-2120", "+86-20-59552120"},
        {"label word no keyword knows", "Office|+85222432171", "+85222432171"},
        {"one-letter label keeps the plus", "T+12068159333", "+12068159333"},
        {"a misread 0 in front is no label word", "Ol0-62345678", "010-62345678"},
        {"a pictogram read as letters before the area code", "|O(0757)96119237", "0757-96119237"},
        {"too many letters", "abcdef123", "<dropped>"},
        {"label without number", "电话:", "<dropped>"},
    };
    for (const Case &c : cases) EXPECT_EQ(CleanText(kFieldPhone, c.text), c.expected) << c.what;
}

// The 1 of "010" misread: a third character that may be a 0 is made one.
TEST_F(NumberFieldTest, AreaCode01xReadAs010) {
    std::vector<std::string> chars{"(", "0", "1", "1l0", ")"};
    for (char c : std::string("62345678")) chars.push_back(std::string(1, c));
    std::vector<FieldRecord> records = Clean(kFieldPhone, MakeLineWithCandidates(chars));
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "010-62345678");
}

// Label keywords also match second candidates: a 1 read second as T makes
// "1)" look like the label "T)". A cut that would take digits is not made.
TEST_F(NumberFieldTest, LabelFoundInsideTheNumberIsNotCut) {
    std::vector<std::string> chars{"(", "0", "4", "1T", "1T", ")"};
    for (char c : std::string("83230477")) chars.push_back(std::string(1, c));
    std::vector<FieldRecord> records = Clean(kFieldPhone, MakeLineWithCandidates(chars));
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "0411-83230477");
    // A number that starts the line keeps the number before a later colon.
    records = Clean(kFieldMobile, MakeLine("13635835172P:0531"));
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "13635835172");
}

// An extension set apart by a wide gap belongs to the number; words after a
// wide gap do not.
TEST_F(NumberFieldTest, WideGapBeforeAnExtensionOrWords) {
    auto line = [](const std::string &tail) {
        std::vector<std::string> chars;
        for (char c : std::string("(025)55773961")) chars.push_back(std::string(1, c));
        chars.insert(chars.end(), {" ", " "});
        for (KXChar c : Utf8ToUtf16(tail)) chars.push_back(Utf16ToUtf8(KXString(1, c)));
        return MakeLineWithCandidates(chars);
    };
    EXPECT_EQ(Text(Clean(kFieldPhone, line("转166"))[0].secondaryLine.recognition), "025-55773961转166");
    EXPECT_EQ(Text(Clean(kFieldPhone, line("wwwabcd"))[0].secondaryLine.recognition), "025-55773961");
}

// "T | 0731-10813983": the bar set apart from the number ends the label.
TEST_F(NumberFieldTest, BarAfterALabel) {
    std::vector<std::string> chars{"T", "|", " ", " "};
    for (char c : std::string("0731-10813983")) chars.push_back(std::string(1, c));
    std::vector<FieldRecord> records = Clean(kFieldPhone, Realistic(MakeLineWithCandidates(chars, 0, 0, 20, 2)));
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "0731-10813983");
}

TEST_F(NumberFieldTest, FaxIsCleanedLikeTelephone) {
    for (const char *text : {"传真:0510-38920902", "051038920902", "(0411)83230489", "Fax:abcdefgh1"}) {
        std::string phone = CleanText(kFieldPhone, text);
        EXPECT_EQ(CleanText(kFieldFax, text), phone) << text;
    }
    EXPECT_EQ(CleanText(kFieldFax, "传真:0510-38920902"), "0510-38920902");
}

TEST_F(NumberFieldTest, ElevenDigitMobileOnATelephoneLineMovesToAMobileRecord) {
    const LineResult line = MakeLine("13912345678", 100, 50);
    std::vector<FieldRecord> records = Clean(kFieldPhone, line);
    EXPECT_EQ(verdict, FieldVerdict::kDrop);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].fieldType, kFieldMobile);
    // Not set up yet: distribution gives it the mobile field's settings.
    EXPECT_EQ(records[1].fieldName[0], 0);
    EXPECT_EQ(Text(records[1].secondaryLine.recognition), "13912345678");
    EXPECT_EQ(records[1].primaryLine.rect.left, 100);
    EXPECT_EQ(records[1].primaryLine.rect.right, line.rect.right);
}

TEST_F(NumberFieldTest, MobileWithCountryCodeOnATelephoneLineMovesToAMobileRecord) {
    std::vector<FieldRecord> records = Clean(kFieldPhone, MakeLine("+8613912345678"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(verdict, FieldVerdict::kDrop);
    EXPECT_EQ(records[1].fieldType, kFieldMobile);
    // Behind a stray character that is no digit: the telephone record goes.
    records = Distribute(Candidate(kFieldPhone, MakeLine("·15206357528")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fieldType, kFieldMobile);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "15206357528");
    // A North American number with its country code is no Chinese mobile.
    records = Distribute(Candidate(kFieldFax, MakeLine("+14087118117")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fieldType, kFieldFax);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "+14087118117");
    // Mobile numbers of the newer ranges (14x, 16x, 19x) too.
    records = Distribute(Candidate(kFieldPhone, MakeLine("19819395146")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fieldType, kFieldMobile);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "19819395146");
}

// A handset drawn narrower than a pictogram, read as a character and set
// apart from the number, is not part of it.
TEST_F(NumberFieldTest, MarkSetApartInFrontOfTheNumber) {
    auto line = [](const char *mark, const std::string &number) {
        std::vector<std::string> chars{mark, " ", " "};
        for (char c : number) chars.push_back(std::string(1, c));
        return Realistic(MakeLineWithCandidates(chars));
    };
    std::vector<FieldRecord> records = Distribute(Candidate(kFieldMobile, line("□", "18613946301")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "18613946301");
    records = Distribute(Candidate(kFieldPhone, line("囗", "(0769)53671572")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "0769-53671572");
    // A digit is never taken for a mark.
    records = Distribute(Candidate(kFieldPhone, line("8", "0510-38920916")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(Text(records[0].secondaryLine.recognition), "0510-38920916");
}

TEST_F(NumberFieldTest, MobileInFrontOfATelephoneNumberIsSplitOff) {
    // 13912345678, a wide gap, 0510-38920916: the gap after the mobile
    // number is the widest on the line.
    std::vector<std::string> chars;
    for (char c : std::string("13912345678")) chars.push_back(std::string(1, c));
    chars.push_back(" ");
    chars.push_back(" ");
    for (char c : std::string("0510-38920916")) chars.push_back(std::string(1, c));
    const LineResult line = MakeLineWithCandidates(chars);
    std::vector<FieldRecord> records = Clean(kFieldPhone, line);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fieldType, kFieldPhone);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "0510-38920916");
    EXPECT_EQ(records[1].fieldType, kFieldMobile);
    EXPECT_EQ(Text(records[1].secondaryLine.recognition), "13912345678");
    EXPECT_LE(records[1].secondaryLine.rect.right, records[0].secondaryLine.rect.left);
}

// Numbers are reported one by one: an alternative after '/' or a second
// number after a wide gap ends up in a record of its own, of the same field.
TEST_F(NumberFieldTest, SecondFullNumberBecomesARecordOfTheSameField) {
    for (int type : {kFieldPhone, kFieldFax})
        for (const char *text : {"02939430574/02936634892", "0293-9430574/0293-6634892"}) {
            std::vector<FieldRecord> records = Distribute(Candidate(type, Realistic(MakeLine(text))));
            ASSERT_EQ(records.size(), 2u) << text;
            EXPECT_EQ(records[1].fieldType, type);
            EXPECT_EQ(LineText(records[0].secondaryLine.recognition).size(), 12u) << text;
            EXPECT_EQ(LineText(records[1].secondaryLine.recognition).size(), 12u) << text;
            EXPECT_LE(records[0].secondaryLine.rect.right, records[1].secondaryLine.rect.left);
        }
    // An extension is no second number.
    std::vector<FieldRecord> one = Distribute(Candidate(kFieldPhone, Realistic(MakeLine("0510-38920916/123"))));
    EXPECT_EQ(one.size(), 1u);
    // A second number that brings its own country code; North American
    // groups parted by dots, the second one without a code.
    const struct {
        const char *text;
        int mode;
        const char *first, *second;
    } pairs[] = {
        {"+86-10-2270-6257/+86-10-8087-0262", 1, "+86-10-22706257", "+86-10-80870262"},
        {"+44(0)1223304774/+44(0)1223696848", 3, "+44(0)1223304774", "+44(0)1223696848"},
        {"+1 206 891 3723/206.391.3002", 3, "+12068913723", "2063913002"},
    };
    for (const auto &p : pairs) {
        std::vector<FieldRecord> records = Distribute(Candidate(kFieldPhone, Realistic(MakeLine(p.text)), p.mode), p.mode);
        ASSERT_EQ(records.size(), 2u) << p.text;
        EXPECT_EQ(Text(records[0].secondaryLine.recognition), p.first) << p.text;
        EXPECT_EQ(Text(records[1].secondaryLine.recognition), p.second) << p.text;
    }
}

TEST_F(NumberFieldTest, SecondTelephoneNumberOnALineBecomesARecord) {
    std::vector<std::string> chars;
    for (char c : std::string("0510-38920916")) chars.push_back(std::string(1, c));
    chars.push_back(" ");
    chars.push_back(" ");
    for (char c : std::string("(0510)46918861")) chars.push_back(std::string(1, c));
    std::vector<FieldRecord> records = Clean(kFieldPhone, MakeLineWithCandidates(chars));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "0510-38920916");
    EXPECT_EQ(records[1].fieldType, kFieldPhone);
    EXPECT_EQ(Text(records[1].secondaryLine.recognition), "(0510)46918861");
}

TEST_F(NumberFieldTest, MobileClean) {
    struct Case {
        const char *what;
        const char *text;
        const char *expected;
    } cases[] = {
        {"plain", "13812345678", "13812345678"},
        {"label", "手机:13812345678", "13812345678"},
        {"English label", "Mobile:13812345678", "13812345678"},
        {"dashes", "138-1234-5678", "13812345678"},
        {"a newer prefix", "166-8806-7152", "16688067152"},
        {"specks and a broken 0", "1515620'04()2", "15156200402"},
        {"letter for digit", "1381234S678", "13812345678"},
        {"first digit misread", "]3812345678", "13812345678"},
        {"country code kept as printed", "86-13912345678", "8613912345678"},
        {"country code with plus", "手机:+86-13912345678", "+8613912345678"},
        {"another country's mobile", "Mob:+44-7917-806003", "+44-7917-806003"},
        {"North American mobile", "217.498.8813", "217.498.8813"},
        {"a mobile that does not begin with 1", "07640646230", "07640646230"},
        {"a stray character in front", "013552613753", "13552613753"},
        {"the stop of a label in front", ".07030571533", "07030571533"},
        {"a misread label in front of the country code", "11e+8613032809905", "+8613032809905"},
        {"country code before a misread 1", "+86]5708290895", "+8615708290895"},
        {"too many letters", "abcdefghijk", "<dropped>"},
    };
    for (const Case &c : cases) {
        std::vector<FieldRecord> records = Clean(kFieldMobile, Realistic(MakeLine(c.text)));
        const bool dropped = verdict != FieldVerdict::kKeep;
        EXPECT_EQ(dropped ? "<dropped>" : Text(records[0].secondaryLine.recognition), c.expected)
            << c.what;
    }
}

TEST_F(NumberFieldTest, SeveralMobileNumbersWithCountryCodes) {
    std::vector<FieldRecord> records =
        Distribute(Candidate(kFieldMobile, Realistic(MakeLine("+8613934727393/+8615104805298"))));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "+8613934727393");
    EXPECT_EQ(Text(records[1].secondaryLine.recognition), "+8615104805298");
}

TEST_F(NumberFieldTest, SeveralMobileNumbersOnOneLine) {
    // The last: the slash read as a 7.
    for (const char *text : {"13812345678/13912345678", "13812345678 13912345678",
                             "13812345678713912345678"}) {
        std::vector<FieldRecord> records = Clean(kFieldMobile, MakeLine(text));
        ASSERT_EQ(records.size(), 2u) << text;
        EXPECT_EQ(Text(records[0].secondaryLine.recognition), "13812345678") << text;
        EXPECT_EQ(records[1].fieldType, kFieldMobile);
        EXPECT_EQ(Text(records[1].secondaryLine.recognition), "13912345678") << text;
    }
}

// Lines no number field should keep, and lines that must not hurt: nothing
// but digits and separators is kept, and nothing grows without bound.
TEST_F(NumberFieldTest, HostileLines) {
    const std::string digits200(200, '7');
    const char *lines[] = {
        "0123456789012345", "电话", "电话:传真:手机:", "Tel:", "１３８１２３４５６７８",
        "电话：（０５１０）３８９２０９１６", "Тел:+7 495 123-45-67", "☎☎☎☎☎☎☎", "----------",
        "////////////", "((((((((((", "13812345678ABCDEFGHIJKLMNOPQRSTUVWXYZ", "a", "",
    };
    std::vector<std::string> all(std::begin(lines), std::end(lines));
    all.push_back(digits200);
    all.push_back(std::string(600, '8'));
    for (int type : {kFieldPhone, kFieldMobile, kFieldFax}) {
        for (const std::string &text : all) {
            const std::vector<FieldRecord> records =
                Distribute(Candidate(type, MakeLine(text, 0, 0, 12, 2, 20)));
            for (const FieldRecord &r : records) {
                const KXString kept = LineText(r.secondaryLine.recognition);
                EXPECT_LE(kept.size(), text.size() + 8) << text;
                bool hasDigit = false;
                for (KXChar c : kept) {
                    hasDigit = hasDigit || (c >= KX_TEXT('0') && c <= KX_TEXT('9'));
                    EXPECT_TRUE((c >= KX_TEXT('0') && c <= KX_TEXT('9')) || c == KX_TEXT('-') || c == KX_TEXT(' ') || c == KX_TEXT('/') ||
                                c == KX_TEXT('+') || IsPhoneExtraChar(c))
                        << text << " kept " << Utf16ToUtf8(kept);
                }
                EXPECT_TRUE(hasDigit) << text;
            }
        }
    }
    // Invalid ranges are refused.
    std::vector<FieldRecord> records = Candidate(kFieldPhone, MakeLine("0510-38920916"));
    for (int type : {kFieldPhone, kFieldMobile, kFieldFax}) {
        EXPECT_EQ(CreateField(1, type)->PostProcessField(records, 0, 1).verdict, FieldVerdict::kDrop);
        EXPECT_EQ(CreateField(1, type)->PostProcessField(records, -1, -1).verdict, FieldVerdict::kDrop);
        EXPECT_EQ(CreateField(1, type)->PostProcessField(records, 1, 1).verdict, FieldVerdict::kDrop);
    }
}

// Lines of random characters from the sets number lines are made of, with
// boxes of any size and order (empty, overlapping, backwards): the clean-up
// of every number field and of the postcode never reads or writes outside
// the line, and keeps only number characters.
TEST_F(NumberFieldTest, RandomLinesAreHarmless) {
    const KXString alphabet = KX_TEXT("0123456789+-()/. :;,|丨·'O oIlSs]转分机电话传真手机邮编TelFaxMob86一口囗");
    std::mt19937 random(20240614);
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(random() % 40);
        std::vector<std::string> chars;
        for (int i = 0; i < n; ++i) {
            std::string candidates;
            for (int k = 0; k < 1 + static_cast<int>(random() % 3); ++k)
                candidates += Utf16ToUtf8(KXString(1, alphabet[random() % alphabet.size()]));
            chars.push_back(candidates);
        }
        LineResult line = MakeLineWithCandidates(chars, 0, 0, 6 + static_cast<int>(random() % 20),
                                                 static_cast<int>(random() % 12) - 4,
                                                 1 + static_cast<int>(random() % 40));
        for (int i = 0; i < CharCount(line.recognition); ++i)
            if (random() % 5 == 0) {
                PixelRect box = CharBox(line.recognition, i);
                box.right = box.left + static_cast<int>(random() % 60) - 10;
                box.bottom = box.top + static_cast<int>(random() % 60) - 10;
                SetCharBox(line.recognition, i, box);
            }
        for (int type : {kFieldPhone, kFieldMobile, kFieldFax, kFieldPostcode}) {
            const std::vector<FieldRecord> records = Distribute(Candidate(type, line));
            for (const FieldRecord &r : records) {
                for (KXChar c : LineText(r.secondaryLine.recognition))
                    EXPECT_TRUE((c >= KX_TEXT('0') && c <= KX_TEXT('9')) || c == KX_TEXT('-') || c == KX_TEXT(' ') || c == KX_TEXT('/') ||
                                c == KX_TEXT('+') || c == KX_TEXT('.') || c == KX_TEXT('(') || c == KX_TEXT(')') || IsPhoneExtraChar(c))
                        << "type " << type << " round " << round;
            }
        }
    }
}

// A handset mark in front of the number is taken off; a digit is not.
TEST_F(NumberFieldTest, PictogramInFrontOfTheNumber) {
    CRawImage image;
    ASSERT_EQ(image.Create(40, 24, 8, 300), 1);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) image.rows[y][x] = 255;
    // A 22 x 22 square with a solid 3-pixel frame and a checkered inside.
    for (int y = 1; y < 23; ++y)
        for (int x = 1; x < 23; ++x) {
            const bool frame = y < 4 || y > 19 || x < 4 || x > 19;
            if (frame || (x + y) % 2 == 0) image.rows[y][x] = 0;
        }
    EXPECT_TRUE(IsPhonePictogram(image, PixelRect{1, 1, 23, 23}));
    EXPECT_FALSE(IsPhonePictogram(image, PixelRect{1, 1, 6, 23}));   // a narrow stroke
    EXPECT_FALSE(IsPhonePictogram(image, PixelRect{24, 1, 40, 23}));  // white
    EXPECT_FALSE(IsPhonePictogram(CRawImage(), PixelRect{1, 1, 23, 23}));
    EXPECT_FALSE(IsPhonePictogram(image, PixelRect{-50, -50, 900, 900}));

    // On a line: reading boxes reach a row above and two below the ink.
    LineResult line = MakeLine("X0510-38920916", 0, 0, 24, 4, 27);
    CRawImage &gray = line.recognition.grayLine;
    ASSERT_EQ(gray.Create(14 * 28, 27, 8, 300), 1);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < gray.width; ++x) gray.rows[y][x] = 255;
    for (int y = 1; y < 25; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool frame = y < 4 || y > 21 || x < 3 || x > 20;
            if (frame || (x + y) % 2 == 0) gray.rows[y][x] = 0;
        }
    std::vector<FieldRecord> records = Clean(kFieldPhone, line);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "0510-38920916");
}

// A mobile telephone's outline: a tall hollow rectangle, 2-pixel strokes.
void DrawMobileOutline(CRawImage &image, int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const bool frame = y < top + 2 || y >= top + height - 2 || x < left + 2 || x >= left + width - 2;
            if (frame) image.rows[y][x] = 0;
        }
}

// A 0: an upright ellipse's outline.
void DrawZero(CRawImage &image, int left, int top, int width, int height) {
    const double a = width / 2.0, b = height / 2.0, cx = left + a, cy = top + b;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / b;
            const double r = dx * dx + dy * dy;
            if (r <= 1.0 && r >= 0.55) image.rows[y][x] = 0;
        }
}

CRawImage WhiteImage(int width, int height) {
    CRawImage image;
    EXPECT_EQ(image.Create(width, height, 8, 300), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.rows[y][x] = 255;
    return image;
}

TEST(MobilePictogram, TallHollowRectangleIsOneAndAZeroIsNot) {
    CRawImage image = WhiteImage(120, 40);
    DrawMobileOutline(image, 2, 2, 15, 30);
    DrawZero(image, 30, 2, 16, 30);
    DrawMobileOutline(image, 60, 2, 30, 30);  // square: no telephone
    for (int y = 2; y < 32; ++y)
        for (int x = 100; x < 115; ++x) image.rows[y][x] = 0;  // solid block
    EXPECT_TRUE(IsMobilePictogram(image, PixelRect{0, 0, 20, 36}));
    EXPECT_FALSE(IsMobilePictogram(image, PixelRect{28, 0, 50, 36}));
    EXPECT_FALSE(IsMobilePictogram(image, PixelRect{58, 0, 95, 36}));
    EXPECT_FALSE(IsMobilePictogram(image, PixelRect{98, 0, 118, 36}));
    EXPECT_FALSE(IsMobilePictogram(image, PixelRect{-500, -500, 5000, 5000}));
    EXPECT_FALSE(IsMobilePictogram(CRawImage(), PixelRect{0, 0, 20, 36}));
}

// A number behind a mobile's pictogram becomes a mobile record without it;
// a 0 close to the digits after it stays part of the number.
TEST_F(NumberFieldTest, NumberBehindAMobilePictogramIsAMobileNumber) {
    LineResult line = MakeLine("0 415.756.7307", 0, 0, 14, 2, 28);
    line.recognition.grayLine = WhiteImage(line.rect.Width() + 2, 28);
    DrawMobileOutline(line.recognition.grayLine, 0, 0, 14, 28);
    std::vector<FieldRecord> records = Clean(kFieldPhone, line);
    EXPECT_EQ(verdict, FieldVerdict::kDrop);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].fieldType, kFieldMobile);
    EXPECT_GE(records[1].primaryLine.rect.left, 14);

    LineResult zero = MakeLine("0415.756.7307", 0, 0, 14, 2, 28);
    zero.recognition.grayLine = WhiteImage(zero.rect.Width() + 2, 28);
    DrawZero(zero.recognition.grayLine, 0, 0, 14, 28);
    records = Clean(kFieldPhone, zero);
    EXPECT_EQ(verdict, FieldVerdict::kKeep);
    EXPECT_EQ(records.size(), 1u);
}

TEST(PhoneSplitterRule, ExtensionAfterAFullNumber) {
    EXPECT_FALSE(CPhoneNumberSplitter::OpensExtension(4));
    EXPECT_TRUE(CPhoneNumberSplitter::OpensExtension(7));
    const std::vector<KXString> numbers = CPhoneNumberSplitter::Split(KX_TEXT("0510-38920916-123"));
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(numbers[0]), "051038920916ext123");
}

// Sample cards read end to end with the real classifier beside the test.
class SampleCardNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testenv::HaveBuildClassifier())
            KX_SKIP_UNLESS_CI() << "no classifier or dictionary in the build";
        engine.recognizers.SetKernelModuleFolder(ExecutableFolder());
    }
    void TearDown() override { engine.Close(); }
    static bool LoadCard(const char *name, CRawImage &card) {
        return card.Load(KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/" + name).c_str());
    }
    static KXString Data() { return KxFromUtf8(testenv::BuildDataFolder()); }
    CRecogEngine engine;
};

// A scanned card read end to end: every number comes out with its digits
// and separators as printed, though line recognition loses the dash of
// "0510-38920916" (it touches the 0, and the cut through the joined pair
// falls inside the 0).
TEST_F(SampleCardNumbers, ScannedCardNumbersComeOutWhole) {
    CRawImage card;
    if (!LoadCard("public_0002.jpg", card)) KX_SKIP_UNLESS_CI() << "sample card missing";
    ASSERT_EQ(engine.Init(0, Data().c_str()), 0);
    ASSERT_EQ(RecognizeCard(engine, card, 1), 0);
    auto texts = [&](int type) {
        std::vector<std::string> out;
        for (const KXString &t : engine.results[static_cast<size_t>(type)].texts) out.push_back(Utf16ToUtf8(t));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(texts(kFieldPhone), (std::vector<std::string>{"0510-38920916", "0510-46918861"}));
    EXPECT_EQ(texts(kFieldFax), std::vector<std::string>{"0510-38920902"});
    EXPECT_EQ(texts(kFieldMobile), (std::vector<std::string>{"18262158309", "18795328739"}));
    EXPECT_EQ(texts(kFieldPostcode), std::vector<std::string>{"214388"});
}

// A phone photo whose telephone line holds two landlines parted by a slash
// that stands apart from both: "电话 Tel：0512-81273429 / 0512-66411740".
// Each number is reported on its own, with its area code.
TEST_F(SampleCardNumbers, TwoLandlinesPartedByASlashComeOutApart) {
    CRawImage card;
    if (!LoadCard("public_0018.jpg", card)) KX_SKIP_UNLESS_CI() << "sample card missing";
    ASSERT_EQ(engine.Init(10, Data().c_str()), 0);
    ASSERT_EQ(RecognizeCard(engine, card, 1), 0);
    std::vector<std::string> phones;
    for (const KXString &t : engine.results[static_cast<size_t>(kFieldPhone)].texts)
        phones.push_back(Utf16ToUtf8(t));
    std::sort(phones.begin(), phones.end());
    EXPECT_EQ(phones, (std::vector<std::string>{"0512-66411740", "0512-81273429"}));
}

}  // namespace
