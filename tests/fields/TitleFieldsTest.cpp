// The title analysers (keyword lists, correction table, clean-up) and the
// title-line splitter.
#include <gtest/gtest.h>

#include "fields/analysers/TitleFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::Text;

TEST(TitleKeywords, ListsFollowTheLanguageMode) {
    // `BuildKeywords` refills the list on each call, so the counts below are per mode: 127 entries
    // for a default `CTitle`, 5 in mode 2 and 25 in mode 3.
    std::vector<FieldKeyword> list;
    CTitle title;
    title.BuildKeywords(list);
    ASSERT_EQ(list.size(), 127u);
    EXPECT_EQ(KxToUtf8(list[0].text), "MBA");
    EXPECT_EQ(KxToUtf8(list[86].text), "副\\S");  // normalised only by InitFieldRecord
    EXPECT_EQ(KxToUtf8(list[126].text), "attorney");
    // Chinese words only in mode 1, English words in every mode but 2.
    title.languageMode = 2;
    title.BuildKeywords(list);
    EXPECT_EQ(list.size(), 5u);
    title.languageMode = 3;
    title.BuildKeywords(list);
    EXPECT_EQ(list.size(), 25u);

    // The English analyser has its own list: 36 words by default, 5 in mode 1.
    CTitleEN english;
    english.BuildKeywords(list);
    ASSERT_EQ(list.size(), 36u);
    EXPECT_EQ(KxToUtf8(list[26].text), "Designer");
    EXPECT_EQ(KxToUtf8(list[35].text), "Accountant");
    english.languageMode = 1;
    english.BuildKeywords(list);
    EXPECT_EQ(list.size(), 5u);

    // The mode is set back to 1 before `InitFieldRecord`, which marks the record as a title with a
    // threshold of 4 and no edge slots; the correction table holds 44 entries.
    FieldRecord record;
    title.languageMode = 1;
    title.InitFieldRecord(record);
    EXPECT_EQ(record.fieldType, kFieldTitle);
    EXPECT_EQ(record.scoreThreshold, 4);
    EXPECT_TRUE(record.edgeSlots.empty());
    EXPECT_EQ(TitleCorrections().size(), 44u);
}

struct ScoreCase {
    const char *line;
    int score;  // for the title record
};

// Lines holding a known title word score 100; "CTO" and a line that starts with the "副\S" pattern
// score 6, while a company name or the pattern behind another character score 0.
TEST(TitleKeywords, LinesScoreForTitle) {
    const std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
    const ScoreCase cases[] = {
        {"总经理", 100},
        {"销售部经理", 100},
        {"副主任", 100},
        {"高级工程师", 100},
        {"Product Manager", 100},
        {"CTO", 6},
        {"东峰科技", 0},
        {"经理助理", 100},
        {"副教", 6},    // "副\S" at the start only
        {"x副教", 0},
    };
    for (const ScoreCase &c : cases) {
        std::vector<int> scores;
        ScoreLine(MakeLine(c.line), records, scores);
        EXPECT_EQ(scores[kFieldTitle], c.score) << c.line;
    }
}

class TitleCleaning : public ::testing::Test {
protected:
    // Copies the title template, replaces only its secondary line, cleans it in the given language
    // mode and returns the text; every reading passed here must be kept, as checked inside.
    std::string Clean(LineResult line, int mode = 1) {
        std::vector<FieldRecord> one{records[kFieldTitle]};
        one[0].secondaryLine = std::move(line);
        CTitle analyser;
        analyser.languageMode = mode;
        EXPECT_EQ(analyser.PostProcessField(one, 0, 0).verdict, FieldVerdict::kKeep);
        return Text(one[0].secondaryLine.recognition);
    }
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
};

struct CleanCase {
    const char *reading;
    const char *title;
};

