// Keyword patterns, line scoring, line cutting and label stripping of the
// field framework, on lines built from chosen characters.
#include <gtest/gtest.h>

#include "fields/analysers/FieldBase.h"
#include "fields/assignment/LineAssignment.h"
#include "fields/base/CharRoutines.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"
#include "platform/TextConvert.h"
#include "recog/RecognizerFacade.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::MakeLineWithCandidates;
using fieldtest::Text;

// Builds one keyword and runs it through the same NormaliseKeywords pass the tables use. With
// normalise 1, escapes such as "\D" become pattern classes. Positions default to 7, which these
// tests use for keywords that may stand anywhere on the line.
FieldKeyword Keyword(const char *text, int positions = 7, int score = 5, int group = 0,
                     int normalise = 1, int startAdjust = 0, int endAdjust = 0,
                     const char *rules = "") {
    std::vector<FieldKeyword> list{
        MakeKeyword({text, 0, group, normalise, startAdjust, endAdjust, positions, score, rules})};
    NormaliseKeywords(list);
    return list[0];
}

// Start and end are compared only for cases whose pattern is expected to be found.
struct PatternCase {
    const char *what;
    const char *line;
    const char *pattern;  // normalised as a keyword with normalise 1
    bool found;
    int start, end;
};

TEST(Patterns, FindPatternTable) {
    // Positions are character indexes with the end inclusive: eleven digits starting at index 4
    // end at 14, and "13" in "x13" spans 1 to 2. With "\E" only the first occurrence is tried, so
    // "13 x 13" fails even though its last "13" ends the line.
    const PatternCase cases[] = {
        {"eleven digits from 13", "Tel 13812345678", "13\\D\\D\\D\\D\\D\\D\\D\\D\\D", true, 4, 14},
        {"digit class needs digits", "Tel 138123x5678", "13\\D\\D\\D\\D\\D\\D\\D\\D\\D", false, 0, 0},
        {"line end: first occurrence ends the line", "x13", "13\\E", true, 1, 2},
        {"line end: first occurrence decides", "13 x 13", "13\\E", false, 0, 0},
        {"wildcard", "传真: 1", "传*:", true, 0, 2},
        {"ideograph class", "ab公司", "\\S司", true, 2, 3},
        {"case folded", "FAX: 1", "fax", true, 0, 2},
        {"upper class never matches folded text", "ABC", "\\C", false, 0, 0},
        {"restart after a partial match", "aab", "ab", true, 1, 2},
    };
    for (const PatternCase &c : cases) {
        const FieldKeyword k = Keyword(c.pattern);
        // Each character of the line becomes one position with a single candidate code.
        const CharCodes chars = CharCodes::FromText(Utf8ToUtf16(c.line));
        int start = 0, end = 0;
        const bool found = FindPattern(0, chars, true, k.text, start, end, true);
        EXPECT_EQ(found, c.found) << c.what;
        // When found disagrees, the check above already reports it, and comparing stale start and
        // end values would only add noise.
        if (found && c.found) {
            EXPECT_EQ(start, c.start) << c.what;
            EXPECT_EQ(end, c.end) << c.what;
        }
    }
}

// The middle character has 'O' as first candidate and '0' as second. The three-character pattern
// "101" matches only when the last argument allows second candidates. The one-character "0" does
// not match even then, unless a count of 3 is passed as the first argument.
TEST(Patterns, SecondCandidateOnlyForLongerPatterns) {
    // "0" read first as 'O' with '0' second.
    const CharCodes chars = CharCodes::FromCandidates({KX_TEXT("1"), KX_TEXT("O0"), KX_TEXT("1")});
    const FieldKeyword longer = Keyword("101", 7, 5, 0, 0);
    const FieldKeyword single = Keyword("0", 7, 5, 0, 0);
    int s = 0, e = 0;
    EXPECT_TRUE(FindPattern(0, chars, false, longer.text, s, e, true));
    EXPECT_FALSE(FindPattern(0, chars, false, longer.text, s, e, false));
    EXPECT_FALSE(FindPattern(0, chars, false, single.text, s, e, true));
    EXPECT_TRUE(FindPattern(3, chars, false, single.text, s, e, true));  // explicit count
    // FindLastPattern reports the last of the three "ab" occurrences, which starts at index 6.
    EXPECT_TRUE(FindLastPattern(CharCodes::FromText(KX_TEXT("ab ab ab")), false, Keyword("ab", 7, 5, 0, 0).text, s, e));
    EXPECT_EQ(s, 6);
    EXPECT_TRUE(ContainsText(KX_TEXT("公司"), KX_TEXT("东峰公司")));
    // The same text stops being reported once the third argument is 3.
    EXPECT_FALSE(ContainsText(KX_TEXT("公司"), KX_TEXT("东峰公司"), 3));
}

