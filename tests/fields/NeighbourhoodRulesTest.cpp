// The neighbourhood rules: reading order, neighbour lists, and the settling
// of tentative marks, provisional types, number lines and lines next to
// titles and addresses; the whole assignment on small cards.
#include <gtest/gtest.h>

#include "fields/assignment/LineAssignment.h"
#include "fields/assignment/NeighbourhoodRules.h"
#include "fields/base/LineChars.h"
#include "recog/RecognizerFacade.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::Text;

class Neighbourhood : public ::testing::Test {
protected:
    LineResult &Add(const std::string &text, int left, int top, int field = kFieldNone,
                    int width = 20, int height = 30) {
        lines.push_back(MakeLine(text, left, top, width, 4, height));
        lines.back().assignedField = field;
        return lines.back();
    }
    // Template 2: no name search, so that the rules are seen alone.
    void Apply(int templateId = 2) {
        fieldtest::TestLineReader reader(recognizers);
        ApplyNeighbourhoodRules(reader, lines, records, templateId);
    }
    int FieldOf(const std::string &text) const {
        for (const LineResult &l : lines)
            if (Text(l.recognition) == text) return l.assignedField;
        return -99;
    }

    CRecognizerFacade recognizers;  // lines are read on no image here
    std::vector<LineResult> lines;
    std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
};

TEST_F(Neighbourhood, ReadingOrderAndNeighbourLists) {
    Add("below", 100, 200);
    Add("right", 300, 100);
    Add("left", 100, 100);
    Add("far", 600, 400);
    const std::vector<LineNeighbours> lists = BuildNeighbourLists(lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Text(lines[0].recognition), "left");
    EXPECT_EQ(Text(lines[1].recognition), "right");
    EXPECT_EQ(Text(lines[2].recognition), "below");
    ASSERT_EQ(lists[0].right.size(), 1u);
    EXPECT_EQ(lists[0].right[0].index, 1);
    EXPECT_EQ(lists[0].right[0].distance, 300 - (100 + 4 * 24 - 4));
    ASSERT_EQ(lists[0].below.size(), 1u);
    EXPECT_EQ(lists[0].below[0].index, 2);
    EXPECT_EQ(lists[0].below[0].distance, 70);
    EXPECT_EQ(lists[2].above.size(), 1u);
    EXPECT_TRUE(lists[3].left.empty() && lists[3].above.empty());
}