TEST_F(TitleCleaning, CorrectionTable) {
    const CleanCase cases[] = {
        {"急经理", "总经理"},
        {"皂经理", "总经理"},
        {"营业部", "营业部"},
        {"作业部", "作业部"},
        {"销业部", "事业部"},
        {"总代理", "总代理"},
        {"总x理", "总经理"},
        {"拓展经理", "拓展经理"},
        {"开展经理", "发展经理"},
        {"董x长", "董事长"},
        {"工x师", "工程师"},
        {"土任", "主任"},
        {"顾向", "顾问"},
        {"博土", "博士"},
        {"离级工程师", "高级工程师"},
        {"产晶经理", "产品经理"},
        {"技术部经理", "技术部经理"},
    };
    // Misread characters in known title words are replaced, while words that are already right,
    // such as 营业部, 作业部, 总代理 or 拓展经理, stay as read.
    for (const CleanCase &c : cases) EXPECT_EQ(Clean(MakeLine(c.reading)), c.title) << c.reading;
}

TEST_F(TitleCleaning, BracketsAndSeparators) {
    const CleanCase cases[] = {
        {"(总经理)", "总经理"},
        {"[总经理]", "总经理"},
        {"总经理/", "总经理"},
        {",总经理", "总经理"},
        {"总经理.", "总经理"},
        {"(总经理", "(总经理"},
    };
    // Enclosing brackets and a leading or trailing separator are cut; a lone opening bracket
    // stays.
    for (const CleanCase &c : cases) EXPECT_EQ(Clean(MakeLine(c.reading)), c.title) << c.reading;
}

// Marks between titles: a small Chinese reading becomes '、', two small
// marks in a row one '/'.
TEST_F(TitleCleaning, SmallMarksBetweenTitlesAreSeparators) {
    LineResult one = MakeLine("总经理丶工程师");
    // Index 3 is the mark after 总经理; its box is narrowed, and at index 1 the same kind of box
    // changes nothing.
    SetCharBox(one.recognition, 3, PixelRect{72, 10, 80, 20});
    EXPECT_EQ(Clean(one), "总经理、工程师");
    LineResult two = MakeLine("总经理丶丶工程师");
    SetCharBox(two.recognition, 3, PixelRect{72, 10, 78, 20});
    SetCharBox(two.recognition, 4, PixelRect{84, 10, 90, 20});
    EXPECT_EQ(Clean(two), "总经理/工程师");
    // Not in the first two characters.
    LineResult early = MakeLine("总丶经理");
    SetCharBox(early.recognition, 1, PixelRect{24, 10, 30, 20});
    EXPECT_EQ(Clean(early), "总丶经理");
}

// A first or last character cut off by the line's widest gap is a stray
// mark, unless a bracket is involved.
TEST_F(TitleCleaning, StrayEndsAreDropped) {
    // Three spaces open a wide gap after the first or before the last character; a bar there is
    // dropped on either side, while an opening bracket stays and only the gap closes.
    EXPECT_EQ(Clean(MakeLine("|   总经理")), "总经理");
    EXPECT_EQ(Clean(MakeLine("总经理   |")), "总经理");
    EXPECT_EQ(Clean(MakeLine("(   总经理")), "(总经理");
    EXPECT_EQ(Clean(MakeLine("总经理")), "总经理");
}

