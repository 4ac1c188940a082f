// The field factory and the set-up each analyser writes into its record.
#include <climits>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "fields/analysers/AddressFields.h"
#include "fields/analysers/CompanyFields.h"
#include "fields/analysers/FieldBase.h"
#include "fields/analysers/NameFields.h"
#include "fields/analysers/OtherFields.h"
#include "fields/analysers/PhoneFields.h"
#include "fields/analysers/TitleFields.h"
#include "fields/analysers/WebFields.h"

namespace {

// One row per field type: the class CreateField must build, the fieldType it writes (type 17
// writes 10), the UTF-8 name, the record's enabled flag, score threshold and line limit, and
// whether edge slots are added.
struct SetupCase {
    int type;
    const std::type_info &cls;
    int writtenType;
    const char *name;
    int enabled, threshold, maxLines;
    bool edgeSlots;
    int modeFor0, modeFor2, modeFor3;  // languageMode when made for modes 0, 2, 3
};

// Types 13 to 17 take language mode 3 for any requested mode. Every other type takes 1 for mode 0,
// then either 1 for all modes or the mode it was asked for.
const SetupCase kSetups[] = {
    {0, typeid(CName), 0, "姓名", 1, 6, 2, false, 1, 2, 3},
    {1, typeid(CTitle), 1, "职务/部门", 1, 4, 2, false, 1, 1, 1},
    {2, typeid(CMobilePhone), 2, "手机", 1, 6, 2, true, 1, 2, 3},
    {3, typeid(CCompany), 3, "公司", 1, 6, 2, false, 1, 1, 1},
    {4, typeid(CAddressKX), 4, "地址", 1, 6, 2, true, 1, 1, 1},
    {5, typeid(CPhone), 5, "电话", 1, 6, 2, true, 1, 2, 3},
    {6, typeid(CFax), 6, "传真", 1, 6, 2, true, 1, 2, 3},
    {7, typeid(CEmail), 7, "电子邮箱", 1, 6, 2, true, 1, 2, 3},
    {8, typeid(CWebsite), 8, "网址", 1, 6, 2, true, 1, 2, 3},
    {9, typeid(CPostcode), 9, "邮编", 1, 6, 2, true, 1, 2, 3},
    {10, typeid(CDepartment), 10, "部门", 0, 4, 2, false, 1, 1, 1},
    {11, typeid(CDepartmentOrCompany), 11, "部门/公司", 0, 4, 2, false, 1, 1, 1},
    {12, typeid(COtherField), 12, "其他", 1, 4, 10, true, 1, 2, 3},
    {13, typeid(CNameEN), 13, "NameEN", 0, 6, 2, false, 3, 3, 3},
    {14, typeid(CCompanyEN), 14, "公司", 0, 6, 2, false, 3, 3, 3},
    {15, typeid(CAddressEN), 15, "地址", 1, 6, 2, true, 3, 3, 3},
    {16, typeid(CTitleEN), 16, "职务/部门", 1, 4, 2, false, 3, 3, 3},
    {17, typeid(CDepartmentEN), 10, "部门", 0, 4, 2, false, 3, 3, 3},
};

TEST(CreateField, EveryTypeGetsItsAnalyserAndSetUp) {
    for (const SetupCase &c : kSetups) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        std::unique_ptr<CFieldBase> field = CreateField(1, c.type);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(typeid(*field), c.cls);
        // Every analyser starts with a label margin of 15 and an empty work image.
        EXPECT_EQ(field->labelMargin, 15);
        EXPECT_TRUE(field->workImage.IsEmpty());

        // A record that held another field's set-up is fully rewritten.
        FieldRecord record;
        // The record is first set up for the other-field type and given three keywords, so any
        // leftover would show up in one of the checked values.
        CreateField(1, kFieldOther)->InitFieldRecord(record);
        record.keywords.resize(3);
        field->InitFieldRecord(record);
        EXPECT_EQ(record.fieldType, c.writtenType);
        EXPECT_EQ(KxToUtf8(record.fieldName), c.name);
        EXPECT_EQ(record.enabled, c.enabled);
        EXPECT_EQ(record.scoreThreshold, c.threshold);
        EXPECT_EQ(record.maxLines, c.maxLines);
        std::vector<FieldKeyword> own;
        field->BuildKeywords(own);
        // The keyword count must equal what BuildKeywords gives for the same analyser.
        EXPECT_EQ(record.keywords.size(), own.size());  // its own list, not the old record's
        if (c.edgeSlots) {
            // Edge slots are a text-start slot at order 0 and a text-end slot at order 1, both
            // unset.
            ASSERT_EQ(record.edgeSlots.size(), 2u);
            EXPECT_EQ(record.edgeSlots[0].kind, EdgeSlot::kTextStart);
            EXPECT_EQ(record.edgeSlots[0].order, 0);
            EXPECT_EQ(record.edgeSlots[1].kind, EdgeSlot::kTextEnd);
            EXPECT_EQ(record.edgeSlots[1].order, 1);
            for (const EdgeSlot &s : record.edgeSlots) EXPECT_EQ(s.isSet, 0);
        } else {
            EXPECT_TRUE(record.edgeSlots.empty());
        }

        // CreateField's first argument is the requested language mode; mode 1 is the one used for
        // the record checks above.
        EXPECT_EQ(CreateField(0, c.type)->languageMode, c.modeFor0);
        EXPECT_EQ(CreateField(2, c.type)->languageMode, c.modeFor2);
        EXPECT_EQ(CreateField(3, c.type)->languageMode, c.modeFor3);
    }
}

