// The name analysers (surname table and repairs, character repairs, shape
// tests, scores) and the name finder (anchors, prominent lines, choice).
#include <gtest/gtest.h>

#include "fields/analysers/NameFields.h"
#include "fields/assignment/NameFinder.h"
#include "fields/assignment/NeighbourhoodRules.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

constexpr FieldVerdict kKept = FieldVerdict::kKeep, kDropped = FieldVerdict::kDrop;

using fieldtest::MakeLine;
using fieldtest::MakeLineWithCandidates;
using fieldtest::Text;

CharResult Candidates(const std::string &utf8, std::vector<uint16_t> distances = {}) {
    CharResult r;
    const KXString codes = Utf8ToUtf16(utf8);
    for (size_t k = 0; k < codes.size() && k < kCandidateCount; ++k) {
        r.codes[k] = static_cast<uint16_t>(codes[k]);
        r.distances[k] = k < distances.size() ? distances[k] : static_cast<uint16_t>(1000 + 1000 * k);
    }
    return r;
}

std::string First(const CharResult &r) { return Utf16ToUtf8(KXString(1, r.codes[0])); }

// Gives character i the candidates and distances of `r` (for a chosen
// recognition confidence).
void SetReading(LineRecognition &line, int i, const CharResult &r) {
    SetChar(line, i, CharBox(line, i), r, CharChoice{});
}

struct SurnameCase {
    const char *what;
    const char *candidates;  // best first
    std::vector<uint16_t> distances;
    bool surname;
    const char *first;  // first candidate afterwards
};

TEST(Surnames, CheckSurnameTable) {
    const SurnameCase cases[] = {
        {"surname read first", "王三", {}, true, "王"},
        {"surname as second candidate", "囗李", {}, true, "李"},
        {"surname as third candidate", "囗口张", {}, true, "张"},
        {"a surname as fourth candidate is not looked at", "囗口日张", {}, false, "囗"},
        {"同 stands for 周", "同", {}, true, "周"},
        {"丑 stands for 王", "丑", {}, true, "王"},
        {"主 stands for 王", "主", {}, true, "王"},
        {"工 stands for 王", "工口", {}, true, "王"},
        {"no surname", "的", {}, false, "的"},
        {"a rejected first candidate is no surname", "\xef\xbf\xbf", {}, false, "\xef\xbf\xbf"},
    };
    for (const SurnameCase &c : cases) {
        CharResult r = Candidates(c.candidates, c.distances);
        EXPECT_EQ(CheckSurname(r), c.surname) << c.what;
        EXPECT_EQ(First(r), c.first) << c.what;
    }
    // The compound surnames stand as single characters.
    for (const char *s : {"欧", "阳", "诸", "葛", "司", "马"})
        EXPECT_TRUE(IsSurname(Utf8ToUtf16(s)[0])) << s;
    EXPECT_FALSE(IsSurname(KX_TEXT('A')));
    EXPECT_FALSE(IsSurname(0));
}

// The second-candidate repairs only act where the table itself does not
// already find the surname among the first three candidates.
TEST(Surnames, RepairsNeedTheirConditions) {
    CharResult hao = Candidates("昊口");
    EXPECT_FALSE(CheckSurname(hao));
    EXPECT_EQ(First(hao), "昊");
    CharResult haoWu = Candidates("昊吴");
    EXPECT_TRUE(CheckSurname(haoWu));
    EXPECT_EQ(First(haoWu), "吴");
}

struct RepairCase {
    const char *what;
    const char *name;
    int gap;                  // between the characters
    int confidentChar;        // index read with high confidence, or -1
    const char *expected;
    int expectedCount;
};