// One side's list on small layouts: the nearest line first, then lines
// stacked beside or above it; the right list goes on past the rest of its
// first neighbour's row to the line stacked under that neighbour.
TEST_F(Neighbourhood, NeighboursOnEachSide) {
    struct Box {
        std::string text;
        int left, top, width, height;
    };
    struct Case {
        const char *name;
        std::vector<Box> boxes;
        std::string of;
        std::vector<Neighbour> LineNeighbours::*side;
        std::vector<std::string> expected;
    };
    const std::vector<Box> row = {{"a", 100, 100, 40, 30}, {"b", 200, 100, 40, 30}, {"c", 300, 100, 40, 30}};
    const std::vector<Box> column = {{"a", 100, 100, 40, 30}, {"b", 100, 150, 40, 30}, {"c", 100, 200, 40, 30}};
    // A tall line with two lines stacked beside it; the upper row goes on.
    const std::vector<Box> stackedRight = {{"T", 100, 100, 60, 100}, {"U", 200, 100, 40, 30},
                                           {"F", 300, 100, 40, 30}, {"L", 200, 160, 40, 30}};
    const std::vector<Box> stackedLeft = {{"U", 100, 100, 40, 30}, {"L", 100, 160, 40, 30},
                                          {"T", 200, 100, 60, 100}};
    const Case cases[] = {
        {"left in a row", row, "c", &LineNeighbours::left, {"b"}},
        {"right in a row", row, "a", &LineNeighbours::right, {"b"}},
        {"above in a column", column, "c", &LineNeighbours::above, {"b"}},
        {"below in a column", column, "a", &LineNeighbours::below, {"b"}},
        {"stacked right past the row", stackedRight, "T", &LineNeighbours::right, {"U", "L"}},
        {"stacked left", stackedLeft, "T", &LineNeighbours::left, {"L", "U"}},
        {"nothing beside", column, "b", &LineNeighbours::left, {}},
    };
    for (const Case &c : cases) {
        lines.clear();
        for (const Box &b : c.boxes) Add(b.text, b.left, b.top, kFieldNone, b.width, b.height);
        const std::vector<LineNeighbours> lists = BuildNeighbourLists(lines);
        std::vector<std::string> found;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (Text(lines[i].recognition) != c.of) continue;
            for (const Neighbour &n : lists[i].*c.side)
                found.push_back(Text(lines[static_cast<size_t>(n.index)].recognition));
        }
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_F(Neighbourhood, TentativeMarkNeedsTheSameFieldAbove) {
    Add("地址一", 100, 100, kFieldAddress);
    Add("地址二", 100, 140, TentativeMark(kFieldAddress));
    Add("某某", 400, 100, kFieldPhone);
    Add("其他", 400, 140, TentativeMark(kFieldAddress));
    Apply();
    EXPECT_EQ(FieldOf("地址二"), kFieldAddress);
    EXPECT_EQ(FieldOf("其他"), kFieldNone);
}

TEST_F(Neighbourhood, DepartmentOrCompanyByItsNeighbours) {
    Add("王明", 100, 100, kFieldName, 30, 40);
    Add("技术中心", 100, 150, kFieldDepartmentOrCompany);  // 10 under the name
    Add("东峰集团", 500, 400, kFieldDepartmentOrCompany);  // alone
    Add("销售部", 100, 400, kFieldDepartment);
    Add("Sales", 100, 500, kFieldDepartmentEN);
    Apply();
    EXPECT_EQ(FieldOf("技术中心"), kFieldTitle);
    EXPECT_EQ(FieldOf("东峰集团"), kFieldCompany);
    EXPECT_EQ(FieldOf("销售部"), kFieldTitle);
    EXPECT_EQ(FieldOf("Sales"), kFieldTitleEN);
}

struct SideCase {
    const char *what;
    int nameTop;   // the name stands left of the unit line at (300, 100)
    bool titleOnCard;
    int expected;
};

TEST_F(Neighbourhood, DepartmentOrCompanyRightOfTheName) {
    const SideCase cases[] = {
        {"no title on the card", 100, false, kFieldTitle},
        {"a title elsewhere, the rows overlap", 100, true, kFieldTitle},
        {"a title elsewhere, the rows barely overlap", 120, true, kFieldCompany},
    };
    for (const SideCase &c : cases) {
        lines.clear();
        Add("王明", 100, c.nameTop, kFieldName);
        Add("技术中心", 300, 100, kFieldDepartmentOrCompany);
        if (c.titleOnCard) Add("经理", 700, 500, kFieldTitle);
        Apply();
        EXPECT_EQ(FieldOf("技术中心"), c.expected) << c.what;
    }
}

TEST_F(Neighbourhood, MobileFragmentsInOneRowAreJoined) {
    Add("138123", 100, 100, kFieldMobile);
    Add("45678", 100 + 6 * 24 + 6, 100, kFieldMobile);
    Add("13900001111", 100, 300, kFieldMobile);
    Add("13900002222", 600, 300, kFieldMobile);  // far apart: two numbers
    Apply();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Text(lines[0].recognition), "13812345678");
    EXPECT_EQ(lines[0].rect.right, 100 + 6 * 24 + 6 + 5 * 24 - 4);
    EXPECT_EQ(lines[0].assignedField, kFieldMobile);
    EXPECT_TRUE(lines[0].recognition.grayLine.IsEmpty());
    EXPECT_EQ(FieldOf("13900002222"), kFieldMobile);
}

// The third fragment's only left neighbour was joined already: it joins the
// line that took it in.
TEST_F(Neighbourhood, MobileFragmentJoinsPastARemovedNeighbour) {
    Add("13", 100, 100, kFieldMobile);
    Add("81", 150, 100, kFieldMobile);
    Add("2345", 200, 100, kFieldMobile);
    Apply();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Text(lines[0].recognition), "13812345");
    EXPECT_EQ(lines[0].rect.left, 100);
    EXPECT_EQ(lines[0].rect.right, 200 + 4 * 24 - 4);
}

struct NumberCase {
    const char *what;
    const char *above;  // "" for none
    int aboveField;
    int left;           // of the number line
    const char *number;
    int expected;
};