// Without normalising, the backslash and the letter stay two literal characters: the keyword then
// matches the text "\D" itself, not a digit.
TEST(Patterns, KeywordWithoutNormalisingKeepsBackslashLiteral) {
    const FieldKeyword raw = Keyword("\\D", 7, 5, 0, /*normalise=*/0);
    EXPECT_EQ(raw.text[0], KX_TEXT('\\'));
    EXPECT_EQ(raw.text[1], KX_TEXT('D'));
    int s = 0, e = 0;
    // A return of -1 means no match.
    EXPECT_EQ(MatchKeyword(raw, CharCodes::FromText(KX_TEXT("a5b")), s, e), -1);
    EXPECT_EQ(MatchKeyword(raw, CharCodes::FromText(KX_TEXT("a\\Db")), s, e), 2);
}

// After each call, s and e hold the start and end of the keyword's match.
TEST(Patterns, MatchKeywordPositions) {
    int s = 0, e = 0;
    // Positions 1 (line start only): an occurrence inside is passed over and
    // the search goes on after it.
    const FieldKeyword atStart = Keyword("tel", FieldKeyword::kAtStart);
    // A start-only keyword is passed over when it occurs inside the line; the search goes on, and
    // with no later occurrence at the start the result is -1.
    EXPECT_EQ(MatchKeyword(atStart, CharCodes::FromText(KX_TEXT("my tel")), s, e), -1);
    EXPECT_EQ(MatchKeyword(atStart, CharCodes::FromText(KX_TEXT("tel tel")), s, e), 1);
    const FieldKeyword atEnd = Keyword("公司", FieldKeyword::kAtEnd, 10, 0, 1, -2, 0);
    // The keyword is found at index 4, and the start adjustment of -2 reports its start two
    // characters earlier, at 2.
    EXPECT_EQ(MatchKeyword(atEnd, CharCodes::FromText(KX_TEXT("东峰有限公司")), s, e), 4);
    EXPECT_EQ(s, 2);  // the start adjustment reaches back over two characters
    EXPECT_EQ(MatchKeyword(atEnd, CharCodes::FromText(KX_TEXT("公司地址")), s, e), -1);
    const FieldKeyword inside = Keyword("@", FieldKeyword::kInside);
    // An inside-only keyword matches in "a@b" but not when "@" opens the line.
    EXPECT_EQ(MatchKeyword(inside, CharCodes::FromText(KX_TEXT("a@b")), s, e), 2);
    EXPECT_EQ(MatchKeyword(inside, CharCodes::FromText(KX_TEXT("@ab")), s, e), -1);
    // A negative end adjustment cannot make the search stand still.
    const FieldKeyword backwards = Keyword("x", FieldKeyword::kAtStart, 5, 0, 1, 0, -3);
    // The search must still advance past each "x" and end with -1, so the test finishing at all is
    // the proof that it does not loop.
    EXPECT_EQ(MatchKeyword(backwards, CharCodes::FromText(KX_TEXT("axxxxxx")), s, e), -1);
}

// Starts from the template records so every field keeps its template settings, clears every
// keyword list, and then installs only the keywords given. Each field index in the list must be a
// valid record index.
std::vector<FieldRecord> Records(const std::vector<std::pair<int, std::vector<FieldKeyword>>> &keywords) {
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
    for (FieldRecord &r : records) r.keywords.clear();
    for (const auto &k : keywords) records[static_cast<size_t>(k.first)].keywords = k.second;
    return records;
}

