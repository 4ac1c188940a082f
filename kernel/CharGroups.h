// Character groups behind the range codes of ZYRAX_SetRange.
#pragma once

#include <cstdint>

namespace glyph {

enum CharGroup : uint8_t {
    kGroupDigit = 0x04,
    kGroupLatin = 0x08,
    kGroupAsciiPunct = 0x10,
    kGroupWideSymbol = 0x20,
    kGroupHanzi = 0x40,
};
constexpr uint8_t kAllGroups = kGroupDigit | kGroupLatin | kGroupAsciiPunct | kGroupWideSymbol | kGroupHanzi;

// Group of one UTF-16 code; 0 for codes that belong to no group.
uint8_t GroupOfCode(uint16_t code);

// Groups a range code selects (0 when it selects nothing).
uint8_t GroupsOfRange(int range);

}  // namespace glyph
