/*
 * Checks the character-class predicates on the code units at and just outside each range: ASCII
 * digits, ASCII upper and lower letters, and ideographs in U+3400–U+4DBF and U+4E00–U+9FFF.
 * IsLetter and IsLetterOrDigit are expected to equal unions of the basic flags, so they must agree
 * with IsDigit, IsUpper and IsLower on every case. The full-width zero and 〇 are outside every
 * class here.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/CharClasses.h"

// Each class at and just beyond its edges.
TEST(CharClasses, EdgesOfEachClass) {
    // Each row gives one code unit and the four flags it must have. '/', ':', '@', '[', '`' and
    // '{' sit next to the ASCII ranges.
    struct Case {
        uint16_t code;
        bool digit, upper, lower, ideograph;
    } cases[] = {
        {u'/', false, false, false, false}, {u'0', true, false, false, false},
        {u'9', true, false, false, false},  {u':', false, false, false, false},
        {u'@', false, false, false, false}, {u'A', false, true, false, false},
        {u'Z', false, true, false, false},  {u'[', false, false, false, false},
        {u'`', false, false, false, false}, {u'a', false, false, true, false},
        {u'z', false, false, true, false},  {u'{', false, false, false, false},
        {0xFF10, false, false, false, false},  // full-width 0
        {0x3007, false, false, false, false},  // 〇, a zero on cards
        {0x33FF, false, false, false, false}, {0x3400, false, false, false, true},
        {0x4DBF, false, false, false, true},  {0x4DC0, false, false, false, false},  // hexagrams
        {0x4E00, false, false, false, true},  {0x9FA5, false, false, false, true},
        {0x9FFF, false, false, false, true},  {0xA000, false, false, false, false},
    };
    for (const Case &c : cases) {
        // Hexadecimal output identifies the failing code unit.
        EXPECT_EQ(IsDigit(c.code), c.digit) << std::hex << c.code;
        EXPECT_EQ(IsUpper(c.code), c.upper) << std::hex << c.code;
        EXPECT_EQ(IsLower(c.code), c.lower) << std::hex << c.code;
        EXPECT_EQ(IsLetter(c.code), c.upper || c.lower) << std::hex << c.code;
        EXPECT_EQ(IsLetterOrDigit(c.code), c.upper || c.lower || c.digit) << std::hex << c.code;
        EXPECT_EQ(IsIdeograph(c.code), c.ideograph) << std::hex << c.code;
    }
}