TEST(Scoring, DecisiveKeywordAndGroups) {
    // Keywords in the same non-zero group count once, at their best score; a different group adds
    // its own score.
    std::vector<FieldRecord> records = Records({
        {kFieldFax, {Keyword("传真**", FieldKeyword::kAtStart, 10), Keyword("传真", 7, 3)}},
        // Same group: count once at their best; another group restarts.
        {kFieldTitle, {Keyword("经理", 7, 3, 1), Keyword("总经理", 7, 5, 1), Keyword("总", 7, 2, 2)}},
    });
    // The fax record's primary line gets a minimum of two characters.
    fieldtest::SetMinChars(records[kFieldFax].primaryLine, 2);
    std::vector<int> scores;
    // "传真:0510" is long enough for the start-only decisive keyword "传真**", so the fax score
    // becomes 100.
    EXPECT_TRUE(ScoreLine(MakeLine("传真:0510"), records, scores));
    EXPECT_EQ(scores[kFieldFax], 100);
    EXPECT_TRUE(ScoreLine(MakeLine("传真"), records, scores));
    // Here "传真" alone cannot fill the two wildcard characters, so only the plain keyword scores 3.
    EXPECT_EQ(scores[kFieldFax], 3);  // too short for the decisive keyword
    EXPECT_TRUE(ScoreLine(MakeLine("总经理"), records, scores));
    // "经理" (3) and "总经理" (5) share group 1 and give 5, and "总" in group 2 adds 2, making 7.
    EXPECT_EQ(scores[kFieldTitle], 5 + 2);
    // A line without any keyword returns false and every score is 0, so scores left from earlier
    // calls do not survive.
    EXPECT_FALSE(ScoreLine(MakeLine("王玉悦"), records, scores));
    for (int s : scores) EXPECT_EQ(s, 0);
}

TEST(Scoring, PickBestTwoTies) {
    int best = -1, second = -1;
    // With equal scores at indexes 0 and 1, best is 1 and second is 0.
    PickBestTwo({4, 4, 0}, best, second);  // a tie at the start favours index 1
    EXPECT_EQ(best, 1);
    EXPECT_EQ(second, 0);
    // The two 5s at indexes 2 and 3 keep the earlier one as best.
    PickBestTwo({0, 1, 5, 5, 3}, best, second);  // a tie never displaces the best
    EXPECT_EQ(best, 2);
    EXPECT_EQ(second, 3);
    best = second = -7;
    // With one score there is no second, and the outputs are left untouched: best stays -7, so
    // callers must preset them.
    PickBestTwo({3}, best, second);
    EXPECT_EQ(best, -7);
}

// "部" (6) and "经理" (5) both match "销售部经理"; despite the company keyword scoring higher, the line is
// assigned to the title.
TEST(Assignment, CompanyAndTitleTogetherBecomeTitle) {
    std::vector<FieldRecord> records = Records({
        {kFieldCompany, {Keyword("部", 7, 6)}},
        {kFieldTitle, {Keyword("经理", 7, 5)}},
    });
    std::vector<LineResult> lines{MakeLine("销售部经理")};
    AssignmentSettings settings;
    settings.fieldRecords = &records;
    std::vector<FieldRecord> candidates;
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers);
    // The return value counts the candidate records added, and the vector starts empty, so it must
    // equal the vector's size.
    const int added = AssignFieldsToLines(reader, lines, settings, candidates);
    EXPECT_EQ(added, static_cast<int>(candidates.size()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].assignedField, kFieldTitle);
}

// A title or company word inside an e-mail or a bare host ("partners",
// ".co.uk") does not make the line a title or a company.
TEST(Assignment, LocatorsAreNoTitlesOrCompanies) {
    // All records come from the template, so the e-mail, title and company keywords all compete
    // for each line.
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords(0, 3);
    const struct {
        const char *text;
        int expected;
    } cases[] = {
        {"E.davidc@summitpartners.co.uk", kFieldEmail},
        {"partner@keystone.com", kFieldEmail},
        {"Partner", kFieldTitleEN},
    };
    for (const auto &c : cases) {
        std::vector<LineResult> lines{MakeLine(c.text)};
        AssignmentSettings settings;
        settings.fieldRecords = &records;
        settings.templateId = 3;
        std::vector<FieldRecord> candidates;
        CRecognizerFacade recognizers;
        fieldtest::TestLineReader reader(recognizers);
        (void)AssignFieldsToLines(reader, lines, settings, candidates);
        ASSERT_FALSE(lines.empty()) << c.text;
        EXPECT_EQ(lines[0].assignedField, c.expected) << c.text;
    }
}