TEST(NameRepairs, CharacterRepairTable) {
    const RepairCase cases[] = {
        {"吉吉 close together become 喆", "吉吉", 2, -1, "喆", 1},
        {"吉吉 apart stay", "吉吉", 4, -1, "吉吉", 2},
        {"孑小 close together become 孙", "孑小明", 3, -1, "孙明", 2},
        {"孑卜 close together become 孙", "孑卜", 3, -1, "孙", 1},
        {"殉 is 珣", "王殉", 4, -1, "王珣", 2},
        {"殉 is 珣 even when confident", "王殉", 4, 1, "王珣", 2},
        {"卜 first is 丁", "卜一", 4, -1, "丁一", 2},
        {"卜 not first stays", "王卜", 4, -1, "王卜", 2},
        {"卜 read confidently stays", "卜一", 4, 0, "卜一", 2},
        {"正 first is 王", "正明", 4, -1, "王明", 2},
        {"异 not first is 昇", "王异", 4, -1, "王昇", 2},
        {"异 first stays", "异王", 4, -1, "异王", 2},
        {"杈 not first is 权", "王杈", 4, -1, "王权", 2},
        {"朽 is 韦", "朽明", 4, -1, "韦明", 2},
        {"劫 is 劼", "王劫", 4, -1, "王劼", 2},
        {"器 is 喆", "王器", 4, -1, "王喆", 2},
        {"龉 read confidently stays", "王龉", 4, 1, "王龉", 2},
    };
    for (const RepairCase &c : cases) {
        LineRecognition line = MakeLine(c.name, 0, 0, 20, c.gap).recognition;
        if (c.confidentChar >= 0) {
            // distances 100 / 1000 / 1000: confidence (2100 - 100) * 100 / 2100 = 95
            CharResult r = CharResultAt(line, c.confidentChar);
            r.codes[1] = KX_TEXT('口');
            r.codes[2] = KX_TEXT('日');
            r.distances[0] = 100;
            r.distances[1] = r.distances[2] = 1000;
            SetReading(line, c.confidentChar, r);
        }
        RepairNameChars(line);
        EXPECT_EQ(Text(line), c.expected) << c.what;
        EXPECT_EQ(CharCount(line), c.expectedCount) << c.what;
    }
    // The merged character spans both boxes.
    LineRecognition pair = MakeLine("吉吉", 0, 0, 20, 2).recognition;
    RepairNameChars(pair);
    EXPECT_EQ(CharBox(pair, 0).left, 0);
    EXPECT_EQ(CharBox(pair, 0).right, 42);
}

TEST(NameRepairs, MarksANameNeverHolds) {
    const struct {
        const char *read, *expected;
    } cases[] = {
        {"司徒-", "司徒一"},
        {"屈.芳语", "屈芳语"},
        {"王，明", "王明"},
        {"-王", "-王"},   // nothing before the dash: it stays, and the name is refused later
        {"王.", "王."},   // two characters: too short to lose one
    };
    for (const auto &c : cases) {
        LineRecognition line = MakeLine(c.read).recognition;
        MendNameMarks(line);
        EXPECT_EQ(Text(line), c.expected) << c.read;
    }
}

class NameCheck : public ::testing::Test {
protected:
    // A name candidate as the name finder builds it: the template's name
    // record with the line as its second reading.
    FieldRecord Candidate(const LineResult &line, int score = 10) {
        FieldRecord r = templateRecords[kFieldName];
        r.secondaryLine = line;
        r.secondaryLine.fieldScore = score;
        return r;
    }
    // As field distribution holds a name: both readings are the line.
    FieldRecord Distributed(const LineResult &line, int score = 10) {
        FieldRecord r = templateRecords[kFieldName];
        r.primaryLine = line;
        r.secondaryLine = line;
        r.secondaryLine.fieldScore = score;
        return r;
    }
    FieldVerdict Check(FieldRecord &record, int mode = 1) {
        std::vector<FieldRecord> one{record};
        CName analyser(mode);
        const FieldVerdict verdict = analyser.PostProcessField(one, 0, 0).verdict;
        record = one[0];
        return verdict;
    }

