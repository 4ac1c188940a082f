// English addresses as text: labels, the lines that continue an address,
// and postcodes in the shape of the address's country.

#include <gtest/gtest.h>

#include <string>

#include "fields/address/EnglishAddress.h"
#include "platform/TextConvert.h"

namespace {

// Test strings are written as UTF-8 and converted to the UTF-16 text the address functions take.
KXString T(const std::string &utf8) { return Utf8ToUtf16(utf8); }

// The span's offsets count UTF-16 units but are applied to the UTF-8 string; the two agree only
// because every address in these cases is ASCII. A span that is not found gives the empty string.
std::string PostcodeOf(const std::string &address) {
    const TextSpan span = FindAddressPostcode(T(address));
    return span.Found() ? address.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length))
                        : std::string();
}

TEST(EnglishAddress, PostcodeTakesTheShapeOfTheAddressCountry) {
    struct Case {
        const char *address;
        const char *postcode;
    };
    // The expected postcode is the exact substring, spaces included: "6 2704", split by the
    // reading, is returned as one span rather than just "2704".
    const Case cases[] = {
        {"500 Harbor Boulevard, Springfield, IL 62704", "62704"},
        {"12 Elm Road, Suite 300, Portland, OR 97205-1234", "97205-1234"},
        {"88 Maple Crescent, Toronto, ON M5V 2T6, Canada", "M5V 2T6"},
        {"14 Mill Lane, Leeds LS1 4AP", "LS1 4AP"},
        // Words run together or split by the reading.
        {"14 Mill Lane, LeedsLS1 4AP", "LS1 4AP"},
        {"500 Harbor Boulevard, Springfield, IL 6 2704", "6 2704"},
        {"Flat 2, 9 Quarry Row, Bristol BS8 1QU, United Kingdom", "BS8 1QU"},
        {"9 Kallang Avenue, #04-12 Riverside House, Singapore 339411", "339411"},
        {"25 Wattle Street, Sydney NSW 2000, Australia", "2000"},
        {"Lindenweg 7, 10115 Berlin, Germany", "10115"},
        {"Seestrasse 3, 8001 Zurich, Switzerland", "8001"},
        {"Keizersgracht 12, 1015 CX Amsterdam, Netherlands", "1015 CX"},
        {"2-3-1 Marunouchi, Chiyoda-ku, Tokyo 100-0005, Japan", "100-0005"},
        {"No. 8 Garden Road, Haidian District, Beijing 100080, China", "100080"},
        // Hong Kong prints none; a country named inside a building's name
        // does not count.
        {"Room 12, 3/F, China Pearl Building, 18 Kent Road, Kowloon Tong, Hong Kong", ""},
        // No country tells the shape: no number is taken for a postcode.
        {"Room 5, Ocean Tower, 12345 Lake Road", ""},
        {"7 Orchard Row, Riverton", ""},
        {"", ""},
    };
    // The address goes in as one line; the postcode is found from the country that
    // FindAddressCountry would settle on.
    for (const Case &c : cases) EXPECT_EQ(PostcodeOf(c.address), c.postcode) << c.address;
}

TEST(EnglishAddress, CountryComesFromItsNameOrItsPostcodeShape) {
    // "TX 77072" names no country, so the state and five-digit shape must be what selects the
    // United States.
    EXPECT_EQ(FindAddressCountry(T("Houston, TX 77072")), AddressCountry::kUnitedStates);
    // No country is named here either; the shape of "CB2 1TW" is what gives the United Kingdom.
    EXPECT_EQ(FindAddressCountry(T("Cambridge CB2 1TW")), AddressCountry::kUnitedKingdom);
    EXPECT_EQ(FindAddressCountry(T("Singapore 068945")), AddressCountry::kSingapore);
    EXPECT_EQ(FindAddressCountry(T("Hobart TAS 7000")), AddressCountry::kAustralia);
    // "China" appears inside the building's name, yet the result is Hong Kong, so a country word
    // buried in a name must not win.
    EXPECT_EQ(FindAddressCountry(T("China Pearl Building, 4 Hill Road, Hong Kong")), AddressCountry::kHongKong);
    // A street alone carries neither a name nor a postcode shape, and the result is kUnknown.
    EXPECT_EQ(FindAddressCountry(T("4 Hill Road")), AddressCountry::kUnknown);
}

