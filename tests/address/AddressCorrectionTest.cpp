// Correcting recognised addresses against the dictionary: a small dictionary
// of real divisions for the rules, and the full built "Address.txt" for real
// addresses of the sample cards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "recog/LineResult.h"
#include "tests/address/AddressTestSupport.h"

namespace {

using addresstest::Chars;
using addresstest::Utf8;

class AddressCorrection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dict_ = new CAddressDictionary(addresstest::SmallDictionary()); }
    static void TearDownTestSuite() {
        delete dict_;
        dict_ = nullptr;
    }

    std::string Correct(const std::string &text) const {
        std::vector<AddressChar> chars = Chars(text);
        CorrectAddressChars(*dict_, chars);
        return Utf8(chars);
    }

    static CAddressDictionary *dict_;
};

CAddressDictionary *AddressCorrection::dict_ = nullptr;

struct CorrectionCase {
    const char *what;
    const char *read;
    const char *expected;
};

TEST_F(AddressCorrection, RewritesMisreadDivisionNames) {
    const CorrectionCase cases[] = {
        {"correct text stays", "江苏省苏州市吴中区人民路1202号", "江苏省苏州市吴中区人民路1202号"},
        {"district suffix read as a look-alike", "江苏省苏州市吴中叹人民路1202号", "江苏省苏州市吴中区人民路1202号"},
        {"suffix read as 医", "湖北省武汉市江岸医光谷大道323号", "湖北省武汉市江岸区光谷大道323号"},
        {"first character of a district", "江苏省苏州市昊中区人民路1202号", "江苏省苏州市吴中区人民路1202号"},
        {"city before the district, no province", "苏州市吴中区人民路1202号", "苏州市吴中区人民路1202号"},
        {"a 市 read as 币 at the end of the matched name", "湖北省武汉币", "湖北省武汉市"},
        {"a county's 县 read as 币", "湖北省宜昌市远安币", "湖北省宜昌市远安县"},
        {"municipality: district as city", "北京市海淀叹学院路", "北京市海淀区学院路"},
        {"a stray first character is deleted", "·北京市海淀区学院路", "北京市海淀区学院路"},
        {"中国 before the address stays", "中国北京市海淀区", "中国北京市海淀区"},
        {"what stands between 中国 and the address goes", "中国·北京市海淀区", "中国北京市海淀区"},
        {"a misread 中 of 中国 is repaired", "申国北京市海淀区", "中国北京市海淀区"},
        {"nothing matched", "Room 1018, 10/F", "Room 1018, 10/F"},
        {"too short to cut", "京", "京"},
        {"empty", "", ""},
    };
    for (const CorrectionCase &c : cases) EXPECT_EQ(Correct(c.read), c.expected) << c.what;
}

// Where the text holds other words than the matched name between two of its
// characters, those words are not overwritten.
TEST_F(AddressCorrection, LeavesOtherWordsBetweenMatchedCharacters) {
    // 金水区 matches by 金水 of the road further on; 郑东新区 is no 金水区.
    EXPECT_EQ(Correct("河南省郑州市郑东新区金水路56号"), "河南省郑州市郑东新区金水路56号");
    // A 市 that the text leaves out stays out.
    EXPECT_EQ(Correct("北京海淀区学院路"), "北京海淀区学院路");
    EXPECT_EQ(Correct("江苏省苏州市工业园区苏州大道"), "江苏省苏州市工业园区苏州大道");
}

// Two districts match equally; a later candidate of the character between
// them decides, and the text takes that candidate.
TEST_F(AddressCorrection, OtherCandidatesDecideBetweenTiedNames) {
    std::vector<AddressChar> chars = Chars("江苏省苏州市吴口区人民路");
    chars[7].codes[1] = KX_TEXT('中');
    chars[7].codes[2] = KX_TEXT('江');
    CorrectAddressChars(*dict_, chars);
    EXPECT_EQ(Utf8(chars), "江苏省苏州市吴中区人民路");
    EXPECT_EQ(chars[7].codes[1], KX_TEXT('中'));  // the other candidates stay
}

TEST_F(AddressCorrection, MatchKeepsTheChainOfDivisions) {
    std::vector<AddressChain> chains;
    const int score = MatchAddressHierarchy(*dict_, Chars("江苏省苏州市吴中区木渎镇金山路"), chains);
    ASSERT_EQ(chains.size(), 1u);
    const AddressChain &c = chains[0];
    EXPECT_EQ(KxToUtf8(KXString(dict_->Text(dict_->Regions()[size_t(c.region)]))), "江苏省");
    EXPECT_EQ(KxToUtf8(KXString(dict_->Text(dict_->Cities()[size_t(c.city)]))), "苏州市");
    EXPECT_EQ(KxToUtf8(KXString(dict_->Text(dict_->Districts()[size_t(c.district)]))), "吴中区");
    EXPECT_EQ(KxToUtf8(KXString(dict_->Text(dict_->Streets()[size_t(c.street)]))), "木渎镇");
    // Region with city (600) plus district with street (600).
    EXPECT_EQ(score, 1200);

    EXPECT_EQ(MatchAddressHierarchy(*dict_, Chars("Room 1018"), chains), 0);
    EXPECT_TRUE(chains.empty());
}