// An unlabelled number line under a telephone or fax line, or anywhere.
TEST_F(Neighbourhood, NumberLines) {
    const NumberCase cases[] = {
        {"under a telephone, left-aligned", "电话:010-62345678", kFieldPhone, 100, "13812345678", kFieldPhone},
        {"under a fax, left-aligned", "传真:010-62345678", kFieldFax, 105, "01062345679", kFieldFax},
        {"under a telephone, starting with two Chinese characters", "电话:010-62345678",
         kFieldPhone, 100, "手机13812345678", kFieldMobile},
        {"alone", "", kFieldNone, 100, "13812345678", kFieldPhone},
        {"few digits", "", kFieldNone, 100, "东峰大厦1号", kFieldNone},
    };
    for (const NumberCase &c : cases) {
        lines.clear();
        if (c.above[0]) Add(c.above, 100, 100, c.aboveField, 14);
        Add(c.number, c.left, 140, kFieldNone, 14);
        Apply();
        EXPECT_EQ(FieldOf(c.number), c.expected) << c.what;
    }
}

TEST_F(Neighbourhood, NumberRightOfTelephone) {
    // Close: the number continues the telephone line.
    Add("电话:010-6234", 100, 100, kFieldPhone, 14);
    Add("5678", 100 + 11 * 18 - 4 + 10, 100, kFieldNone, 14);
    Apply();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Text(lines[0].recognition), "电话:010-62345678");
    // Far: a second number of its own, the fax when the card has none.
    lines.clear();
    Add("电话:010-62345678", 100, 100, kFieldPhone, 14);
    Add("010-62345679", 600, 100, kFieldNone, 14);
    Apply();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FieldOf("010-62345679"), kFieldFax);
}

TEST_F(Neighbourhood, LineBetweenAddressLinesIsAddress) {
    Add("北京市海淀区", 100, 100, kFieldAddress);
    Add("中关村大街", 100, 140);
    Add("东峰大厦", 100, 180, kFieldAddress);
    Apply();
    EXPECT_EQ(FieldOf("中关村大街"), kFieldAddress);
}

struct TitleNeighbourCase {
    const char *what;
    int aboveField;  // the line above (aligned), or -1 for none
    int belowField;  // the line below (aligned), or -1 for none
    int expected;
};

TEST_F(Neighbourhood, LinesNextToTitles) {
    const TitleNeighbourCase cases[] = {
        {"under a title", kFieldTitle, -1, kFieldTitle},
        {"under a company, above an address", kFieldCompany, kFieldAddress, kFieldTitle},
        {"under a company alone", kFieldCompany, -1, kFieldNone},
        {"under a short name, above a title", kFieldName, kFieldTitle, kFieldTitle},
        {"under a short name, above an address", kFieldName, kFieldAddress, kFieldNone},
        {"above a title alone", -1, kFieldTitle, kFieldTitle},
        {"above a company alone", -1, kFieldCompany, kFieldNone},
    };
    for (const TitleNeighbourCase &c : cases) {
        lines.clear();
        if (c.aboveField >= 0) Add("王明", 100, 100, c.aboveField);
        Add("高级", 100, 140);
        if (c.belowField >= 0) Add("北京", 100, 180, c.belowField);
        Apply();
        EXPECT_EQ(FieldOf("高级"), c.expected) << c.what;
    }
    // Not aligned: left and right edges and centres apart.
    lines.clear();
    Add("经理", 100, 100, kFieldTitle);
    Add("高级", 300, 140);
    Apply();
    EXPECT_EQ(FieldOf("高级"), kFieldNone);
}

TEST_F(Neighbourhood, TemplateChoosesTheNameSearch) {
    auto card = [&] {
        lines.clear();
        Add("王明", 100, 100, kFieldNone, 30, 40);
        Add("经理", 100, 150, kFieldTitle);
        Add("东峰科技有限公司", 100, 300, kFieldCompany);
    };
    card();
    Apply(2);
    EXPECT_EQ(FieldOf("王明"), kFieldNone);
    card();
    Apply(1);
    EXPECT_EQ(FieldOf("王明"), kFieldName);
    card();
    Apply(0);  // title and company: Chinese search
    EXPECT_EQ(FieldOf("王明"), kFieldName);
    // English fields on the card: English search, which does not anchor on
    // a Chinese title line.
    lines.clear();
    Add("JohnSmith", 100, 100, kFieldNone, 14, 30);
    Add("Manager", 100, 140, kFieldTitleEN, 14, 24);
    Apply(0);
    EXPECT_EQ(FieldOf("JohnSmith"), kFieldNameEN);
}