TEST(EnglishAddress, LabelsAreCutOffTheFirstLine) {
    struct Case {
        const char *line;
        const char *rest;
    };
    // Labels are recognised with or without a separator and in short forms ("Add.", "Addr", "A:").
    // A word that only begins with the letters ("Addison") is kept, as is a line that is nothing
    // but the label. A lone leading digit is dropped only when a house number follows it, so "9
    // Queen Street" and "5 10th Avenue" stay whole.
    const Case cases[] = {
        {"Address | 12 Elm Road", "12 Elm Road"}, {"Address: 12 Elm Road", "12 Elm Road"},
        {"Address 12 Elm Road", "12 Elm Road"},   {"Add. Room 5, 3/F", "Room 5, 3/F"},
        {"Addr 12 Elm Road", "12 Elm Road"},      {"A: Unit 4, 2 Mill Lane", "Unit 4, 2 Mill Lane"},
        {"A | 12 Elm Road", "12 Elm Road"},       {"12 Elm Road", "12 Elm Road"},
        {"Addison Road 4", "Addison Road 4"},     {"Room 5, 3/F", "Room 5, 3/F"},
        {"Address", "Address"},
        // A location pin read as a digit in front of the house number.
        {"9 1980 First Avenue", "1980 First Avenue"}, {"9 Queen Street", "9 Queen Street"},
        {"12 34 Elm Road", "12 34 Elm Road"}, {"9 Room5010, 50/F", "Room5010, 50/F"},
        {"| Austin, TX 78767", "Austin, TX 78767"}, {"I Cambridge CB2 3FW", "Cambridge CB2 3FW"},
        {"5 10th Avenue", "5 10th Avenue"},
    };
    // AddressLabelLength returns how many leading units to skip; because the lines are ASCII, that
    // count cuts the UTF-8 string at the same place.
    for (const Case &c : cases) {
        const std::string line = c.line;
        EXPECT_EQ(line.substr(static_cast<size_t>(AddressLabelLength(T(line)))), c.rest) << line;
    }
}

// The flag tells ContinuesEnglishAddress whether the previous line ended with a comma. A
// district-and-city line continues only when the flag is set, while town-with-postcode and country
// lines continue without it.
TEST(EnglishAddress, OnlyTownCountryAndCommaLinesContinueAnAddress) {
    struct Case {
        const char *line;
        bool afterComma;
        bool continues;
    };
    // Telephone, e-mail, digit-only and Chinese lines are refused even after a comma, however much
    // of a postcode they contain.
    const Case cases[] = {
        {"Springfield, IL 62704", false, true},
        {"Leeds LS1 4AP", false, true},
        {"United Kingdom", false, true},
        {"Kwun Tong, Hong Kong", false, true},
        {"Haidian District, Beijing", true, true},
        {"Haidian District, Beijing", false, false},
        {"Marketing Manager", false, false},
        // A postcode-shaped number in a telephone line is no town line.
        {"Tel: 94105 2231", false, false},
        {"T. +1 415 555 0100, CA 94105", true, false},
        {"sales@harbor-example.com", true, false},
        // Lines of digits alone, however long.
        {"62704", true, false},
        {"1234567890123456789012345678901234567890", true, false},
        {"北京市海淀区", true, false},
        {"", true, false},
    };
    // The same text can give different answers depending on the flag, so both inputs are part of
    // each case.
    for (const Case &c : cases)
        EXPECT_EQ(ContinuesEnglishAddress(T(c.line), c.afterComma), c.continues) << c.line;
}

TEST(EnglishAddress, RoomUnitAndFloorLinesOpenAnAddress) {
    // Unit, suite and floor markers ("3/F", "21/F") open an address, whether they lead the line or
    // follow a unit number.
    EXPECT_TRUE(StartsEnglishAddress(T("Unit 12, 3/F, Kiu Fu Building")));
    EXPECT_TRUE(StartsEnglishAddress(T("Suite 300, 12 Elm Road")));
    EXPECT_TRUE(StartsEnglishAddress(T("21/F, Pearl Tower")));
    // "Roomy" only begins with the letters of "Room", and in "Peter Unit" the word does not lead
    // the line; neither opens an address.
    EXPECT_FALSE(StartsEnglishAddress(T("Roomy Interiors Ltd")));
    EXPECT_FALSE(StartsEnglishAddress(T("Peter Unit")));
}

}  // namespace
