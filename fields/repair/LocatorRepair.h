// Character repair of locators: e-mail addresses and website URLs, the texts
// that say where to reach someone on the net ("address" alone, in field
// code, is the postal address). Locators are lower-case Latin text where the
// reader's worst confusions are between letters that differ only in height
// (o/O/0, l/I/1, c/e), pieces of one letter read apart (rn for m, vv for w)
// and dots lost or invented; the repair judges every character against a
// model of the line's letter heights.
#pragma once

#include <cstdint>

#include "recog/LineResult.h"

enum class LocatorForm { kEmail, kWebsite };

// Characters whose glyph rises above the x-height (or all of whose shapes
// may): '/', digits 2..9 and the tall capitals and ascender/descender
// letters; without `strict` also the capitals and letters that are tall in
// one shape and short in another ('1', 'C', 'I', 'O', 'S', 'U'..'X', 'Z',
// 'i', 'l'). Callers add 'b' where they test for tall letters.
[[nodiscard]] bool IsTallChar(uint16_t c, bool strict);
// Letters of x-height only: 'e', 'm', 'n', 'r'; without `strict` also 'c',
// 'o', 's', 'u'..'x', 'z'. Callers add 'a' where they test for short letters.
[[nodiscard]] bool IsShortLetter(uint16_t c, bool strict);
// Letters, digits, '-', '.', '_' and '@' (e-mail) or '/' (website).
[[nodiscard]] bool IsLocatorChar(uint16_t c, LocatorForm form);

// Repairs the characters of a locator of more than five characters:
// marks at the start and end, dots and dashes by their size, merges and
// splits judged by the height model, doubtful characters, the case and shape
// of look-alike letters. Ends in lower case. Shorter texts are left as read.
void RepairLocatorText(LineRecognition &line, LocatorForm form);