TEST(CreateField, NoAnalyserOutsideTheFieldTypes) {
    // Types outside 0..17, including the extremes of int, produce no analyser.
    for (int type : {-1, 18, 19, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(CreateField(1, type), nullptr) << type;
}

TEST(FieldRecord, FreshRecordDefaults) {
    FieldRecord r;
    EXPECT_EQ(r.enabled, 0);
    EXPECT_EQ(r.fieldType, kFieldNone);
    EXPECT_EQ(r.fieldName[0], 0);
    EXPECT_EQ(r.scoreThreshold, 6);
    EXPECT_EQ(r.maxLines, 3);
    for (const LineResult *line : {&r.primaryLine, &r.secondaryLine}) {
        // A fresh line is assigned field 18, the first value outside the field types, with score
        // -1 and no characters.
        EXPECT_EQ(line->assignedField, 18);
        EXPECT_EQ(line->fieldScore, -1);
        EXPECT_TRUE(line->recognition.chars.empty());
    }
}

// Copies UTF-8 text into the fixed keyword array through KxCopyFixed and sets the normalise flag.
FieldKeyword Keyword(const char *text, int normalise) {
    FieldKeyword k;
    KxCopyFixed(k.text, FieldKeyword::kTextUnits, KxFromUtf8(text).c_str());
    k.normalise = static_cast<uint8_t>(normalise);
    return k;
}

// Only a marked keyword is normalised: letters are lowered, and a backslash followed by D, C, L,
// S, T or E becomes the matching pattern unit, while any other backslash stays literal.
TEST(NormaliseKeywords, EscapesAndCaseOnlyWhenMarked) {
    const KXString D(1, kPatternDigit), C(1, kPatternUpper), L(1, kPatternLower),
        S(1, kPatternIdeograph), T(1, kPatternIdeographAlt), E(1, kPatternLineEnd);
    struct Case {
        const char *text;
        int normalise;
        KXString expected;
    } cases[] = {
        {"13\\D\\D", 1, KX_TEXT("13") + D + D},
        {"13\\D\\D", 0, KX_TEXT("13\\D\\D")},  // unmarked: the backslash stays literal
        {"Tel\\E", 1, KX_TEXT("tel") + E},
        {"\\C\\L\\S\\T", 1, C + L + S + T},
        {"\\d\\x", 1, KX_TEXT("\\d\\x")},       // lower-case escape letters are no escapes
        {"E-MAIL\\", 1, KX_TEXT("e-mail\\")},   // a last backslash stays
        {"传真**", 1, KX_TEXT("传真**")},
        {"\\\\D", 1, KX_TEXT("\\") + D},        // the first backslash has no escape letter
    };
    for (const Case &c : cases) {
        std::vector<FieldKeyword> list = {Keyword(c.text, c.normalise)};
        NormaliseKeywords(list);
        EXPECT_EQ(KXString(list[0].text), c.expected) << c.text;
        // Normalising must keep the array's last unit a terminator.
        EXPECT_EQ(list[0].text[FieldKeyword::kTextUnits - 1], 0);
    }
}

// A keyword filled to its last unit with backslash-D pairs and no terminator. Normalising must
// stay within the array and yield 25 units that begin with a pattern digit.
TEST(NormaliseKeywords, FullFieldWithoutTerminatorStaysInside) {
    FieldKeyword k;
    for (int i = 0; i < FieldKeyword::kTextUnits; ++i) k.text[i] = i % 2 ? KX_TEXT('D') : KX_TEXT('\\');
    k.normalise = 1;
    std::vector<FieldKeyword> list = {k};
    NormaliseKeywords(list);
    EXPECT_EQ(KxLength(list[0].text, FieldKeyword::kTextUnits), 25u);
    EXPECT_EQ(list[0].text[0], kPatternDigit);
}

}  // namespace
