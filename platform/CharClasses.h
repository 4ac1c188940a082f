// Classes of UTF-16 code units as line recognition and field analysis tell
// them apart: ASCII digits and letters, and Chinese ideographs. Full-width
// forms (０, Ａ) are none of these; the classifier reads the ASCII ones.
#pragma once

#include <cstdint>

constexpr bool IsDigit(uint16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsUpper(uint16_t c) { return c >= u'A' && c <= u'Z'; }
constexpr bool IsLower(uint16_t c) { return c >= u'a' && c <= u'z'; }
constexpr bool IsLetter(uint16_t c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsLetterOrDigit(uint16_t c) { return IsLetter(c) || IsDigit(c); }
// An ASCII capital as its small letter; every other unit as it is.
constexpr uint16_t FoldCase(uint16_t c) { return IsUpper(c) ? static_cast<uint16_t>(c + 32) : c; }

// CJK Unified Ideographs (U+4E00..U+9FFF) and Extension A (U+3400..U+4DBF).
// The classifier's hanzi (GB2312, U+4E00..U+9FA0) all lie in the first block;
// the address dictionary also writes a few place-name characters of
// Extension A. 〇 (U+3007), which cards use as a zero, is no ideograph here.
constexpr bool IsIdeograph(uint16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}
