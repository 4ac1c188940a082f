/*
 * Supplies the keyword lists for the company, English company, department-or-company and English
 * department analysers, and repairs a recognised company line afterwards. Each BuildKeywords
 * empties the list and appends rows from one or two constant tables, passing the analyser's
 * language mode to AppendKeywords. In mode 1, CCompany::PostProcessField runs a fixed chain of
 * repairs on the single record's secondary line: label cut, logo and mark removal, character
 * repair, table corrections and a trailing punctuation trim. The English analysers share one
 * single-record check with case normalisation. CompanyCorrections builds its table once and hands
 * every caller the same vector.
 */
#include "fields/analysers/CompanyFields.h"

#include <algorithm>

#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"

namespace {

using namespace KeywordPlace;

// Company endings and organisation words. The negative start adjustments
// reach back over the characters in front of a one-character suffix, so
// that "司" alone needs six characters before it.
// clang-format off
const KeywordRow kCompanyRows[] = {
    // text           mode grp norm start end place     score edges
    {"公司",           1,  0,  1,  0,  0,  kEnd,            10, ""},
    {"艮公*",          1,  0,  1,  0,  0,  kEnd,            10, ""},
    {"司",             1,  0,  1, -6,  0,  kEnd,            10, ""},
    {"院",             1,  1,  1,  0,  0,  kEnd,             4, ""},
    {"检察院",         1,  1,  1,  0,  0,  kEnd,            10, ""},
    {"规划院",         1,  1,  1,  0,  0,  kEnd,            10, ""},
    {"研*院",          1,  1,  1,  0,  0,  kEnd,            10, ""},
    {"总院",           1,  1,  1,  0,  0,  kEnd,            10, ""},
    {"设计院",         1,  1,  1,  0,  0,  kEnd,            10, ""},
    {"学院",           1,  1,  1,  0,  0,  kEnd,             6, ""},
    {"医院",           1,  1,  1, -2,  0,  kEnd,            10, ""},
    {"局",             1,  2,  1,  0,  0,  kEnd,             6, ""},
    {"总局",           1,  2,  1,  0,  0,  kInside,          2, ""},
    {"团",             1,  3,  1, -4,  0,  kEnd,             6, ""},
    {"集团",           1,  3,  1,  0,  0,  kEnd,            10, ""},
    {"校",             1,  4,  1, -4,  0,  kEnd,             6, ""},
    {"学校",           1,  4,  1, -2,  0,  kEnd,            10, ""},
    {"社",             1,  5,  1, -3,  0,  kEnd,             6, ""},
    {"出版社",         1,  5,  1,  0,  0,  kEnd,            10, ""},
    {"杂志社",         1,  5,  1,  0,  0,  kEnd,            10, ""},
    {"报",             1,  6,  1, -3,  0,  kEnd,            10, ""},
    {"报*",            1,  6,  1, -3,  0,  kEnd,            10, ""},
    {"厂",             1,  7,  1,  0,  0,  kEnd,             6, ""},
    {"网",             1,  8,  1,  0,  0,  kEnd,            10, ""},
    {"所",             1,  9,  1,  0,  0,  kEnd,            10, ""},
    {"馆",             1, 10,  1,  0,  0,  kEnd,            10, ""},
    {"会",             1, 11,  1, -4,  0,  kEnd,            10, ""},
    {"协会",           1, 11,  1,  0,  0,  kInsideOrEnd,     4, ""},
    {"商城",           1, 12,  1, -4,  0,  kEnd,             6, ""},
    {"站",             1, 13,  1, -5,  0,  kEnd,             6, ""},
    {"维修站",         1, 13,  1,  0,  0,  kInsideOrEnd,    10, ""},
    {"办事处",         1, 14,  1,  0,  0,  kEnd,            10, ""},
    {"有限",           1, 15,  1,  0,  0,  kInside,          8, ""},
    {"股份",           1, 16,  1,  0,  0,  kInside,          8, ""},
    {"技术",           1, 17,  1,  0,  0,  kInside,          3, ""},
    {"科技",           1, 18,  1,  0,  0,  kInside,          3, ""},
    {"科技",           1, 18,  1,  0,  0,  kEnd,             6, ""},
    {"科才支",         1, 18,  1,  0,  0,  kEnd,             6, ""},
    {"发展",           1, 19,  1,  0,  0,  kInside,          3, ""},
    {"信息",           1, 20,  1,  0,  0,  kStartOrInside,   2, ""},
    {"研究",           1, 21,  1,  0,  0,  kInside,          2, ""},
    {"数码",           1, 22,  1, -2,  0,  kEnd,            10, ""},
    {"视频",           1, 23,  1, -2,  0,  kEnd,            10, ""},
    {"股份",           1, 24,  1, -2,  0,  kEnd,            10, ""},
    {"软件",           1, 25,  1, -2,  0,  kEnd,            10, ""},
    {"电视台",         1, 26,  1, -2,  0,  kEnd,            10, ""},
    {"国家",           1, 27,  1,  0,  0,  kStart,           4, ""},
    {"证券",           1, 28,  1,  0,  0,  kEnd,            10, ""},
    {"酒店",           1, 29,  1,  0,  0,  kEnd,             3, ""},
    {"专卖店",         1, 30,  1,  0,  0,  kInsideOrEnd,    10, ""},
    {"办公厅",         1, 31,  1,  0,  0,  kEnd,            10, ""},
    {"机构",           1, 32,  1, -3,  0,  kEnd,            10, ""},
    {"大学",           1, 33,  1, -2,  0,  kEnd,             6, ""},
    {"大学",           1, 33,  1, -2,  0,  kInside,          3, ""},
    {"政府",           1, 34,  1, -2,  0,  kEnd,            10, ""},
    {"科学",           1, 35,  1,  0,  0,  kInside,          2, ""},
    {"开发区",         1, 36,  1,  0,  0,  kEnd,             3, ""},
    {"资讯",           1, 37,  1,  0,  0,  kEnd,            10, ""},
    {"系统",           1, 38,  1,  0,  0,  kInside,          3, ""},
    {"工程",           1, 39,  1,  0,  0,  kInsideOrEnd,     3, ""},
    {"工程",           1, 39,  1,  0,  0,  kEnd,             6, ""},
    {"电子",           1, 40,  1, -2,  0,  kEnd,             6, ""},
    {"科技",           1, 41,  1, -2,  0,  kEnd,             6, ""},
    {"电台",           1, 42,  1, -2,  0,  kEnd,            10, ""},
    {"频道",           1, 43,  1, -2,  0,  kEnd,            10, ""},
    {"中华人民",       1, 44,  1,  0,  5,  kStart,          10, ""},
    {"单位",           1, 45,  1, -5,  0,  kEnd,            10, ""},
    {"技术",           1, 46,  1,  0,  0,  kInsideOrEnd,     2, ""},
    {"创业园",         1, 47,  1, -4,  0,  kEnd,             6, ""},
    {"教育",           1, 48,  1, -2,  0,  kEnd,             6, ""},
    {"在线",           1, 49,  1, -2,  0,  kEnd,             6, ""},
    {"《",             1, 50,  1,  0,  0,  kStart,           5, ""},
    {"》",             1, 51,  1,  0,  0,  kEnd,             5, ""},
    {"》",             1, 51,  1,  0,  0,  kInside,          2, ""},
    {"单位",           1, 52,  1,  0,  0,  kEnd,            10, ""},
    {"银行",           1, 53,  1,  0,  0,  kEnd,            10, ""},
    {"交通**行",       1, 53,  1,  0,  0,  kEnd,            10, ""},
};

// Rows for the English company analyser, which is built with mode 3. Rows that share a group
// number, such as the three spellings in group 3, differ only in text, placement and score.
const KeywordRow kCompanyEnglishRows[] = {
    // text           mode grp norm start end place   score edges
    {"Ltd",            3,  0,  1,  0,  0,  kAnywhere,     10, ""},
    {"Co.",            3,  1,  1,  0,  0,  kAnywhere,      9, ""},
    {"GmbH",           3,  2,  1,  0,  0,  kEnd,          10, ""},
    {"Inc.",           3,  3,  1,  0,  0,  kEnd,          10, ""},
    {"lnc.",           3,  3,  1,  0,  0,  kEnd,          10, ""},
    {"Inc",            3,  3,  1,  0,  0,  kInsideOrEnd,   4, ""},
    {"Company",        3,  4,  1,  0,  0,  kInsideOrEnd,  10, ""},
    {"technology",     3,  5,  1,  0,  0,  kInside,        3, ""},
    {"limited",        3,  6,  1,  0,  0,  kEnd,          10, ""},
    {"Institute",      3,  7,  1,  0,  0,  kInsideOrEnd,   8, ""},
    {"Bank",           3,  8,  1,  0,  0,  kEnd,          10, ""},
    {"brary",          3,  9,  1,  0,  0,  kEnd,          10, ""},
    // Legal forms of English-speaking countries (case kept where a short
    // form could end an ordinary word).
    {"LLC",            3, 10,  0,  0,  0,  kEnd,          10, ""},
    {"LLP",            3, 11,  0,  0,  0,  kEnd,          10, ""},
    {"Corp.",          3, 12,  1,  0,  0,  kEnd,          10, ""},
    {"Corporation",    3, 12,  1,  0,  0,  kInsideOrEnd,  10, ""},
    {"plc",            3, 13,  1,  0,  0,  kEnd,          10, ""},
    {"Pte",            3, 14,  1,  0,  0,  kInside,       10, ""},
    {"Pty",            3, 14,  1,  0,  0,  kInside,       10, ""},
    {"Holdings",       3, 15,  1,  0,  0,  kEnd,          10, ""},
    {"University",     3, 16,  1,  0,  0,  kInsideOrEnd,  10, ""},
    {"College",        3, 16,  1,  0,  0,  kInsideOrEnd,   8, ""},
    {"Hospital",       3, 16,  1,  0,  0,  kInsideOrEnd,   8, ""},
};

// Added in every mode but the two Chinese ones (see BuildKeywords).
const KeywordRow kDepartmentEnglishRows[] = {
    // text           mode grp norm start end place    score edges
    {"Department",     0,  0,  1,  0,  0,  kInsideOrEnd,  10, ""},
    {"Depa*ment",      0,  0,  1,  0,  0,  kInsideOrEnd,  10, ""},
    {"Division",       0,  1,  1,  0,  0,  kEnd,          10, ""},
    {"dlvlslon",       0,  1,  1,  0,  0,  kEnd,          10, ""},
    {"Group",          0,  2,  1,  0,  0,  kEnd,          10, ""},
    {"Dept",           0,  3,  1,  0,  1,  kEnd,          10, ""},
    {"Dept",           0,  4,  1,  0,  0,  kEnd,          10, ""},
    {"ministry",       0,  5,  1,  0,  0,  kInside,       10, ""},
    {"Branch",         0,  6,  1,  0,  0,  kEnd,          10, ""},
    {"section",        0,  7,  1,  0,  0,  kEnd,          10, ""},
    {"unit",           0,  8,  1,  0,  0,  kEnd,          10, ""},
    {"Develpment",     0,  9,  1,  0,  0,  kEnd,          10, ""},
    {"Server",         0, 10,  1,  0,  0,  kEnd,           8, ""},
    {"Ser*ver",        0, 10,  1,  0,  0,  kEnd,           8, ""},
};

// Units that may be a department or a company: entries of the first table in
// Chinese mode, the last one in every mode but 2.
const KeywordRow kDepartmentOrCompanyRows[] = {
    // text           mode grp norm start end place score edges
    {"中心",           1,  0,  1,  0,  0,  kEnd,       10, ""},
    {"中心(",          1,  0,  1,  0,  0,  kInside,    10, ""},
    {"分行",           1,  1,  1, -2,  0,  kEnd,       10, ""},
    {"支行",           1,  1,  1, -2,  0,  kEnd,       10, ""},
    {"彳亍",           1,  1,  1, -3,  0,  kEnd,        8, ""},
    {"店",             1,  2,  1,  0,  0,  kEnd,       10, ""},
    {"部",             1,  3,  1,  0,  0,  kEnd,       10, ""},
    {"事业部",         1,  3,  1,  0,  0,  kEnd,       10, ""},
    {"销售*",          1,  3,  1,  0,  0,  kEnd,       10, ""},
    {"部,",            1,  3,  1,  0,  0,  kInside,    10, ""},
    {"**部",           1,  3,  1,  0,  0,  kStart,      6, ""},
    {"部门",           1,  3,  1,  0,  0,  kEnd,       10, ""},
    {"办公室",         1,  4,  1,  0,  0,  kEnd,       10, ""},
    {"组",             1,  5,  1,  0,  0,  kEnd,       10, ""},
    {"版",             1,  6,  1, -3,  0,  kEnd,       10, ""},
    {"服务",           1,  7,  1, -2,  0,  kEnd,        7, ""},
    {"处",             1,  8,  1, -3,  0,  kEnd,       10, ""},
    {"教研室",         1,  9,  1,  0,  0,  kEnd,       10, ""},
    {"工作室",         1, 10,  1,  0,  0,  kEnd,       10, ""},
    {"实验室",         1, 11,  1,  0,  0,  kEnd,       10, ""},
    {"研究室",         1, 12,  1,  0,  0,  kEnd,       10, ""},
    {"应用室",         1, 13,  1,  0,  0,  kEnd,       10, ""},
    {"联盟",           1, 14,  1,  0,  0,  kEnd,       10, ""},
    {"群",             1, 15,  1, -3,  0,  kEnd,       10, ""},
    {"处(",            1, 16,  1,  0,  0,  kInside,     6, ""},
    {"处",             1, 16,  1,  0,  0,  kEnd,        6, ""},
    {"课",             1, 17,  1, -2,  0,  kEnd,        6, ""},
    {"科",             1, 18,  1, -3,  0,  kAnywhere,   6, ""},
    {"产品室",         1, 19,  1,  0,  0,  kEnd,       10, ""},
    {"监察室",         1, 20,  1,  0,  0,  kEnd,       10, ""},
    {"咨询",           1, 21,  1, -4,  0,  kEnd,        6, ""},
    {"技术室",         1, 22,  1,  0,  0,  kEnd,       10, ""},
    {"专柜",           1, 23,  1,  0,  0,  kEnd,       10, ""},
    {"系统",           1, 24,  1,  0,  0,  kEnd,        6, ""},
    {"部)",            1, 25,  1,  0,  0,  kEnd,       10, ""},
    {"部.",            1, 25,  1,  0,  0,  kEnd,       10, ""},
    {"建设",           1, 26,  1,  0,  0,  kInside,     3, ""},
    {"项目",           1, 27,  1,  0,  0,  kEnd,        6, ""},
    {"党校",           1, 28,  1,  0,  0,  kInside,     6, ""},
    {"党委",           1, 29,  1,  0,  0,  kEnd,        6, ""},
    {"东北区",         1, 30,  1,  0,  0,  kEnd,        6, ""},
    {"项目执行",       1, 31,  1,  0,  0,  kEnd,        6, ""},
    {"区",             1, 32,  1, -1,  0,  kEnd,        2, ""},
};
// Appended after the Chinese rows of the table above, so it always comes last in the
// department-or-company list.
const KeywordRow kDepartmentOrCompanyEverywhereRows[] = {
    {"center",         0,  0,  1,  0,  0,  kEnd,  10, ""},
};

// Typical misreadings of company words. Pairs of entries guard words that
// a wildcard entry would otherwise spoil: "公室" and "公厅" are turned into
// "室室" and "厅厅" before "公*" and "*司" complete "公司", and back after.
struct CorrectionRow {
    // Pattern looked for in the line; a '*' in it stands for a character that may have been
    // misread.
    const char *search;
    // Text written over the match; most rows keep the search pattern's length.
    const char *replacement;
    // A KeywordPlace value saying where in the line the search may match.
    int positions;
};
// Row order matters because each row works on the text the earlier rows left behind. For example,
// "技园有" is swapped to "技园无" before "技*有" can rewrite it to "技术有", and "技园无" restores it two rows
// later. "科贸" and "贸贸" shield "科贸有" from "科*有" in the same way.
const CorrectionRow kCompanyCorrectionRows[] = {
    // search          replacement    place
    {"*份",            "股份",         kInside},
    {"有眼",           "有限",         kInside},
    {"*限",            "有限",         kInside},
    {"*据",            "数据",         kInside},
    {"公室",           "室室",         kEnd},
    {"公厅",           "厅厅",         kEnd},
    {"公*",            "公司",         kEnd},
    {"*司",            "公司",         kEnd},
    {"室室",           "公室",         kEnd},
    {"厅厅",           "公厅",         kEnd},
    {"有**公司",       "有限公司",     kEnd},
    {"有*公司",        "有限公司",     kEnd},
    {"*限公司",        "有限公司",     kEnd},
    {"有*公*",         "有限公司",     kEnd},
    {"有限*司",        "有限公司",     kEnd},
    {"技园有",         "技园无",       kInside},
    {"技*有",          "技术有",       kInside},
    {"技园无",         "技园有",       kInside},
    {"技*股份",        "技术股份",     kInside},
    {"*技有",          "科技有",       kInside},
    {"科贸",           "贸贸",         kInside},
    {"科*有",          "科技有",       kInside},
    {"贸贸",           "科贸",         kInside},
    {"*展有",          "发展有",       kInside},
    {"*技发展",        "科技发展",     kInside},
    {"*技股份",        "科技股份",     kInside},
    {"*息技术",        "信息技术",     kInside},
    {"信*技术",        "信息技术",     kInside},
    {"夭",             "天",           kInside},
    {"儿京",           "北京",         kStartOrInside},
    {"匕京",           "北京",         kStart},
    {"较件",           "软件",         kInside},
    {"欤件",           "软件",         kInside},
    {"*任公司",        "责任公司",     kEnd},
    {"清华紫*",        "清华紫光",     kStartOrInside},
    {"集*",            "集团",         kEnd},
    {"电寻",           "电子",         kInside},
    {"发中*",          "发中心",       kEnd},
    {"技术服*",        "技术服务",     kInside},
    {"技*服务",        "技术服务",     kInside},
    {"系*有限",        "系统有限",     kInside},
    {"月股份",         "股份",         kInside},
    {"信*发展",        "信息发展",     kInside},
    {"有限*",          "有限公司",     kEnd},
    {"集圆",           "集团",         kInsideOrEnd},
    {"技木",           "技术",         kInside},
    {"*术",            "技术",         kInside},
    {"技本",           "技术",         kInside},
    {"彳亍",           "行",           kAnywhere},
    {"开友",           "开发",         kInside},
    {"*事处",          "办事处",       kEnd},
    {"友展",           "发展",         kInside},
    {"杰部",           "本部",         kEnd},
    {"顾间公司",       "顾问公司",     kEnd},
};
// clang-format on

// Digits and Latin letters, ASCII or full-width.
bool IsDigitOrLatin(uint16_t c) {
    // IsLetterOrDigit covers the plain range; the three ranges add the full-width digits,
    // upper-case letters and lower-case letters.
    return IsLetterOrDigit(c) || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A);
}