// A messenger id under a telephone line is no telephone number however
// much it looks like one.
TEST(Assignment, MessengerIdsBelongToNoField) {
    // A telephone line with two messenger-id lines below it. The QQ number is digits only and long
    // enough to pass for a telephone number.
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords(0, 1);
    std::vector<LineResult> lines{MakeLine("电话：0769-35765846", 100, 100), MakeLine("QQ：5697096252", 100, 140),
                                  MakeLine("微信：liying_933", 100, 180)};
    AssignmentSettings settings;
    settings.fieldRecords = &records;
    std::vector<FieldRecord> candidates;
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers);
    (void)AssignFieldsToLines(reader, lines, settings, candidates);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].assignedField, kFieldPhone);
    EXPECT_EQ(lines[1].assignedField, kFieldNone);
    EXPECT_EQ(lines[2].assignedField, kFieldNone);
}

// Telephone label and number, fax label and number on one line: the line is
// cut at the fax label, the left part telephone and the right part fax.
TEST(Assignment, TelephoneAndFaxOnOneLineAreSplitAtTheFaxLabel) {
    // "tel:" may only open the line, while "fax:" may stand inside it; both carry the same rule
    // string, whose first entry places the cut before the label.
    std::vector<FieldRecord> records = Records({
        {kFieldPhone, {Keyword("tel:", FieldKeyword::kAtStart, 10, 0, 1, 0, 0, "0:-5, 1:2")}},
        {kFieldFax, {Keyword("fax:", FieldKeyword::kInside, 10, 0, 1, 0, 0, "0:-5, 1:2")}},
    });
    std::vector<LineResult> lines{MakeLine("Tel:0510-38920916 Fax:0510-38920902")};
    AssignmentSettings settings;
    settings.fieldRecords = &records;
    std::vector<FieldRecord> candidates;
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers);
    const int added = AssignFieldsToLines(reader, lines, settings, candidates);
    EXPECT_EQ(added, static_cast<int>(candidates.size()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0].recognition), "Tel:0510-38920916");
    EXPECT_EQ(lines[0].assignedField, kFieldPhone);
    EXPECT_EQ(Text(lines[1].recognition), "Fax:0510-38920902");
    EXPECT_EQ(lines[1].assignedField, kFieldFax);
    // The two parts touch: the right part's rectangle starts exactly where the left one ends.
    EXPECT_EQ(lines[1].rect.left, lines[0].rect.right);
    // The cut lies 5 pixels before the label (the rule's offset); boxes follow
    // the new left edge.
    EXPECT_EQ(CharBox(lines[1].recognition, 0).left, 5);
}

TEST(Assignment, SplitLineAtMovesCharactersAndShiftsBoxes) {
    // Four boxes 20 wide with gaps of 4 sit at 0, 24, 48 and 72 inside a line whose left edge is
    // 100.
    std::vector<LineResult> lines{MakeLine("abcd", 100, 50, 20, 4)};  // boxes at 0,24,48,72
    // A cut at 0, or one past the last box, leaves one side empty and does not cut the line.
    EXPECT_EQ(SplitLineAt(lines, 0, 0), LineCut::kNotCut);
    EXPECT_EQ(SplitLineAt(lines, 0, 1000), LineCut::kNotCut);
    EXPECT_EQ(SplitLineAt(lines, 0, 48), LineCut::kTwoParts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0].recognition), "ab");
    EXPECT_EQ(Text(lines[1].recognition), "cd");
    // The cut at 48 falls before "c", so the left rectangle ends at 100 + 48 = 148. The right
    // part's boxes are rebased on that edge, so "d" moves from 72 to 24.
    EXPECT_EQ(lines[0].rect.right, 148);
    EXPECT_EQ(lines[1].rect.left, 148);
    EXPECT_EQ(CharBox(lines[1].recognition, 1).left, 24);
    // Nothing left of x: the line becomes its right part.
    std::vector<LineResult> one{MakeLine("abcd", 100, 50, 20, 4)};
    EXPECT_EQ(SplitLineAt(one, 0, 2), LineCut::kTwoParts);  // the first box starts at 0 < 2
    std::vector<LineResult> shifted{MakeLine("  abcd", 100, 50, 20, 4)};
    // Only spaces lie left of x = 10, so the line is replaced by its right part instead of being
    // split in two.
    EXPECT_EQ(SplitLineAt(shifted, 0, 10), LineCut::kRightPart);
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_EQ(Text(shifted[0].recognition), "abcd");
}

