// Reading the character lists and font lists the trainer is driven by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glyph {

struct FontSpec {
    std::string path;
    int faceIndex = 0;
    int variants = 4;      // augmented samples per character
    std::string family;    // for holding families out of training
};

// Appends every BMP code point of a UTF-8 list (white space and lines
// starting with '#' ignored) not seen before. False when unreadable.
bool ReadCharacterList(const std::string &path, std::vector<uint16_t> *classes, std::string *error);

// Lines "variants face-index family path" below `fontRoot`; fonts whose file
// is missing are reported in `missing` and skipped.
bool ReadFontList(const std::string &path, const std::string &fontRoot, std::vector<FontSpec> *fonts,
                  std::vector<std::string> *missing, std::string *error);

}  // namespace glyph