// Capital O and small o, which RepairCharacters turns into '0' only when a digit stands beside
// them.
bool IsZeroLike(uint16_t c) { return c == u'0' || c == u'O' || c == u'o'; }

// Confidence of the first candidate read for character i. DropLeadingLogo treats a value below 85
// as uncertain, and MergeIntoNeighbour compares the two merges by it.
int Confidence(const LineRecognition &line, int i) {
    return CandidateConfidence(CharResultAt(line, i), 0);
}

int Width(const PixelRect &b) { return b.right - b.left; }
int Height(const PixelRect &b) { return b.bottom - b.top; }

// The English clean-up shared by the English company and department lines.
FieldCleanup EnglishPostProcess(int languageMode, RecordSpan records, int first, int last) {
    // Only one record (first == last) inside the span is accepted; a range of several lines or an
    // index outside the span drops the field.
    if (first != last || first < 0 || static_cast<size_t>(first) >= records.size())
        return FieldCleanup::Drop();
    // Other modes keep the text exactly as it was read.
    if (languageMode == kEnglishLanguageMode) NormaliseLatinCase(records[static_cast<size_t>(first)].secondaryLine.recognition);
    return FieldCleanup::Keep();
}

// A label printed in front of the company, set off by the widest gap of the
// line: the gap must follow one of the first four characters and be wider
// than both twice the average gap and the character size.
void CutLabelAtGap(LineRecognition &line) {
    const int n = CharCount(line);
    // A single character has no gap to cut at.
    if (n < 2) return;
    const auto size = AverageCharSize(line);
    const auto gaps = CharGaps(line);
    // The threshold is twice the average gap (gaps.first) or the smaller side of the average
    // character, whichever is larger. Example: gap 4 and size 30×28 give max(8, 28) = 28, so a
    // widest gap (gaps.second) of 35 qualifies.
    const int h = std::max(2 * gaps.first, std::min(size.first, size.second));
    if (gaps.second <= h) return;
    // k is the index of the first character kept, so erasing k characters removes everything
    // before the gap. Only gaps after characters 0 to 3 are checked, and never past the end.
    for (int k = 1; k <= std::min(4, n - 1); ++k) {
        const int gap = CharBox(line, k).left - CharBox(line, k - 1).right;
        // The gap must be the widest one exactly. A gap that opens a parenthesis is not taken as
        // the label's end, so the bracketed part stays.
        if (gap == gaps.second && FirstCode(line, k) != u'(') {
            EraseChars(line, 0, k);
            return;
        }
    }
}