TEST(Assignment, ResolveTwoFieldsNeedsRoomForBoth) {
    // Six boxes 10 wide with no gaps: char i ends at 10 × (i + 1), so char 2 ends at 30.
    const LineRecognition rec = MakeLine("abcdef", 0, 0, 10, 0).recognition;  // rights 10..60
    // Builds a two-slot edge list whose second slot marks the text end; the first slot is set only
    // for a non-negative value.
    auto slots = [](int value) {
        std::vector<EdgeSlot> s(2);
        s[1].kind = EdgeSlot::kTextEnd;
        if (value >= 0) {
            s[0].isSet = 1;
            s[0].value = value;
        }
        return s;
    };
    // The two fields need 4 + 3 = 7 characters, but the line has 6, so no cut is made.
    EXPECT_EQ(ResolveTwoFields(rec, 4, 3, slots(40), slots(-1)), TwoFieldCut::kNone);  // 7 > 6 characters
    // 30 reaches the right of char 2 (30), so the cut goes at the best field's start.
    EXPECT_EQ(ResolveTwoFields(rec, 2, 2, slots(30), slots(-1)), TwoFieldCut::kAtBestStart);   // 30 >= right of char 2
    // 20 falls short of 30, so no cut is made.
    EXPECT_EQ(ResolveTwoFields(rec, 2, 2, slots(20), slots(-1)), TwoFieldCut::kNone);
    EXPECT_EQ(ResolveTwoFields(rec, 2, 2, slots(-1), slots(40)), TwoFieldCut::kAtSecondStart);
    // The best start is set but is earlier than the second start, and no cut is made.
    EXPECT_EQ(ResolveTwoFields(rec, 2, 2, slots(25), slots(10)), TwoFieldCut::kNone);  // best first but too early
    EXPECT_EQ(ResolveTwoFields(rec, 2, 2, slots(-1), slots(-1)), TwoFieldCut::kNone);
}

// The smallest concrete analyser: it only names the phone type for the record set-up, so
// InitFieldRecord and StripLabel run with the base class's behaviour.
class LabelledField : public CFieldBase {
public:
    LabelledField() : CFieldBase(1) {}

protected:
    int SetupType() const override { return kFieldPhone; }
};

TEST(Labels, StripLabelCutsUpToTheTextStart) {
    LabelledField analyser;
    FieldRecord record;
    analyser.InitFieldRecord(record);
    fieldtest::SetMinChars(record.primaryLine, 2);
    // One start-only label keyword with a rule string, on a record with a two-character minimum.
    record.keywords = {Keyword("电话:", FieldKeyword::kAtStart, 0, 0, 1, 0, 0, "1:2")};
    LineResult line = MakeLine("电话:)0510");
    // The label is cut up to where the number's text begins.
    EXPECT_TRUE(analyser.StripLabel(record, line));
    EXPECT_EQ(Text(line.recognition), "0510");  // the ')' left in front goes too

    FieldRecord fresh;
    analyser.InitFieldRecord(fresh);
    fresh.keywords = record.keywords;
    LineResult plain = MakeLine("0510-1234");
    // Without a label, StripLabel returns false and must leave the line untouched.
    EXPECT_FALSE(analyser.StripLabel(fresh, plain));
    EXPECT_EQ(Text(plain.recognition), "0510-1234");
}

// Each case lists a character's candidates in order, and the expected result is what ToDigit
// leaves as the first code. Lookalike letters become digits, but "O" alone stays a letter. When
// the first candidate is not a digit lookalike, a later one decides ("xO" gives '0'), and a real
// digit among the candidates ("xO7") wins. Non-Latin characters stay unchanged.
TEST(CharRoutines, ToDigitTable) {
    struct Case {
        const KXChar *candidates;
        KXChar expected;
    } cases[] = {
        {KX_TEXT("A"), KX_TEXT('4')},  {KX_TEXT("o"), KX_TEXT('0')},    {KX_TEXT("l"), KX_TEXT('1')},   {KX_TEXT("S"), KX_TEXT('5')},   {KX_TEXT("O"), KX_TEXT('O')},
        {KX_TEXT("g"), KX_TEXT('9')},  {KX_TEXT("gq9"), KX_TEXT('9')},  {KX_TEXT("xO"), KX_TEXT('0')},  {KX_TEXT("xO7"), KX_TEXT('7')}, {KX_TEXT("xI"), KX_TEXT('1')},
        {KX_TEXT("7"), KX_TEXT('7')},  {KX_TEXT("中"), KX_TEXT('中')},
    };
    for (const Case &c : cases) {
        CharResult r;
        // Candidates are copied up to the string's terminator, so codes must hold at least three
        // entries.
        for (int k = 0; c.candidates[k]; ++k) r.codes[k] = c.candidates[k];
        ToDigit(r);
        EXPECT_EQ(r.codes[0], c.expected) << Utf16ToUtf8(c.candidates);
    }
}