    std::vector<FieldRecord> templateRecords = fieldtest::TemplateFieldRecords();
};

struct ScoreCase {
    const char *what;
    std::vector<std::string> candidates;  // per character, best first
    FieldVerdict verdict;
    int score;  // from 10
    const char *text;
};

TEST_F(NameCheck, ScoresBySurname) {
    const ScoreCase cases[] = {
        {"surname first, three characters: +8", {"张", "小", "明"}, kKept, 18, "张小明"},
        {"surname first, two characters: +8", {"李", "明"}, kKept, 18, "李明"},
        {"surname second candidate: replaced, -5", {"囗李", "小", "明"}, kKept, 5, "李小明"},
        {"同 with no surname candidate: 周, -5", {"同", "小", "明"}, kKept, 5, "周小明"},
        {"no surname, three characters: halved", {"的", "小", "明"}, kKept, 5, "的小明"},
        {"no surname, four characters: kept", {"的", "小", "明", "天"}, kKept, 10, "的小明天"},
        {"surname first, four characters: kept", {"张", "小", "明", "天"}, kKept, 10, "张小明天"},
        {"five characters: halved", {"张", "小", "明", "天", "下"}, kKept, 5, "张小明天下"},
        {"a Latin letter rejects", {"张", "A", "明"}, kDropped, 10, "张A明"},
        {"a digit rejects", {"张", "3"}, kDropped, 10, "张3"},
        {"one character is too short", {"张"}, kDropped, 10, "张"},
        {"ten characters are too long", {"张", "小", "明", "天", "下", "大", "中", "小", "明", "天"}, kDropped, 10, ""},
    };
    for (const ScoreCase &c : cases) {
        FieldRecord r = Candidate(MakeLineWithCandidates(c.candidates));
        EXPECT_EQ(Check(r), c.verdict) << c.what;
        if (c.verdict != kKept) continue;
        EXPECT_EQ(r.secondaryLine.fieldScore, c.score) << c.what;
        EXPECT_EQ(Text(r.secondaryLine.recognition), c.text) << c.what;
    }
    // Scores never fall below 1.
    FieldRecord low = Candidate(MakeLine("同小明"), 3);
    EXPECT_EQ(Check(low), kKept);
    EXPECT_EQ(low.secondaryLine.fieldScore, 1);
}

TEST_F(NameCheck, ShapeTestsRejectCharactersOfAnotherRow) {
    struct ShapeCase {
        const char *what;
        PixelRect second;  // the first box is {0, 0, 30, 30}
        FieldVerdict verdict;
    };
    const ShapeCase cases[] = {
        {"same size, same row", {34, 0, 64, 30}, kKept},
        {"top below the middle of the previous", {34, 16, 64, 46}, kDropped},
        {"no vertical overlap at all", {34, 36, 64, 66}, kDropped},
        {"a little over half as wide", {34, 0, 51, 30}, kKept},
        {"much narrower", {34, 0, 48, 30}, kDropped},
        {"much lower", {34, 0, 54, 15}, kDropped},
        {"area less than half", {34, 0, 51, 17}, kDropped},
    };
    for (const ShapeCase &c : cases) {
        LineResult line = MakeLine("王明", 100, 100, 30, 4, 30);
        SetCharBox(line.recognition, 1, c.second);
        FieldRecord r = Candidate(line);
        EXPECT_EQ(Check(r), c.verdict) << c.what;
    }
}

// A name with its Latin spelling on the same line keeps the Chinese part
// when both readings hold the line (as at field distribution).
TEST_F(NameCheck, LatinTailIsCutAtTheWidestGap) {
    FieldRecord r = Distributed(MakeLine("张三 Zhang"));
    EXPECT_EQ(Check(r), kKept);
    EXPECT_EQ(Text(r.secondaryLine.recognition), "张三");
    EXPECT_EQ(Text(r.primaryLine.recognition), "张三");
    EXPECT_EQ(r.secondaryLine.rect.right, r.secondaryLine.rect.left + (44 + 68) / 2);
    // No gap to cut at: rejected.
    FieldRecord packed = Distributed(MakeLine("张三Zhang"));
    EXPECT_EQ(Check(packed), kDropped);
}

