// Real Chinese addresses from the sample cards' truth files, and misreadings
// of them made by swapping characters for look-alikes, as the classifier
// confuses them. Shared by the correction benchmark and its measuring
// program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fields/address/AddressCorrection.h"

namespace addresssamples {

// Distinct addresses holding Chinese characters, from CARDS_DIR/truth.jsonl
// and CARDS_DIR/dev/truth.jsonl, in file order.
std::vector<KXString> LoadChineseAddresses(const std::string &cardsDir);

// Characters as a recogniser would return them for a correct reading: each
// character first, look-alikes after it.
std::vector<AddressChar> AsRead(const KXString &text);

// A misreading of `text`: `count` characters that have look-alikes are read
// as one, with the true character among the later candidates of most of them
// (the second, third or none, chosen by `seed`). Returns the characters;
// fewer than `count` are changed when the text has too few look-alikes.
std::vector<AddressChar> Misread(const KXString &text, int count, uint32_t seed);

KXString CodesOf(const std::vector<AddressChar> &chars);

// The folder of the built data ("Address.txt"): KARVEX_DATA_DIR, else
// data/ beside the folder of the running program.
std::string DataFolder();

}  // namespace addresssamples
