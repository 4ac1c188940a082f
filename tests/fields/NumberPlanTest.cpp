// Numbers judged by their countries' numbering plans: the country and use
// of a number, the countries a card points to, another country's number on a
// Chinese or an English card, and telephone records the plan makes mobile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/analysers/PhoneFields.h"
#include "fields/analysers/NumberPlan.h"
#include "platform/KxText.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

KXString U(const std::string &utf8) { return KxFromUtf8(utf8); }

const std::vector<std::string> kChinese = {"CN"};
const std::vector<std::string> kEnglish = {"US", "GB", "SG", "HK"};

TEST(NumberPlan, JudgesCountryAndUse) {
    struct Case {
        const std::vector<std::string> &regions;
        const char *number;
        bool valid;
        NumberUse use;
        const char *region;
    } cases[] = {
        {kChinese, "0531-87250849", true, NumberUse::kLandline, "CN"},
        {kChinese, "19188824691", true, NumberUse::kMobile, "CN"},
        // A trunk 0 misread in front of a mobile number is still that number.
        {kChinese, "019-188824691", true, NumberUse::kMobile, "CN"},
        {kChinese, "400-820-5532", true, NumberUse::kService, "CN"},
        {kChinese, "027 3604 6246转265", true, NumberUse::kLandline, "CN"},
        {kChinese, "+852 6957 7405", true, NumberUse::kMobile, "HK"},
        {kEnglish, "07922 845883", true, NumberUse::kMobile, "GB"},
        {kEnglish, "+44 (0)1223 708 828", true, NumberUse::kLandline, "GB"},
        {kEnglish, "(415) 577-9116", true, NumberUse::kEither, "US"},
        {kEnglish, "+1 215 399 3209 x713", true, NumberUse::kEither, "US"},
        {kEnglish, "Tel: +65 6302 2659", true, NumberUse::kLandline, "SG"},
        // A country code in brackets where '+' was meant.
        {kEnglish, "(852) 6957 7405", true, NumberUse::kMobile, "HK"},
        {kEnglish, "(86)13912345678", true, NumberUse::kMobile, "CN"},
        {kEnglish, "0(415)577-9116", false, NumberUse::kUnknown, ""},
        {kEnglish, "", false, NumberUse::kUnknown, ""},
        {kEnglish, "Tel:", false, NumberUse::kUnknown, ""},
        {kEnglish, "++++++++++", false, NumberUse::kUnknown, ""},
        {kEnglish, "1234567890123456789012345678901234567890", false, NumberUse::kUnknown, ""},
    };
    for (const Case &c : cases) {
        const NumberJudgement j = CNumberPlan(c.regions).Judge(U(c.number));
        EXPECT_EQ(j.valid, c.valid) << c.number;
        EXPECT_EQ(j.use, c.use) << c.number;
        EXPECT_EQ(j.region, c.region) << c.number;
    }
    EXPECT_FALSE(CNumberPlan(kEnglish).Judge(KXString(10000, KX_TEXT('7'))).valid);
    EXPECT_EQ(CNumberPlan(std::vector<std::string>{}).Regions(), kChinese);
}

TEST(NumberPlan, CardRegionsComeFromWhatTheCardPrints) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        bool chinese;
        std::vector<std::string> first;  // the regions the plan begins with
    } cases[] = {
        {"British codes and domain", {"Tel: +44 1223 403 759", "kp@sunrise.co.uk"}, false, {"GB", "US"}},
        {"a US address", {"1980 First Avenue, San Jose, CA 95171"}, false, {"US", "GB"}},
        {"Singapore twice, Hong Kong once",
         {"+852 2063 5086", "+65 6302 2659", "Singapore 079900"}, false, {"SG", "HK", "US"}},
        {"nothing to go by", {"Mark Nakamura", "Chief Technology Officer"}, false, {"US", "GB"}},
        {"a Chinese card keeps China first", {"电话：+852 2063 5086"}, true, {"CN", "HK"}},
        {"hostile lines", {std::string(5000, '+'), "+", "+999", "www.", "a."}, false, {"US"}},
    };
    for (const Case &c : cases) {
        std::vector<KXString> lines;
        for (const std::string &l : c.lines) lines.push_back(U(l));
        const CNumberPlan plan = CNumberPlan::ForCard(lines, c.chinese);
        ASSERT_GE(plan.Regions().size(), c.first.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(plan.Regions().begin(),
                                           plan.Regions().begin() + static_cast<long>(c.first.size())),
                  c.first)
            << c.name;
    }
}

// A Chinese card reads a number valid nowhere as Chinese (its repairs may
// mend it); an English card leaves it as printed.
TEST(NumberPlan, ForeignNumbers) {
    const CNumberPlan chinese(kChinese), english(kEnglish);
    EXPECT_FALSE(chinese.IsForeign(U("0531-87250849")));
    EXPECT_TRUE(chinese.IsForeign(U("+852 6957 7405")));
    EXPECT_FALSE(chinese.IsForeign(U("0592-3571280")));
    EXPECT_FALSE(chinese.IsForeign(U("12")));
    EXPECT_TRUE(english.IsForeign(U("12")));
    EXPECT_FALSE(english.IsForeign(U("+86 531 8725 0849")));
}

TEST(NumberPlan, TelephoneRecordsThePlanMakesMobileBecomeMobile) {
    struct Case {
        int type;
        const char *text;
        int reported;
    } cases[] = {
        {kFieldPhone, "07922845883", kFieldMobile},
        {kFieldPhone, "+85269577405", kFieldMobile},
        {kFieldPhone, "(415)577-9116", kFieldPhone},  // the plan cannot tell: the label holds
        {kFieldPhone, "01223483303", kFieldPhone},
        {kFieldFax, "07922845883", kFieldFax},
        {kFieldMobile, "(415)577-9116", kFieldMobile},
    };
    std::vector<FieldRecord> records;
    for (const Case &c : cases) {
        FieldRecord record;
        record.fieldType = c.type;
        record.secondaryLine = fieldtest::MakeLine(c.text);
        records.push_back(record);
    }
    RetypeMobileNumbers(records, CNumberPlan({"GB", "US"}));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].fieldType, cases[i].reported) << cases[i].text;
}

// A trunk 0 read twice goes when the plan says the rest is a number of
// China and the whole no number at all; an international call keeps its 00.
TEST(NumberPlan, DoubledTrunkZeroOfAChineseNumber) {
    const CNumberPlan chinese(kChinese);
    const std::vector<FieldRecord> templ = fieldtest::TemplateFieldRecords(0, 1);
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"00531-29522736", "0531-29522736"},
        {"0531-29522736", "0531-29522736"},
    };
    for (const auto &c : cases) {
        std::vector<FieldRecord> records{templ[kFieldPhone]};
        records[0].primaryLine = records[0].secondaryLine = fieldtest::MakeLine(c.text);
        CPhone phone(1);
        phone.numberPlan = &chinese;
        EXPECT_TRUE(phone.PostProcessField(records, 0, 0).Kept()) << c.text;
        EXPECT_EQ(fieldtest::Text(records[0].secondaryLine.recognition), c.expected) << c.text;
    }
    std::vector<FieldRecord> records{templ[kFieldPhone]};
    records[0].primaryLine = records[0].secondaryLine = fieldtest::MakeLine("0044-1223-708828");
    CPhone phone(1);
    phone.numberPlan = &chinese;
    (void)phone.PostProcessField(records, 0, 0);
    EXPECT_EQ(fieldtest::Text(records[0].secondaryLine.recognition).substr(0, 2), "00");
}

}  // namespace