TEST_F(NameCheck, EnglishNamesAllowOneMark) {
    FieldRecord plain = Distributed(MakeLine("JohnSmith"));
    EXPECT_EQ(Check(plain, 3), kKept);
    FieldRecord initial = Distributed(MakeLine("JohnA.Smith"));
    EXPECT_EQ(Check(initial, 3), kKept);
    FieldRecord marks = Distributed(MakeLine("J.R.Smith"));
    EXPECT_EQ(Check(marks, 3), kDropped);
    // A range of records is refused.
    std::vector<FieldRecord> two{plain, plain};
    CName analyser(3);
    EXPECT_EQ(analyser.PostProcessField(two, 0, 1).verdict, FieldVerdict::kDrop);
    EXPECT_EQ(analyser.PostProcessField(two, 1, 0).verdict, FieldVerdict::kDrop);
    EXPECT_EQ(analyser.PostProcessField(two, 2, 2).verdict, FieldVerdict::kDrop);
}

TEST_F(NameCheck, EnglishPostProcessingMakesWords) {
    std::vector<FieldRecord> one{Distributed(MakeLine("john smith"))};
    CNameEN analyser;
    EXPECT_EQ(analyser.PostProcessField(one, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(Text(one[0].secondaryLine.recognition), "John Smith");
}

// ---- The name finder -------------------------------------------------------

class NameFinding : public ::testing::Test {
protected:
    LineResult &Add(const std::string &text, int left, int top, int field = kFieldNone,
                    int width = 30, int height = 30, int gap = 6) {
        lines.push_back(MakeLine(text, left, top, width, gap, height));
        lines.back().assignedField = field;
        return lines.back();
    }
    bool Find(int mode = 1) {
        const std::vector<LineNeighbours> lists = BuildNeighbourLists(lines);
        return FindNameLine(mode, lines, records, lists, 1000, 600);
    }
    int FieldOf(const std::string &text) const {
        for (const LineResult &l : lines)
            if (Text(l.recognition) == text) return l.assignedField;
        return -99;
    }
    std::vector<int> Anchored(int type, int relation, int mode = 1) {
        lists = BuildNeighbourLists(lines);
        NameSearch search(mode, lines, lists);
        return search.FindAnchoredLines(type, relation);
    }
    std::string TextOf(int i) const { return Text(lines[static_cast<size_t>(i)].recognition); }

    std::vector<LineResult> lines;
    std::vector<LineNeighbours> lists;
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
};

TEST_F(NameFinding, NameAboveTitleWinsOverLineAboveCompany) {
    Add("张三", 100, 100, kFieldNone, 40, 40);
    Add("总经理", 100, 150, kFieldTitle);
    Add("李明华东", 100, 300, kFieldNone, 40, 40);
    Add("东峰科技有限公司", 100, 350, kFieldCompany);
    EXPECT_TRUE(Find());
    EXPECT_EQ(FieldOf("张三"), kFieldName);
    EXPECT_EQ(FieldOf("李明华东"), kFieldNone);
}

struct AnchorCase {
    const char *what;
    PixelRect anchor;  // the title line's place (left, top; width by its text)
    int relation;
    bool found;
};

// The candidate "王明" stands at (300, 200), 30 pixels high; a title line is
// placed around it.
TEST_F(NameFinding, AnchorsInEachDirection) {
    const AnchorCase cases[] = {
        {"title below", {300, 240, 0, 0}, kAnchorBelow, true},
        {"title right", {380, 200, 0, 0}, kAnchorRight, true},
        {"title above", {300, 160, 0, 0}, kAnchorAbove, true},
        {"title left", {180, 200, 0, 0}, kAnchorLeft, true},
        {"title below, asked for right", {300, 240, 0, 0}, kAnchorRight, false},
        {"title left, too far", {0, 200, 0, 0}, kAnchorLeft, false},
        {"title right, but starting below the title's middle", {380, 175, 0, 0}, kAnchorRight, false},
    };
    for (const AnchorCase &c : cases) {
        lines.clear();
        Add("王明", 300, 200, kFieldNone);
        Add("经理", c.anchor.left, c.anchor.top, kFieldTitle);
        const std::vector<int> found = Anchored(kFieldTitle, c.relation);
        ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.what;
        if (c.found) {
            EXPECT_EQ(TextOf(found[0]), "王明") << c.what;
        }
    }
}

// A taller anchor line is no anchor for a smaller name line (Chinese mode);
// English mode does not compare heights.
TEST_F(NameFinding, AnchorMustNotBeTallerInChineseMode) {
    Add("王明", 300, 200, kFieldNone, 20, 20);
    Add("经理", 300, 230, kFieldTitle, 40, 40);
    EXPECT_TRUE(Anchored(kFieldTitle, kAnchorBelow, 1).empty());
    EXPECT_EQ(Anchored(kFieldTitle, kAnchorBelow, 3).size(), 1u);
}

// A Latin spelling under the Chinese name: the title below the spelling is
// the anchor of the larger Chinese line above it.
TEST_F(NameFinding, LatinLineStandsInForTheLargerLineAboveIt) {
    Add("王明", 300, 100, kFieldNone, 50, 50);
    Add("WangMing", 300, 160, kFieldNone, 12, 20, 2);
    Add("经理", 300, 190, kFieldTitle, 20, 20);
    const std::vector<int> found = Anchored(kFieldTitle, kAnchorBelow);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(TextOf(found[0]), "王明");
}

// Of several below-anchored lines the nearest wins; within 20 pixels, the
// taller one.
TEST_F(NameFinding, NearestBelowAnchoredLineWins) {
    Add("王明", 100, 100, kFieldNone);
    Add("经理", 100, 180, kFieldTitle);  // 50 below 王明
    Add("李华", 400, 100, kFieldNone);
    Add("主任", 400, 140, kFieldTitle);  // 10 below 李华
    std::vector<int> found = Anchored(kFieldTitle, kAnchorBelow);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(TextOf(found[0]), "李华");

    lines.clear();
    Add("王明", 100, 100, kFieldNone, 30, 30);
    Add("经理", 100, 145, kFieldTitle);  // 15 below
    Add("李华", 400, 100, kFieldNone, 36, 36);
    Add("主任", 400, 146, kFieldTitle);  // 10 below, and 李华 is taller
    found = Anchored(kFieldTitle, kAnchorBelow);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(TextOf(found[0]), "李华");
}

TEST_F(NameFinding, CandidateRepeatingTheCompanyIsDiscarded) {
    Add("东峰", 100, 100, kFieldNone, 40, 40);
    Add("东峰科技有限公司", 100, 160, kFieldCompany);
    FieldRecord candidate = records[kFieldName];
    candidate.secondaryLine = lines[0];
    EXPECT_TRUE(NameClashesWithField(candidate, lines));
    EXPECT_FALSE(Find());
    EXPECT_EQ(FieldOf("东峰"), kFieldNone);
    // The same text in an address line is no clash.
    lines[1].assignedField = kFieldAddress;
    EXPECT_FALSE(NameClashesWithField(candidate, lines));
}

TEST_F(NameFinding, ShortLeftoversAreCandidatesInChineseModeOnly) {
    Add("东峰科技有限公司", 100, 100, kFieldCompany, 30, 40);
    Add("王明", 600, 500, kFieldNone, 20, 20);  // small and far from everything
    EXPECT_TRUE(Find(1));
    EXPECT_EQ(FieldOf("王明"), kFieldName);
    lines[1].assignedField = kFieldNone;
    EXPECT_FALSE(Find(3));
}

TEST_F(NameFinding, EnglishNameNextToEnglishTitle) {
    Add("SophieRichardson", 100, 100, kFieldNone, 14, 30, 1);
    Add("AccountExecutive", 100, 140, kFieldTitleEN, 12, 24, 1);
    EXPECT_TRUE(Find(3));
    EXPECT_EQ(FieldOf("SophieRichardson"), kFieldNameEN);
}

TEST_F(NameFinding, ChooseNameSetsTheBarByShortCandidates) {
    CName analyser(1);
    auto candidate = [&](const char *text, int score) {
        FieldRecord r = records[kFieldName];
        r.secondaryLine = MakeLine(text);
        r.secondaryLine.fieldScore = score;
        return r;
    };
    // 王明 scores 10 + 8; the five-character line 5 / 2: below the bar.
    std::vector<FieldRecord> c{candidate("天下大中小", 5), candidate("王明", 10)};
    EXPECT_EQ(ChooseName(c, analyser), 1);
    // A rejected candidate is marked.
    std::vector<FieldRecord> d{candidate("王A", 20), candidate("王明", 10)};
    EXPECT_EQ(ChooseName(d, analyser), 1);
    EXPECT_EQ(d[0].fieldType, kFieldNone);
    EXPECT_EQ(d[0].secondaryLine.fieldScore, -1);
    // A single candidate is not checked.
    std::vector<FieldRecord> e{candidate("王A", 20)};
    EXPECT_EQ(ChooseName(e, analyser), 0);
    std::vector<FieldRecord> none;
    EXPECT_EQ(ChooseName(none, analyser), -1);
}

// Lines that cannot be a name stay unassigned, whatever surrounds them.
TEST_F(NameFinding, BadLinesStayUnassigned) {
    Add("经理", 100, 300, kFieldTitle);
    lines.push_back(LineResult());                                     // no characters
    lines.back().rect.left = 100, lines.back().rect.top = 200, lines.back().rect.right = 100, lines.back().rect.bottom = 200;
    Add("王", 100, 250, kFieldNone);                                   // one character
    Add("...", 300, 250, kFieldNone);                                  // only marks
    Add(std::string(400, 'x'), 100, 400, kFieldNone, 2, 30, 0);        // 400 characters
    LineResult &flat = Add("王明", 500, 250, kFieldNone);               // boxes of no height
    for (int i = 0; i < 2; ++i) SetCharBox(flat.recognition, i, PixelRect{i * 10, 0, i * 10, 0});
    flat.rect.bottom = flat.rect.top;
    Find();
    for (const LineResult &l : lines) {
        if (l.assignedField != kFieldTitle) {
            EXPECT_TRUE(IsUnsettledMark(l.assignedField)) << Text(l.recognition);
        }
    }
    std::vector<LineResult> empty;
    EXPECT_FALSE(FindNameLine(1, empty, records, {}, 1000, 600));
    EXPECT_FALSE(FindNameLine(1, lines, {}, BuildNeighbourLists(lines), 1000, 600));
}

// A name line longer than any text field is still found whole (the
// field's result text is cut when it is stored).
TEST_F(NameFinding, LongNameLineIsFound) {
    fieldtest::SetMaxChars(records[kFieldName].primaryLine, -1);  // names of any length
    Add("经理", 100, 140, kFieldTitle);
    Add(std::string(600, 'x'), 100, 100, kFieldNone, 1, 30, 0);
    EXPECT_TRUE(Find());
    EXPECT_EQ(FieldOf(std::string(600, 'x')), kFieldName);
    for (const LineResult &line : lines) {
        if (line.assignedField == kFieldName) {
            EXPECT_EQ(CharCount(line.recognition), 600);
        }
    }
}

}  // namespace