// A logo printed in front of the name and taken into its line: one or two
// boxes set off by a gap several times the spacing of the name, of another
// size than its characters and read without certainty.
void DropLeadingLogo(LineRecognition &line) {
    const int n = CharCount(line);
    // One leading box is tried, then two. At least three characters must remain so that the
    // medians describe the name, which also gives gaps two or more entries.
    for (int lead = 1; lead <= 2 && n - lead >= 3; ++lead) {
        std::vector<int> gaps, widths, heights;
        for (int i = lead; i < n; ++i) {
            const PixelRect b = CharBox(line, i);
            widths.push_back(Width(b));
            heights.push_back(Height(b));
            if (i > lead) gaps.push_back(b.left - CharBox(line, i - 1).right);
        }
        // Takes its vector by value so nth_element reorders a copy; for an even count it returns
        // the upper middle element.
        const auto median = [](std::vector<int> v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        const int gap = median(gaps), width = median(widths), height = median(heights);
        // Space between the last candidate box and the name's first character.
        const int apart = CharBox(line, lead).left - CharBox(line, lead - 1).right;
        // The space must be at least three median gaps (with the gap floored at 1) and a third of
        // the median width. Example: gap 5 and width 30 give max(15, 10) = 15 pixels.
        if (apart < std::max(3 * std::max(gap, 1), width / 3)) continue;
        bool otherSize = false, unsure = true;
        for (int i = 0; i < lead; ++i) {
            const PixelRect b = CharBox(line, i);
            // One candidate box is enough to differ in size: wider than 1.4 median widths, or
            // shorter than 0.75 or taller than 1.25 median heights.
            otherSize = otherSize || 5 * Width(b) > 7 * width || 4 * Height(b) < 3 * height ||
                        4 * Height(b) > 5 * height;
            // Every candidate box must be read with confidence below 85.
            unsure = unsure && Confidence(line, i) < 85;
        }
        // If the one-box test fails, the loop tries two boxes before giving up.
        if (otherSize && unsure) {
            EraseChars(line, 0, lead);
            return;
        }
    }
}

// Reads character i together with its left or its right neighbour; the more
// confident accepted merge replaces the pair. Returns the index of the
// merged character, or -1 when neither merge was accepted.
int MergeIntoNeighbour(LineRecognition &line, int i) {
    // Both merges are tried on copies, so the line is unchanged unless one merge is accepted.
    LineRecognition withLeft = line, withRight = line;
    const bool left = TryMergeChars(withLeft, i - 1, i);
    const bool right = TryMergeChars(withRight, i, i + 1);
    if (!left && !right) return -1;
    const int leftConfidence = left ? Confidence(withLeft, i - 1) : -1;
    const int rightConfidence = right ? Confidence(withRight, i) : -1;
    // Ties go to the left merge; a rejected side scores -1.
    if (leftConfidence >= rightConfidence) {
        line = std::move(withLeft);
        // The merged character takes the left neighbour's place.
        return i - 1;
    }
    line = std::move(withRight);
    return i;
}

void RepairCharacters(LineRecognition &line) {
    // CharCount is read again on each pass because a merge shortens the line.
    for (int i = 0; i < CharCount(line); ++i) {
        const uint16_t c = FirstCode(line, i);
        const uint16_t before = FirstCode(line, i - 1), after = FirstCode(line, i + 1);
        // Example: "1O8" becomes "108"; an O between letters is left alone.
        if (IsZeroLike(c) && (IsDigit(before) || IsDigit(after))) {
            SetFirstCode(line, i, u'0');
            continue;
        }
        // Only characters after the opening mark are searched; without a closing mark it becomes
        // '('.
        if (c == u'《') {
            bool closed = false;
            for (int k = i + 1; k < CharCount(line) && !closed; ++k) closed = FirstCode(line, k) == u'》';
            if (!closed) SetFirstCode(line, i, u'(');
            continue;
        }
        // A lone Latin letter or digit inside a Chinese name is usually one
        // half of an ideograph cut in two.
        if (IsDigitOrLatin(c) && i > 0 && i + 1 < CharCount(line) && !IsDigitOrLatin(before) &&
            !IsDigitOrLatin(after)) {
            const int merged = MergeIntoNeighbour(line, i);
            // The loop's ++i then moves past the merged character; when both merges are rejected
            // the character stays as read.
            if (merged >= 0) i = merged;  // go on after the merged character
        }
    }
}

// A bullet or logo mark in front of the name: small beside the line's
// characters. It goes with whatever stands before it.
void DropLeadingMark(LineRecognition &line) {
    const int n = CharCount(line);
    // A single character is never taken for a mark.
    if (n < 2) return;
    const auto size = AverageCharSize(line);
    const int w = size.first, h = size.second;
    // Only the first two positions are checked, and never the line's last character.
    for (int i = 0; i < std::min(2, n - 1); ++i) {
        const PixelRect b = CharBox(line, i);
        const uint16_t c = FirstCode(line, i);
        // Narrower than 0.6 average widths with a code above 0xFF; an opening 《 is exempt even
        // when narrow.
        const bool narrowIdeograph = 5 * Width(b) < 3 * w && c > 0xFF && c != u'《';
        // Lower than 0.6 average heights and less than twice as wide as high.
        const bool lowMark = 5 * Height(b) < 3 * h && Width(b) < 2 * Height(b);
        if (narrowIdeograph || lowMark) {
            // Erasing i + 1 characters removes the mark and anything before it; a mark at index 1
            // takes indices 0 and 1 with it.
            EraseChars(line, 0, i + 1);
            return;
        }
    }
}

}  // namespace

