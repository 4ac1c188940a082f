/*
 * Table-driven checks that GroupOfCode puts single UTF-16 codes into one character-group bit, or 0
 * when a code is in no group, and that GroupsOfRange turns the range values the system passes into
 * group masks, with 0 meaning refused.
 */
#include <gtest/gtest.h>

#include "kernel/CharGroups.h"

using namespace glyph;

TEST(CharGroups, CodesFallIntoTheirGroup) {
    // Groups are probed at their ends where shown; space, DEL, 0, 0xFFFF and a surrogate must fall
    // in no group.
    const struct { uint16_t code; uint8_t group; } cases[] = {
        {'0', kGroupDigit}, {'9', kGroupDigit}, {'A', kGroupLatin}, {'z', kGroupLatin},
        {'@', kGroupAsciiPunct}, {'~', kGroupAsciiPunct}, {'!', kGroupAsciiPunct},
        {0x4E00, kGroupHanzi}, {0x9F44, kGroupHanzi}, {0x3007, kGroupHanzi},
        {0xFF0C, kGroupWideSymbol}, {0x3002, kGroupWideSymbol}, {0x2014, kGroupWideSymbol}, {0x00B7, kGroupWideSymbol},
        {' ', 0}, {0x7F, 0}, {0, 0}, {0xFFFF, 0}, {0xD800, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(GroupOfCode(c.code), c.group) << std::hex << c.code;
}

TEST(CharGroups, RangesTheSystemPassesSelectTheRightGroups) {
    const uint8_t english = kGroupDigit | kGroupLatin | kGroupAsciiPunct;
    // Values 1 to 3, 255, 257 and 511 expect every group, 256 only the ASCII groups, and a value
    // that is already a group mask passes through; zero, negative, 0x80, 0x200 and high-bit values
    // give 0.
    const struct { int range; uint8_t groups; } cases[] = {
        {255, kAllGroups}, {1, kAllGroups}, {2, kAllGroups}, {3, kAllGroups},
        {256, english}, {257, kAllGroups}, {511, kAllGroups},
        {kGroupDigit, kGroupDigit}, {kGroupHanzi | kGroupWideSymbol, kGroupHanzi | kGroupWideSymbol},
        {0, 0}, {-1, 0}, {0x80, 0}, {0x200, 0}, {0x7FFFFE00, 0}, {int(0x80000000u), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(GroupsOfRange(c.range), c.groups) << c.range;
}
