// Correction of a recognised Chinese address by the dictionary of
// administrative divisions: the text is matched level by level (region,
// city, district, street) and the best matching chain of names is written
// over the misread characters.
//
// The core works on a plain array of characters (their first candidates);
// CorrectAddressByDictionary is the one place that reads and writes a
// recognised line.
#pragma once

#include <vector>

#include "fields/address/AddressDictionary.h"

struct LineRecognition;

// One character of the address: its first candidates, best first (0 ends the
// list, 0xFFFF is a rejected candidate). codes[0] is the character's code.
struct AddressChar {
    static constexpr int kCandidates = 5;
    KXChar codes[kCandidates] = {0};
    // Index of the character in the caller's line, so that the caller can
    // follow deletions.
    int origin = -1;
};

// A kept chain of divisions: indices into the dictionary's region, city,
// district and street arrays; -1 where the chain stops.
struct AddressChain {
    int region = -1, city = -1, district = -1, street = -1;
};

// One matching pass over a copy of `chars`: fills the kept chains and
// returns the pass score (0 when nothing matched).
[[nodiscard]] int MatchAddressHierarchy(const CAddressDictionary &dict,
                                        const std::vector<AddressChar> &chars,
                                        std::vector<AddressChain> &chains);

// Rewrites the codes of `chars` in place and may delete characters before
// the matched address (a stray leading character, or those before "中国").
// Does nothing with an empty dictionary.
void CorrectAddressChars(const CAddressDictionary &dict, std::vector<AddressChar> &chars);

// The same on a recognised line, through its characters' records: the codes
// written become the characters' first candidates, and a deleted character
// goes with its box and choice.
void CorrectAddressByDictionary(const CAddressDictionary &dict, LineRecognition &line);
