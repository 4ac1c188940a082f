/*
 * Maps a UTF-16 code to a single group bit, and a range bit set to a group mask. Digits and
 * letters are tested before the wider 0x21–0x7E punctuation span, so each ASCII code lands in
 * exactly one group.
 */
#include "kernel/CharGroups.h"

namespace glyph {

uint8_t GroupOfCode(uint16_t code) {
    if (code >= '0' && code <= '9') return kGroupDigit;
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return kGroupLatin;
    if (code > 0x20 && code < 0x7F) return kGroupAsciiPunct;
    if ((code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3400 && code <= 0x4DBF) ||
        (code >= 0xF900 && code <= 0xFAFF) || code == 0x3007)
        return kGroupHanzi;
    // Surrogate halves and 0xFFFF fall through to group 0.
    if (code >= 0x80 && code != 0xFFFF && (code < 0xD800 || code > 0xDFFF)) return kGroupWideSymbol;
    return 0;
}

uint8_t GroupsOfRange(int range) {
    if (range <= 0) return 0;
    uint8_t groups = 0;
    if (range & 0x003) groups |= kAllGroups;  // Chinese text reads everything
    groups |= uint8_t(range & (kGroupDigit | kGroupLatin | kGroupAsciiPunct | kGroupWideSymbol | kGroupHanzi));
    if (range & 0x100) groups |= kGroupDigit | kGroupLatin | kGroupAsciiPunct;
    return groups;
}

}  // namespace glyph
