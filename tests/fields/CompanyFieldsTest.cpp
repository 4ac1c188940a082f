// Company and department analysers: their keywords as line scores, and the
// clean-up of Chinese company lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/analysers/CompanyFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::Text;

std::vector<int> Scores(const std::string &text) {
    static const std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
    std::vector<int> scores;
    ScoreLine(MakeLine(text), records, scores);
    return scores;
}

FieldRecord Candidate(int type, const LineResult &line) {
    FieldRecord record = fieldtest::TemplateFieldRecords()[static_cast<size_t>(type)];
    record.primaryLine.AssignLayout(line);
    record.secondaryLine.AssignLayout(line);
    const int minChars = record.secondaryLine.recognition.settings->minChars;
    record.secondaryLine.recognition = line.recognition;
    fieldtest::SetMinChars(record.secondaryLine, minChars);
    return record;
}

std::string Cleaned(const LineResult &line, FieldVerdict *verdict = nullptr) {
    std::vector<FieldRecord> records{Candidate(kFieldCompany, line)};
    const FieldVerdict v = CCompany().PostProcessField(records, 0, 0).verdict;
    if (verdict) *verdict = v;
    return Text(records[0].secondaryLine.recognition);
}

// Score 100 marks a decisive keyword; smaller numbers are the sum of ordinary keyword scores. For
// example, "东峰咨询司" has four characters before "司" and scores 0, while "东峰企业管理咨询司" has eight and
// scores 100.
TEST(CompanyKeywords, EndingsDecideWhereTheyStand) {
    const struct {
        const char *line;
        int field;
        int score;
    } cases[] = {
        // "公司" at the end is decisive.
        {"东峰企业管理咨询股份有限公司", kFieldCompany, 100},
        // "院" counts only at the end; "研究" inside scores its own 2.
        {"中国研究院张三", kFieldCompany, 2},
        {"北京规划设计研究院", kFieldCompany, 100},
        // "司" needs six characters in front of it.
        {"东峰咨询司", kFieldCompany, 0},
        {"东峰企业管理咨询司", kFieldCompany, 100},
        // Two keywords of one group count once: "**部" (6) and "部" (10).
        {"销售部", kFieldDepartmentOrCompany, 100},
        {"技术部经理", kFieldDepartmentOrCompany, 6},
        {"Brightpath Trading Ltd.", kFieldCompanyEN, 100},
        {"Sales Department", kFieldDepartmentEN, 100},
        {"Stonegate Energy Co.", kFieldCompanyEN, 9},
    };
    // ASSERT stops a case whose score vector has the wrong size before it is indexed by the field
    // constant.
    for (const auto &c : cases) {
        const std::vector<int> s = Scores(c.line);
        ASSERT_EQ(s.size(), static_cast<size_t>(kFieldTypeCount)) << c.line;
        EXPECT_EQ(s[static_cast<size_t>(c.field)], c.score) << c.line;
    }
}

// The keyword list depends on the language mode set on the analyser before BuildKeywords: mode 1
// gives no keywords at all, and mode 3 gives fourteen.
TEST(CompanyKeywords, EnglishDepartmentWordsOnlyOutsideChineseModes) {
    std::vector<FieldKeyword> chinese, english;
    CDepartmentEN department;
    department.languageMode = 1;
    department.BuildKeywords(chinese);
    EXPECT_TRUE(chinese.empty());
    department.languageMode = 3;
    department.BuildKeywords(english);
    EXPECT_EQ(english.size(), 14u);
    // A fresh analyser fills a default-constructed record, so the field type read here comes only
    // from InitFieldRecord.
    FieldRecord record;
    CDepartmentEN().InitFieldRecord(record);
    EXPECT_EQ(record.fieldType, kFieldDepartment);  // shares the Chinese department's set-up
}

// Each pair is input and expected output of the Chinese company post-processing; where the two are
// equal, a correction must not fire.
TEST(CompanyCleanUp, CorrectionsWithTheirGuards) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"北京有眼公司", "北京有限公司"},
        {"北京技园有限公司", "北京技园有限公司"},  // guarded against "技*有"
        {"北京科贸有限公司", "北京科贸有限公司"},  // guarded against "科*有"
        {"北京科才有限公司", "北京科技有限公司"},
        {"北京1O2科技有限公司", "北京102科技有限公司"},
        {"《北京日报社", "(北京日报社"},           // no closing bracket follows
        {"《北京日报》社", "《北京日报》社"},
        {"东峰有限公司,", "东峰有限公司"},
    };
    // Every case starts from a fresh line and a fresh candidate record, so corrections cannot leak
    // from one case into the next.
    for (const auto &c : cases) EXPECT_EQ(Cleaned(MakeLine(c.in)), c.out) << c.in;
}