TEST_F(AddressCorrection, EmptyDictionaryChangesNothing) {
    const CAddressDictionary empty;
    std::vector<AddressChar> chars = Chars("江苏省苏州市吴中叹");
    CorrectAddressChars(empty, chars);
    EXPECT_EQ(Utf8(chars), "江苏省苏州市吴中叹");
    std::vector<AddressChain> chains;
    EXPECT_EQ(MatchAddressHierarchy(empty, chars, chains), 0);
}

// On a recognised line a deleted character takes its box and choice along;
// the written codes become the first candidates.
TEST_F(AddressCorrection, LineKeepsEachCharacterWhole) {
    LineRecognition line;
    const KXString text = KxFromUtf8("·北京市海淀叹学院路");
    for (size_t i = 0; i < text.size(); ++i) {
        CharReading c;
        c.candidates.codes[0] = text[i];
        c.candidates.codes[1] = KX_TEXT('X');
        c.candidates.box.left = int32_t(10 * i);
        c.box = PixelRect{int(10 * i), 0, int(10 * i + 9), 9};
        c.choice.score = int(i);
        line.chars.push_back(c);
    }
    CorrectAddressByDictionary(*dict_, line);
    ASSERT_EQ(line.chars.size(), text.size() - 1);
    KXString after;
    for (const CharReading &c : line.chars) after.push_back(c.candidates.codes[0]);
    EXPECT_EQ(KxToUtf8(after), "北京市海淀区学院路");
    for (size_t i = 0; i < line.chars.size(); ++i) {
        EXPECT_EQ(line.chars[i].candidates.box.left, int32_t(10 * (i + 1)));
        EXPECT_EQ(line.chars[i].box.left, int(10 * (i + 1)));
        EXPECT_EQ(line.chars[i].choice.score, int(i + 1));
        EXPECT_EQ(line.chars[i].candidates.codes[1], KX_TEXT('X'));
    }
}

// The built dictionary on addresses of the sample cards.
class FullDictionary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dict_ = new CAddressDictionary;
        // A folder without the file leaves the dictionary empty: SetUp skips.
        if (!dict_->ReadFromFolder(KxFromUtf8(addresstest::BuiltDataFolder()).c_str())) dict_->Clear();
    }
    static void TearDownTestSuite() {
        delete dict_;
        dict_ = nullptr;
    }
    void SetUp() override {
        if (dict_->Empty()) {
            const char *ci = std::getenv("CI");
            if (ci && !std::strcmp(ci, "true"))
                FAIL() << "no Address.txt in " << addresstest::BuiltDataFolder()
                       << " (tools/build-data.sh builds it)";
            GTEST_SKIP() << "no Address.txt in " << addresstest::BuiltDataFolder();
        }
    }
    static CAddressDictionary *dict_;
};

CAddressDictionary *FullDictionary::dict_ = nullptr;

TEST_F(FullDictionary, HoldsEveryLevel) {
    EXPECT_EQ(dict_->Regions().size(), 34u);
    EXPECT_GT(dict_->Cities().size(), 400u);
    EXPECT_GT(dict_->Districts().size(), 5000u);
    EXPECT_GT(dict_->Streets().size(), 25000u);
    EXPECT_LT(dict_->MemoryBytes(), size_t(4) << 20);
}

TEST_F(FullDictionary, CorrectsRealAddresses) {
    const CorrectionCase cases[] = {
        {"correct", "陕西省西安市碑林区高新路30号凯汇广场A座2203", "陕西省西安市碑林区高新路30号凯汇广场A座2203"},
        {"correct, no province", "无锡市梁溪区太湖大道42号金融创业园18层1809室",
         "无锡市梁溪区太湖大道42号金融创业园18层1809室"},
        {"correct, town as district", "东莞市长安镇东莞大道25号蓝威启科技园C座2808",
         "东莞市长安镇东莞大道25号蓝威启科技园C座2808"},
        {"district suffix", "湖北省武汉市武昌医中南路54号时代大厦10层1014室",
         "湖北省武汉市武昌区中南路54号时代大厦10层1014室"},
        {"district character", "山东省济南市历卞区泉城路279号", "山东省济南市历下区泉城路279号"},
        {"municipal district", "重庆市渝北叹建新北路297号", "重庆市渝北区建新北路297号"},
        {"town", "广东省东莞市长妾镇东莞大道25号", "广东省东莞市长安镇东莞大道25号"},
        {"road name that resembles a sub-district is left", "苏州市姑苏区金鸡湖大道3号810室",
         "苏州市姑苏区金鸡湖大道3号810室"},
    };
    for (const CorrectionCase &c : cases) {
        std::vector<AddressChar> chars = Chars(c.read);
        CorrectAddressChars(*dict_, chars);
        EXPECT_EQ(Utf8(chars), c.expected) << c.what;
    }
}

}  // namespace
