// Address dictionaries written in the file's own format, and addresses as
// recognised characters, for the address tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fields/address/AddressCorrection.h"

namespace addresstest {

// The bytes of an "Address.txt": a byte-order mark, then each line in
// UTF-16LE followed by CR LF.
std::vector<uint8_t> FileImage(const std::vector<std::string> &utf8Lines);

// A small dictionary of real divisions: 北京市 and 天津市 (districts as
// cities), 江苏省, 湖北省, 河南省.
const std::vector<std::string> &SmallDictionaryLines();
constexpr size_t kSmallDictionaryRegions = 5;
CAddressDictionary SmallDictionary();

// Each character read with that character as its only candidate.
std::vector<AddressChar> Chars(const std::string &utf8);
KXString Text(const std::vector<AddressChar> &chars);
std::string Utf8(const std::vector<AddressChar> &chars);

// A fresh empty folder under the system's temporary folder, with a '/'.
std::string ScratchFolder(const std::string &name);
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);

// The folder of the built data beside the test program (build/data/);
// KARVEX_DATA_DIR overrides it.
std::string BuiltDataFolder();

}  // namespace addresstest