TEST(CharRoutines, CorrectByTableRewritesOnceWhereAllowed) {
    // Each entry gives a pattern, its replacement, an exception text and the positions where it
    // may apply. Replacements may be longer or shorter than the match, so characters are inserted
    // or removed.
    const std::vector<CorrectionEntry> table = {
        MakeCorrection("董*长", "董事长", "", 5, true),
        MakeCorrection("*业部", "事业部", "营业部", 4, true),
        MakeCorrection("工师", "工程师", "", 7, true),   // longer: the last character is copied
        MakeCorrection("经经理", "经理", "", 7, true),  // shorter: surplus removed
    };
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"董市长", "董事长"},   {"副董市长会", "副董市长会"},  // positions 5: start or end only
        {"第二产业部", "第二事业部"}, {"营业部", "营业部"},
        {"工师", "工程师"},     {"销售经经理", "销售经理"},
    };
    for (const Case &c : cases) {
        LineResult line = MakeLine(c.in);
        CorrectByTable(table, line.recognition);
        EXPECT_EQ(Text(line.recognition), c.out) << c.in;
        // The character count must follow the new text, which shows that inserted and removed
        // characters are counted too.
        EXPECT_EQ(CharCount(line.recognition), static_cast<int>(Utf8ToUtf16(c.out).size()));
    }
}

TEST(CharRoutines, NormaliseLatinCaseMakesWords) {
    // Letters 20 wide with gaps of 4; a gap of 40 between the words.
    LineResult line = MakeLineWithCandidates({"j", "O", "H", "N"}, 0, 0, 20, 4);
    LineResult second = MakeLineWithCandidates({"s", "m", "I", "t", "h"}, 0, 0, 20, 4);
    // Join them with a wide gap.
    for (int i = 0; i < CharCount(second.recognition); ++i) {
        PixelRect b = CharBox(second.recognition, i);
        b.left += 136;
        b.right += 136;
        InsertChar(line.recognition, CharCount(line.recognition), b,
                   CharResultAt(second.recognition, i), CharChoice{});
    }
    NormaliseLatinCase(line.recognition);
    // Word starts become capitals ('s'), letters inside a word small ('O'
    // and 'I' look alike in both cases) except capitals that cannot be
    // small letters read wrongly ('H', 'N').
    EXPECT_EQ(Text(line.recognition), "JoHN Smlth");
}

TEST(CharRoutines, SizesAndGaps) {
    // Three boxes 10 wide and 20 high with gaps of 5 give an average size of (10, 20).
    const LineRecognition rec = MakeLine("abc", 0, 0, 10, 5, 20).recognition;
    EXPECT_EQ(AverageCharSize(rec), std::make_pair(10, 20));
    EXPECT_EQ(CharGaps(rec), std::make_pair(5, 5));
    // One character has no gap and yields (0, 0), and an empty line averages to (0, 0), so nothing
    // divides by zero.
    EXPECT_EQ(CharGaps(MakeLine("a").recognition), std::make_pair(0, 0));
    EXPECT_EQ(AverageCharSize(LineRecognition()), std::make_pair(0, 0));
}

TEST(BadLines, EmptyAndHugeLinesAreHarmless) {
    // The adjustments of -50 and 50 reach far past any line, and "*" can match any character, so
    // both keywords test the bounds checks.
    std::vector<FieldRecord> records = Records({
        {kFieldPhone, {Keyword("tel", 7, 10, 0, 1, -50, 50, "0:-5, 1:2")}},
        {kFieldFax, {Keyword("*", 7, 10, 0, 1, 0, 0, "0:-5")}},
    });
    // An empty line, 400 digits, a lone colon and a bare keyword.
    std::vector<LineResult> lines{LineResult(), MakeLine(std::string(400, '7')), MakeLine(":"),
                                  MakeLine("tel")};
    AssignmentSettings settings;
    settings.fieldRecords = &records;
    std::vector<FieldRecord> candidates;
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers);
    const int added = AssignFieldsToLines(reader, lines, settings, candidates);
    EXPECT_EQ(added, static_cast<int>(candidates.size()));
    SUCCEED();
    AssignmentSettings none;
    // Settings without records give 0 added candidates, even for lines that were already
    // processed.
    EXPECT_EQ(AssignFieldsToLines(reader, lines, none, candidates), 0);
}

}  // namespace