const std::vector<CorrectionEntry> &CompanyCorrections() {
    // A function-local static is built once, on the first call, and initialised thread-safely
    // under C++11 rules.
    static const std::vector<CorrectionEntry> table = [] {
        std::vector<CorrectionEntry> t;
        for (const CorrectionRow &row : kCompanyCorrectionRows)
            t.push_back(MakeCorrection(row.search, row.replacement, "", row.positions, true));
        return t;
    }();
    return table;
}

void CCompany::BuildKeywords(std::vector<FieldKeyword> &list) {
    // Cleared first, so calling it again rebuilds the list rather than extending it.
    list.clear();
    AppendKeywords(list, kCompanyRows, languageMode);
}

FieldCleanup CCompany::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last || first < 0 || static_cast<size_t>(first) >= records.size())
        return FieldCleanup::Drop();
    FieldRecord &record = records[static_cast<size_t>(first)];
    LineRecognition &line = record.secondaryLine.recognition;
    // The minimum length comes from the settings of the secondary line itself; a shorter line
    // drops the field.
    if (CharCount(line) < record.secondaryLine.recognition.settings->minChars)
        return FieldCleanup::Drop();
    if (languageMode == kEnglishLanguageMode) {
        // English company text only gets its case normalised; none of the Chinese repairs run.
        NormaliseLatinCase(line);
        return FieldCleanup::Keep();
    }
    // Modes other than 1 and the English mode keep the text as read.
    if (languageMode != 1) return FieldCleanup::Keep();
    // The label cut runs first so the widest gap is measured on the line as read. The corrections
    // run last, so they see the characters after merges and zero repairs.
    CutLabelAtGap(line);
    DropLeadingLogo(line);
    RepairCharacters(line);
    DropLeadingMark(line);
    CorrectByTable(CompanyCorrections(), line);
    const int n = CharCount(line);
    const uint16_t tail = FirstCode(line, n - 1);
    // A trailing comma, slash or full stop goes when at least two characters remain; for example
    // "公司," becomes "公司".
    if (n >= 2 && (tail == u',' || tail == u'/' || tail == u'.')) EraseChars(line, n - 1, 1);
    return FieldCleanup::Keep();
}

