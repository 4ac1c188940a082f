// English addresses as plain text: the label in front of one, the lines
// that continue one, the country it lies in and the postcode it prints.
//
// Every function reads a text with one entry per character of the line it
// came from (a character that is not text may stand as any non-ASCII code),
// so that the positions it answers are character indices of that line.
#pragma once

#include "platform/KxText.h"

enum class AddressCountry {
    kUnknown,
    kUnitedStates,
    kCanada,
    kUnitedKingdom,
    kSingapore,
    kAustralia,
    kGermany,      // five digits before the town
    kFourDigitEU,  // Austria, Switzerland, Belgium, Luxembourg, Denmark: four digits
    kNetherlands,  // four digits and two letters
    kJapan,
    kChina,
    kHongKong,     // prints no postcode
};

// A run of characters [start, start + length); start is -1 when none.
struct TextSpan {
    int start = -1;
    int length = 0;
    [[nodiscard]] bool Found() const { return start >= 0; }
};

// Characters an address label takes at the start of `line` ("Address:",
// "Add.", "Addr |", "A:", a lone letter or mark standing for a location
// pictogram, and the separators and spaces after it); 0 when the line starts
// with the address itself.
int AddressLabelLength(const KXString &line);

// The country `address` lies in: a country or territory named in it, else
// the shape of its last line (a US state code and ZIP, a Canadian province
// and code, an Australian state and four digits, "Singapore" and six digits,
// a British postcode); kUnknown when nothing tells.
AddressCountry FindAddressCountry(const KXString &address);

// Where the postcode of `address` stands, in the shape of the country it
// lies in (FindAddressCountry), a postcode of digits with any single spaces
// read between them; not found when the country is unknown,
// prints no postcode, or its shape does not occur. Meant for address texts
// only: a number elsewhere on a card is never taken for a postcode.
TextSpan FindAddressPostcode(const KXString &address);

// True when `line`, printed under an English address line, still belongs to
// it: a town line with a postcode of a known country, a country or territory
// name ending the line, or (`afterComma`: the address so far ends with a
// comma) any line mostly of Latin letters. Telephone, e-mail and web lines,
// and lines that hold fewer than two letters, never continue an address.
bool ContinuesEnglishAddress(const KXString &line, bool afterComma = false);

// True when `line` opens an English address with a room, unit, suite, flat,
// floor or level and its number, or with a floor written "12/F".
bool StartsEnglishAddress(const KXString &line);