// Geometry alone decides these cuts: the text stays fixed and only the character boxes are moved
// or resized.
TEST(CompanyCleanUp, LabelAtTheWidestGapAndALeadingMarkGo) {
    // "名称" set off from the name by a gap wider than a character.
    LineResult labelled = MakeLine("名称东峰咨询有限公司");
    // Every box from the third character on moves 40 pixels right, which opens a gap between "名称"
    // and the name that is wider than a character.
    for (int i = 2; i < CharCount(labelled.recognition); ++i) {
        PixelRect b = CharBox(labelled.recognition, i);
        b.left += 40;
        b.right += 40;
        SetCharBox(labelled.recognition, i, b);
    }
    EXPECT_EQ(Cleaned(labelled), "东峰咨询有限公司");

    // A narrow mark read as an ideograph in front of the name.
    LineResult marked = MakeLine("卓维朗星环保科技有限公司");
    // The first box is narrowed to 6 pixels wide, far narrower than the ideographs after it, so it
    // looks like a mark rather than a character.
    PixelRect mark = CharBox(marked.recognition, 0);
    mark.right = mark.left + 6;
    SetCharBox(marked.recognition, 0, mark);
    EXPECT_EQ(Cleaned(marked), "维朗星环保科技有限公司");

    // A logo taken into the line: wider than the characters and set apart.
    LineResult logo = MakeLine("卓德明集团");
    // The first box becomes 36 pixels wide, and the others shift 30 pixels right, so the first is
    // both wider than the rest and set apart from them.
    for (int i = 0; i < CharCount(logo.recognition); ++i) {
        PixelRect b = CharBox(logo.recognition, i);
        if (i == 0) {
            b.right = b.left + 36;
        } else {
            b.left += 30;
            b.right += 30;
        }
        SetCharBox(logo.recognition, i, b);
    }
    EXPECT_EQ(Cleaned(logo), "德明集团");
}

TEST(CompanyCleanUp, EnglishLinesGetWordCapitals) {
    // Post-processing at index 0 collapses the double spaces and capitalises each word.
    std::vector<FieldRecord> records{Candidate(kFieldCompanyEN, MakeLine("brightpath  trading  co"))};
    EXPECT_EQ(CCompanyEN().PostProcessField(records, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "Brightpath Trading Co");
    // Index 1 lies past the one record in the vector, and the analyser answers with kDrop.
    EXPECT_EQ(CCompanyEN().PostProcessField(records, 0, 1).verdict, FieldVerdict::kDrop);
}

// None of these lines may make the clean-up grow the text by more than six UTF-8 bytes, and each
// must still give a verdict.
TEST(BadLines, ShortAndOddCompanyLinesAreHarmless) {
    for (const char *text : {"", "司", "公司", ",", "《《《《", "OOOOOOOOOO", "a1b2c3d4e5"}) {
        FieldVerdict verdict = FieldVerdict::kKeep;
        const std::string out = Cleaned(MakeLine(text), &verdict);
        EXPECT_LE(out.size(), std::string(text).size() + 6) << text;
        // The limit is in UTF-8 bytes, so only "", "," and "司" (three bytes) are checked here;
        // "公司" is two characters but six bytes, so it is not.
        if (std::string(text).size() <= 3) {
            EXPECT_EQ(verdict, FieldVerdict::kDrop) << text;  // below three characters
        }
    }
    std::vector<FieldRecord> none;
    // An empty record vector gives kDrop.
    EXPECT_EQ(CCompany().PostProcessField(none, 0, 0).verdict, FieldVerdict::kDrop);
    std::vector<FieldRecord> records{Candidate(kFieldCompany, MakeLine("东峰有限公司"))};
    // Index 1 lies past the single record, and the result is kDrop as well.
    EXPECT_EQ(CCompany().PostProcessField(records, 0, 1).verdict, FieldVerdict::kDrop);
}

}  // namespace

// EndsAsCompanyName accepts a line only when its last word is a company form. A form written into
// the name ("MingkangGroup") still counts, a form at the start ("Ltd. Sales Office") does not, and
// empty or punctuation-only text is rejected.
TEST(CompanyNames, EndOfAnEnglishLine) {
    struct Case {
        const char *text;
        bool legalForm;
    } cases[] = {
        {"CLEARWATER PARTNERS INC.", true}, {"Apex Partners Pte. Ltd.", true},
        {"Vertex Foods LLP", true},         {"Ironbridge Energy plc", true},
        {"Bluestone Engineering Corp.", true}, {"Wanxun Co., Ltd.", true},
        {"Sunrise Systems Limited", true},  {"Siemens GmbH", true},
        {"MingkangGroup", true},            {"Wanxun Law Firm", true},
        {"Senior Partner", false},          {"Product Manager", false},
        {"Ltd. Sales Office", false},       {"", false},
        {"...", false},
    };
    for (const Case &c : cases) EXPECT_EQ(EndsAsCompanyName(KxFromUtf8(c.text)), c.legalForm) << c.text;
}