void CCompanyEN::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    // The list holds only the English company rows, passed with this analyser's mode.
    AppendKeywords(list, kCompanyEnglishRows, languageMode);
}

FieldCleanup CCompanyEN::PostProcessField(RecordSpan records, int first, int last) {
    return EnglishPostProcess(languageMode, records, first, last);
}

void CDepartmentOrCompany::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kDepartmentOrCompanyRows, languageMode);
    // Mode 2 gets the Chinese rows alone.
    if (languageMode != 2) AppendKeywords(list, kDepartmentOrCompanyEverywhereRows, languageMode);
}

void CDepartmentEN::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    // The two Chinese modes get an empty list, so the English department rows are never used
    // there.
    if (languageMode != 1 && languageMode != 2)
        AppendKeywords(list, kDepartmentEnglishRows, languageMode);
}

FieldCleanup CDepartmentEN::PostProcessField(RecordSpan records, int first, int last) {
    // Same single-record check and case normalisation as English company lines.
    return EnglishPostProcess(languageMode, records, first, last);
}

bool EndsAsCompanyName(const KXString &text) {
    // Reading backwards, up to 12 letters are gathered and upper-cased. Dots, commas and spaces
    // are skipped, and any other character stops the scan.
    std::string letters;  // upper-case letters only, from the end
    for (auto it = text.rbegin(); it != text.rend() && letters.size() < 12; ++it) {
        const KXChar c = *it;
        if (c >= u'a' && c <= u'z') letters.push_back(static_cast<char>(c - u'a' + 'A'));
        else if (c >= u'A' && c <= u'Z') letters.push_back(static_cast<char>(c));
        else if (c != u'.' && c != u',' && c != u' ') break;
    }
    // Example: "Acme Co., Ltd." yields "DTLOCEMCA" backwards, which reverses to "ACMECOLTD". Since
    // spaces are dropped, the words run together.
    std::reverse(letters.begin(), letters.end());
    // Each form is compared against the end of the joined letters; "ACMECOLTD" ends with "LTD", so
    // the result is true.
    for (const char *form : {"INC", "LTD", "LIMITED", "LLC", "LLP", "PLC", "CORP", "CORPORATION", "GMBH",
                             "GROUP", "FIRM"})
        if (letters.size() >= std::char_traits<char>::length(form) &&
            letters.compare(letters.size() - std::char_traits<char>::length(form), std::string::npos, form) == 0)
            return true;
    // Also reached when the text holds no letters, or when a form is longer than the letters
    // gathered.
    return false;
}
