/*
 * Reads the two training inputs into caller-owned vectors: a UTF-8 character list becomes
 * de-duplicated 16-bit code points in first-seen order, and a font list becomes FontSpec entries
 * whose files exist. Each returns false, with error set, only when its list file cannot be opened;
 * unparsable or filtered entries are dropped silently.
 */
#include "kernel/train/TrainingInputs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace glyph {
namespace {

// Decodes UTF-8; invalid sequences are skipped.
std::vector<uint32_t> DecodeUtf8(const std::string &text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        // The lead byte gives the continuation count: 110xxxxx one, 1110xxxx two, 11110xxx three;
        // a stray continuation byte or 0xF8 and above is -1 and skipped.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            ++i;
            continue;
        }
        // Keeps the lead's payload bits, then each continuation adds six: C3 A9 gives 0x03, then
        // 0x03 << 6 | 0x29 = 0xE9.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = text[i + k];
            if ((cc >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A bad continuation advances one byte only, so the bytes after the lead are examined
        // again as possible leads.
        i += ok ? extra + 1 : 1;
        if (ok) out.push_back(cp);
    }
    return out;
}

}  // namespace

bool ReadCharacterList(const std::string &path, std::vector<uint16_t> *classes, std::string *error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') continue;
        for (uint32_t cp : DecodeUtf8(line)) {
            // Drops controls and space, ideographic space, surrogates, 0xFFFF and anything beyond
            // 16 bits.
            if (cp <= 0x20 || cp == 0x3000 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFF) continue;
            if (std::find(classes->begin(), classes->end(), uint16_t(cp)) == classes->end())
                classes->push_back(uint16_t(cp));
        }
    }
    return true;
}

bool ReadFontList(const std::string &path, const std::string &fontRoot, std::vector<FontSpec> *fonts,
                  std::vector<std::string> *missing, std::string *error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        FontSpec font;
        std::string file;
        // Each field is one whitespace-free token; a line with fewer than four is skipped and
        // extra tokens are ignored.
        if (!(fields >> font.variants >> font.faceIndex >> font.family >> file)) continue;
        font.path = file[0] == '/' ? file : fontRoot + "/" + file;
        struct stat st;
        // A missing file is listed and skipped; the call still returns true even if every font is
        // missing.
        if (stat(font.path.c_str(), &st) != 0) {
            missing->push_back(font.path);
            continue;
        }
        fonts->push_back(font);
    }
    return true;
}

}  // namespace glyph
