// Reading "Address.txt": which lines become regions, cities, districts and
// streets, and files that are damaged or not dictionaries at all.
#include <gtest/gtest.h>

#include <random>

#include "tests/address/AddressTestSupport.h"

namespace {

using addresstest::FileImage;

// The dictionary written out one line per entry, markers in front, so that
// a whole structure is compared at once.
std::string Outline(const CAddressDictionary &d) {
    std::string out;
    for (const auto &region : d.Regions()) {
        out += ":" + KxToUtf8(KXString(d.Text(region))) + " ";
        for (uint32_t c = region.firstChild; c < region.firstChild + region.childCount; ++c) {
            const auto &city = d.Cities()[c];
            out += KxToUtf8(KXString(d.Text(city))) + " ";
            for (uint32_t t = city.firstChild; t < city.firstChild + city.childCount; ++t) {
                const auto &district = d.Districts()[t];
                out += "\\" + KxToUtf8(KXString(d.Text(district))) + " ";
                for (uint32_t s = district.firstChild; s < district.firstChild + district.childCount; ++s)
                    out += "+" + KxToUtf8(KXString(d.Text(d.Streets()[s]))) + " ";
            }
        }
    }
    if (!out.empty()) out.pop_back();
    return out;
}

CAddressDictionary ParseBytes(const std::vector<uint8_t> &bytes) {
    CAddressDictionary d;
    d.Parse(bytes.data(), bytes.size());
    return d;
}

CAddressDictionary ParseLines(const std::vector<std::string> &lines) { return ParseBytes(FileImage(lines)); }

struct LinesCase {
    const char *what;
    std::vector<std::string> lines;
    const char *outline;
};

TEST(AddressDictionaryParse, LinesBecomeTheLevelTheirMarkerSays) {
    const LinesCase cases[] = {
        {"each level under the last line above it",
         {":江苏省", "苏州市", "\\吴中区", "+木渎镇", "+甪直镇", "\\吴江区", "南京市", ":湖北省", "武汉市"},
         ":江苏省 苏州市 \\吴中区 +木渎镇 +甪直镇 \\吴江区 南京市 :湖北省 武汉市"},
        {"markers anywhere in the line, spaces dropped",
         {"江苏省:", "苏 州 市", "吴中区\\", "木渎+镇"},
         ":江苏省 苏州市 \\吴中区 +木渎镇"},
        {"city lines before any other kind are ignored",
         {"苏州市", "南京市", ":江苏省", "无锡市"},
         ":江苏省 无锡市"},
        {"a district before the first city of its region is lost",
         {":江苏省", "\\吴中区", "+木渎镇", "苏州市", "\\吴江区"},
         ":江苏省 苏州市 \\吴江区"},
        {"a street before any district is lost",
         {":江苏省", "苏州市", "+木渎镇", "\\吴中区", "+甪直镇"},
         ":江苏省 苏州市 \\吴中区 +甪直镇"},
        {"unnamed region, city and district are not stored, nor what they hold",
         {":", "苏州市", "\\吴中区", ":江苏省", "", "\\吴江区", "南京市", "\\", "+木渎镇", "\\玄武区"},
         ":江苏省 南京市 \\玄武区"},
        {"unnamed streets are left out",
         {":江苏省", "苏州市", "\\吴中区", "+", "+ ", "+木渎镇"},
         ":江苏省 苏州市 \\吴中区 +木渎镇"},
        {"several markers: the last one counts",
         {"江苏+省:", "苏州市", "吴中区:\\", "木渎镇\\+"},
         ":江苏省 苏州市 \\吴中区 +木渎镇"},
        {"a region without cities, a city without districts",
         {":上海市", ":江苏省", "苏州市", "南京市", "\\玄武区"},
         ":上海市 :江苏省 苏州市 南京市 \\玄武区"},
        {"markers only", {":", "\\", "+", "", ":\\+"}, ""},
    };
    for (const LinesCase &c : cases) {
        EXPECT_EQ(Outline(ParseLines(c.lines)), c.outline) << c.what;
    }
}

TEST(AddressDictionaryParse, ReadingStopsAtTheEndOrAtAZeroUnit) {
    std::vector<uint8_t> bytes = FileImage({":江苏省", "苏州市", "\\吴中区", "南京市"});
    // A zero unit inside the fourth line's name: the name is cut there.
    std::vector<uint8_t> cut = bytes;
    const size_t zeroAt = cut.size() - 6;  // before the last character and CR LF
    cut[zeroAt] = cut[zeroAt + 1] = 0;
    EXPECT_EQ(Outline(ParseBytes(cut)), ":江苏省 苏州市 \\吴中区 南京");

    // The last line needs no CR LF.
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(Outline(ParseBytes(bytes)), ":江苏省 苏州市 \\吴中区 南京市");
}

TEST(AddressDictionaryParse, TheUnitAfterACarriageReturnIsSkippedUnread) {
    // CR followed by a name's first character instead of LF: that character
    // is lost, as the line feed would have been.
    KXString text = KX_TEXT("\xFEFF:江苏省\r苏州市\r\n\\吴中区");
    std::vector<uint8_t> bytes;
    for (KXChar c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    EXPECT_EQ(Outline(ParseBytes(bytes)), ":江苏省 州市 \\吴中区");
}

struct BytesCase {
    const char *what;
    std::vector<uint8_t> bytes;
    size_t regions;
};

std::vector<BytesCase> DamagedFiles() {
    const std::vector<uint8_t> good = FileImage(addresstest::SmallDictionaryLines());
    std::vector<BytesCase> cases;
    cases.push_back({"empty", {}, 0});
    cases.push_back({"one byte", {0xFF}, 0});
    cases.push_back({"byte-order mark only", {0xFF, 0xFE}, 0});
    const size_t regions = addresstest::kSmallDictionaryRegions;
    cases.push_back({"whole", good, regions});
    // Cut inside 江苏省: 北京市 and 天津市 whole, 江苏省 up to a district.
    cases.push_back({"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
                     3});
    cases.push_back({"odd length", std::vector<uint8_t>(good.begin(), good.end() - 1), regions});
    // Without the mark the first unit (':') is taken for it: the first
    // region line becomes a city line at the start and is ignored.
    cases.push_back({"no byte-order mark", std::vector<uint8_t>(good.begin() + 2, good.end()), regions - 1});
    std::vector<uint8_t> bigEndian = good;
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    cases.push_back({"big-endian", bigEndian, 0});
    return cases;
}

TEST(AddressDictionaryParse, DamagedFilesGiveAnEmptyOrPartialDictionary) {
    for (const BytesCase &c : DamagedFiles()) {
        const CAddressDictionary d = ParseBytes(c.bytes);
        EXPECT_EQ(d.Regions().size(), c.regions) << c.what;
    }
}

TEST(AddressDictionaryParse, GarbageNeverReachesOutsideTheNames) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes(rng() % 3000);
        for (uint8_t &b : bytes) {
            // Mostly markers, CR, LF, spaces and zeros, to build odd shapes.
            const uint32_t r = rng() % 16;
            const uint8_t pick[] = {':', '\\', '+', '\r', '\n', ' ', 0, 0x4E, 0x53};
            b = r < 9 ? pick[r] : uint8_t(rng());
        }
        const CAddressDictionary d = ParseBytes(bytes);
        for (const auto *level : {&d.Regions(), &d.Cities(), &d.Districts()}) {
            for (const auto &node : *level) EXPECT_GT(node.name.length, 0u);
        }
        for (const auto &region : d.Regions())
            EXPECT_LE(region.firstChild + region.childCount, d.Cities().size());
        for (const auto &city : d.Cities()) EXPECT_LE(city.firstChild + city.childCount, d.Districts().size());
        for (const auto &district : d.Districts())
            EXPECT_LE(district.firstChild + district.childCount, d.Streets().size());
        // Outline reads every name through the buffer.
        Outline(d);
    }
}

TEST(AddressDictionaryParse, VeryLongLinesAreNamesLikeAnyOther) {
    std::string name;
    for (int i = 0; i < 10000; ++i) name += "区";
    const CAddressDictionary d = ParseLines({":" + name, name, "\\" + name, "+" + name});
    ASSERT_EQ(d.Regions().size(), 1u);
    ASSERT_EQ(d.Streets().size(), 1u);
    EXPECT_EQ(d.Text(d.Streets()[0]).size(), 10000u);
}

TEST(AddressDictionaryParse, ParsingAgainReplacesTheContent) {
    CAddressDictionary d = addresstest::SmallDictionary();
    ASSERT_FALSE(d.Empty());
    const std::vector<uint8_t> other = FileImage({":上海市", "浦东新区"});
    d.Parse(other.data(), other.size());
    EXPECT_EQ(Outline(d), ":上海市 浦东新区");
    d.Parse(nullptr, 10);
    EXPECT_TRUE(d.Empty());
}

}  // namespace