TEST_F(TitleCleaning, EnglishModeNormalisesCase) {
    // In mode 3 the Chinese analyser capitalises each word, as the English analyser does in its
    // default mode.
    EXPECT_EQ(Clean(MakeLine("product manager"), 3), "Product Manager");
    std::vector<FieldRecord> one{records[kFieldTitleEN]};
    one[0].secondaryLine = MakeLine("sales director");
    CTitleEN english;
    EXPECT_EQ(english.PostProcessField(one, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(Text(one[0].secondaryLine.recognition), "Sales Director");
}

TEST_F(TitleCleaning, BadRecordsAndLines) {
    CTitle analyser;
    std::vector<FieldRecord> two{records[kFieldTitle], records[kFieldTitle]};
    two[0].secondaryLine = two[1].secondaryLine = MakeLine("总经理");
    // Both ranges are refused: (0, 1) spans both records and (5, 5) lies past the end of the
    // two-element list.
    EXPECT_EQ(analyser.PostProcessField(two, 0, 1).verdict, FieldVerdict::kDrop);
    EXPECT_EQ(analyser.PostProcessField(two, 5, 5).verdict, FieldVerdict::kDrop);
    std::vector<FieldRecord> empty{records[kFieldTitle]};
    // The template's own empty secondary line is cleaned as it is; it is kept and still holds no
    // characters.
    fieldtest::SetMinChars(empty[0].primaryLine, 0);
    EXPECT_EQ(analyser.PostProcessField(empty, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(CharCount(empty[0].secondaryLine.recognition), 0);
    // Marks only, and a long line.
    for (const std::string &text : {std::string("..."), std::string(":)"), std::string(400, 'x')}) {
        std::vector<FieldRecord> one{records[kFieldTitle]};
        one[0].secondaryLine = MakeLine(text);
        static_cast<void>(analyser.PostProcessField(one, 0, 0));  // only must not fail
    }
}

// ---- The title-line splitter -------------------------------------------------

struct SplitCase {
    const char *what;
    const char *text;      // spaces widen the gap by one character width
    TitleSplit result;
    const char *left;      // "" when the line stays whole
    const char *right;
    int field;             // of both parts afterwards
};

TEST(TitleSplitter, SplitTable) {
    const SplitCase cases[] = {
        {"two long titles apart", "市场部总经理 技术部总经理", TitleSplit::kTitles, "市场部总经理", "技术部总经理", kFieldTitle},
        {"a title and a name on one line", "总经理 张三", TitleSplit::kRescore, "总经理", "张三", kFieldNone},
        {"a name and a title on one line", "张三 总经理", TitleSplit::kRescore, "张三", "总经理", kFieldNone},
        {"a split after 区 is refused", "华东区 销售经理", TitleSplit::kTitles, "", "", kFieldTitle},
        {"a split after 台 is refused", "前台 接待专员", TitleSplit::kTitles, "", "", kFieldTitle},
        {"no wide gap", "销售部总经理", TitleSplit::kTitles, "", "", kFieldTitle},
        {"two wide gaps", "总经理 副 主任", TitleSplit::kTitles, "", "", kFieldTitle},
        {"one character left over", "总经理 张", TitleSplit::kTitles, "", "", kFieldTitle},
    };
    // Each line is marked as a title first, since the splitter refuses other lines; a split must
    // leave two lines that meet exactly at the cut.
    for (const SplitCase &c : cases) {
        std::vector<LineResult> lines{MakeLine(c.text)};
        lines[0].assignedField = kFieldTitle;
        // `kTitles` with a split keeps both parts as titles; `kRescore` splits and resets both
        // parts to `kFieldNone` so they are scored again; `kTitles` without a split leaves the
        // line whole.
        EXPECT_EQ(SplitTitleLine(0, lines), c.result) << c.what;
        if (c.left[0] == 0) {
            EXPECT_EQ(lines.size(), 1u) << c.what;
            continue;
        }
        ASSERT_EQ(lines.size(), 2u) << c.what;
        EXPECT_EQ(Text(lines[0].recognition), c.left) << c.what;
        EXPECT_EQ(Text(lines[1].recognition), c.right) << c.what;
        EXPECT_EQ(lines[0].assignedField, c.field) << c.what;
        EXPECT_EQ(lines[1].assignedField, c.field) << c.what;
        EXPECT_EQ(lines[0].rect.right, lines[1].rect.left) << c.what;
    }
}

// Two Chinese characters, then '(' and an English title, the characters
// before the bracket taller than it: cut before the bracket; the short left
// part sends both parts back to be scored again.
TEST(TitleSplitter, BracketAfterAShortTitle) {
    // Characters are 20 wide and 30 high with gaps of 4, starting at 100; from index 2 on the
    // boxes start at 8, so the bracket and the English letters are 22 high.
    std::vector<LineResult> lines{MakeLine("经理(Manager)", 100, 100, 20, 4, 30)};
    lines[0].assignedField = kFieldTitle;
    LineRecognition &rec = lines[0].recognition;
    for (int i = 2; i < CharCount(rec); ++i) {
        PixelRect b = CharBox(rec, i);
        b.top = 8;  // 22 high against 30
        SetCharBox(rec, i, b);
    }
    EXPECT_EQ(SplitTitleLine(0, lines), TitleSplit::kRescore);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0].recognition), "经理");
    EXPECT_EQ(Text(lines[1].recognition), "(Manager)");
    EXPECT_EQ(lines[0].assignedField, kFieldNone);
    EXPECT_EQ(lines[1].assignedField, kFieldNone);
    // The cut lies midway between the two characters; the right part's boxes
    // start from it.
    EXPECT_EQ(lines[0].rect.right, 100 + 46);
    EXPECT_EQ(lines[1].rect.left, 146);
    EXPECT_EQ(CharBox(lines[1].recognition, 0).left, 2);
    EXPECT_TRUE(lines[0].segments.empty());

    // The bracket right after the first character: no cut at all.
    std::vector<LineResult> early{MakeLine("经(Manager)")};
    early[0].assignedField = kFieldTitle;
    for (int i = 1; i < CharCount(early[0].recognition); ++i) {
        PixelRect b = CharBox(early[0].recognition, i);
        b.top = 8;
        SetCharBox(early[0].recognition, i, b);
    }
    EXPECT_EQ(SplitTitleLine(0, early), TitleSplit::kTitles);
    EXPECT_EQ(early.size(), 1u);
}

// Characters of two heights without a telling gap: cut where the height
// changes, when both sides are Chinese.
TEST(TitleSplitter, HeightChange) {
    // Characters here are 30 wide and 40 high with gaps of 4; the last three boxes start at 12, so
    // the height drops between index 2 and 3, where the cut falls.
    std::vector<LineResult> lines{MakeLine("董事长总经理", 100, 100, 30, 4, 40)};
    lines[0].assignedField = kFieldTitle;
    for (int i = 3; i < 6; ++i) {
        PixelRect b = CharBox(lines[0].recognition, i);
        b.top = 12;  // 28 high against 40
        SetCharBox(lines[0].recognition, i, b);
    }
    EXPECT_EQ(SplitTitleLine(0, lines), TitleSplit::kRescore);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0].recognition), "董事长");
    EXPECT_EQ(Text(lines[1].recognition), "总经理");
}