TEST_F(Neighbourhood, AlignmentTest) {
    LineResult a = MakeLine("经理", 100, 100), b = MakeLine("总经理", 100, 140);
    EXPECT_TRUE(IsAlignedWith(a, b));                    // left edges
    b = MakeLine("总经理", 100 + 44 - 68, 140);
    EXPECT_TRUE(IsAlignedWith(a, b));                    // right edges
    b = MakeLine("总经理", 88, 140);
    EXPECT_TRUE(IsAlignedWith(a, b));                    // centres
    b = MakeLine("总经理", 140, 140);
    EXPECT_FALSE(IsAlignedWith(a, b));
    b = MakeLine("总经理", 100, 140, 20, 4, 40);
    EXPECT_FALSE(IsAlignedWith(a, b));                   // heights differ by a quarter
    a.assignedField = kFieldName;
    EXPECT_TRUE(IsAlignedWith(a, b));
}

// ---- Whole assignment on small cards ------------------------------------------

class WholeCard : public Neighbourhood {
protected:
    int Assign(int templateId = 1) {
        AssignmentSettings settings;
        settings.fieldRecords = &records;
        settings.templateId = templateId;
        candidates.clear();
        fieldtest::TestLineReader reader(recognizers);
        return AssignFieldsToLines(reader, lines, settings, candidates);
    }
    std::vector<FieldRecord> candidates;
};

// A title and a name printed on one line: the splitter cuts them apart, the
// title part scores again and the name finder takes the rest.
TEST_F(WholeCard, TitleAndNameOnOneLine) {
    Add("东峰科技有限公司", 100, 60, kFieldNone);
    Add("总经理  张三", 100, 140, kFieldNone, 30, 30);
    Assign();
    EXPECT_EQ(FieldOf("总经理"), kFieldTitle);
    EXPECT_EQ(FieldOf("张三"), kFieldName);
    bool nameCandidate = false;
    for (const FieldRecord &c : candidates)
        if (c.fieldType == kFieldName) {
            nameCandidate = true;
            EXPECT_EQ(Text(c.primaryLine.recognition), "张三");
        }
    EXPECT_TRUE(nameCandidate);
}

// A company name with a title word inside it stays a company; a company
// line that ends in a title is still cut or given to the title.
TEST_F(WholeCard, CompanyNameHoldingATitleWordStaysACompany) {
    Add("东峰企业管理咨询股份有限公司", 100, 60, kFieldNone, 30, 30);
    Add("王明", 100, 140, kFieldNone, 40, 40);
    Assign();
    EXPECT_EQ(FieldOf("东峰企业管理咨询股份有限公司"), kFieldCompany);
}

// An unlabelled number under a telephone line is a second telephone number;
// a mobile number there is still recognised as one by its own analyser.
TEST_F(WholeCard, UnlabelledNumbersUnderTelephone) {
    Add("电话:010-62345678", 100, 100, kFieldNone, 14);
    Add("010-62345679", 100, 140, kFieldNone, 14);
    Add("13812345678", 100, 180, kFieldNone, 14);
    Assign(2);
    EXPECT_EQ(FieldOf("010-62345679"), kFieldPhone);
    EXPECT_EQ(FieldOf("13812345678"), kFieldMobile);
}

// Lines that hold nothing to read, and a card with no line at all: no field.
TEST_F(WholeCard, BadLinesStayUnassigned) {
    lines.push_back(LineResult());  // no characters, no box
    Add("王", 100, 100);
    Add("...", 100, 140);
    Add(":)", 300, 140);
    Add(std::string(400, 'x'), 100, 200, kFieldNone, 2);
    LineResult &flat = Add("王明", 500, 300);
    for (int i = 0; i < 2; ++i) SetCharBox(flat.recognition, i, PixelRect{i * 5, 0, i * 5, 0});
    LineResult &thin = Add("张三", 500, 400);
    thin.rect.right = thin.rect.left;
    for (int templateId : {0, 1, 3}) {
        std::vector<LineResult> copy = lines;
        std::swap(copy, lines);
        EXPECT_EQ(Assign(templateId), 0) << templateId;
        for (const LineResult &l : lines) EXPECT_EQ(l.assignedField, kFieldNone) << Text(l.recognition);
        std::swap(copy, lines);
    }
    lines.clear();
    EXPECT_EQ(Assign(), 0);
    EXPECT_TRUE(lines.empty());
    Apply(1);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