TEST(TitleSplitter, OnlyTitleLinesOfMoreThanThreeCharacters) {
    // Only the second and third lines are marked as titles later; "总 经理" holds three characters,
    // since a space only widens a gap, and the default `LineResult` holds none.
    std::vector<LineResult> lines{MakeLine("总经理 张三"), MakeLine("总 经理"), LineResult()};
    EXPECT_EQ(SplitTitleLine(0, lines), TitleSplit::kNotTitle);  // not a title line
    lines[1].assignedField = kFieldTitle;
    EXPECT_EQ(SplitTitleLine(1, lines), TitleSplit::kNotTitle);
    lines[2].assignedField = kFieldTitle;
    EXPECT_EQ(SplitTitleLine(2, lines), TitleSplit::kNotTitle);
    // Indices outside the list, negative or equal to its size, and an empty list all give
    // `kNotTitle`.
    EXPECT_EQ(SplitTitleLine(-1, lines), TitleSplit::kNotTitle);
    EXPECT_EQ(SplitTitleLine(3, lines), TitleSplit::kNotTitle);
    std::vector<LineResult> none;
    EXPECT_EQ(SplitTitleLine(0, none), TitleSplit::kNotTitle);
}

TEST(TitleSplitter, DegenerateBoxesAreHarmless) {
    const std::vector<std::string> texts = {"....", std::string(400, 'x'), "总经理 张三"};
    for (const std::string &text : texts) {
        std::vector<LineResult> lines{MakeLine(text)};
        lines[0].assignedField = kFieldTitle;
        // Every box collapses to zero size at x = i, so widths, heights and gaps are all zero; the
        // splitter must not fail and must leave at least the original line.
        for (int i = 0; i < CharCount(lines[0].recognition); ++i)
            SetCharBox(lines[0].recognition, i, PixelRect{i, 0, i, 0});
        static_cast<void>(SplitTitleLine(0, lines));  // only must not fail
        EXPECT_GE(lines.size(), 1u);
    }
}

}  // namespace
