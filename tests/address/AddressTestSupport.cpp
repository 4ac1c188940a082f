/*
 * Builds inputs for the address tests: byte images of an Address.txt in UTF-16LE with a byte-order
 * mark, a small dictionary parsed from exactly those bytes, per-character address readings, and
 * scratch folders on disk. SmallDictionary passes SmallDictionaryLines through FileImage and
 * Parse, so it holds what the engine would load from a written file of the same lines. Chars, Text
 * and Utf8 convert between a string and readings that have one candidate each. BuiltDataFolder
 * locates the built data, with an environment variable able to replace it.
 */
#include "tests/address/AddressTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ExecutablePath.h"

namespace addresstest {

std::vector<uint8_t> FileImage(const std::vector<std::string> &utf8Lines) {
    // The text starts with U+FEFF, and every line, the last included, ends in CR LF.
    KXString text(1, KXChar(0xFEFF));
    for (const std::string &line : utf8Lines) text += KxFromUtf8(line) + KX_TEXT("\r\n");
    std::vector<uint8_t> bytes;
    for (KXChar c : text) {
        // Low byte first gives little-endian order, so U+FEFF is written as FF FE.
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

const std::vector<std::string> &SmallDictionaryLines() {
    // Built once and kept. Exactly five lines start with ':' (北京市, 天津市, 江苏省, 湖北省, 河南省), which
    // matches kSmallDictionaryRegions.
    static const std::vector<std::string> lines = {
        ":北京市", "海淀区", "\\中关村街道", "\\学院路街道", "朝阳区", "\\建外街道",
        ":天津市", "和平区", "\\劝业场街道",
        ":江苏省", "苏州市", "\\吴中区", "+木渎镇", "+甪直镇", "\\吴江区", "+震泽镇", "\\姑苏区",
        "南京市", "\\玄武区", "\\鼓楼区",
        ":湖北省", "武汉市", "\\江岸区", "\\洪山区", "宜昌市", "\\远安县",
        ":河南省", "郑州市", "\\金水区", "\\中原区",
    };
    return lines;
}

CAddressDictionary SmallDictionary() {
    const std::vector<uint8_t> bytes = FileImage(SmallDictionaryLines());
    CAddressDictionary dict;
    dict.Parse(bytes.data(), bytes.size());
    return dict;
}

std::vector<AddressChar> Chars(const std::string &utf8) {
    const KXString text = KxFromUtf8(utf8);
    std::vector<AddressChar> chars(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        chars[i].codes[0] = text[i];
        // origin keeps each reading's index in the original string.
        chars[i].origin = int(i);
    }
    return chars;
}

KXString Text(const std::vector<AddressChar> &chars) {
    KXString text;
    for (const AddressChar &c : chars) text.push_back(c.codes[0]);
    return text;
}

std::string Utf8(const std::vector<AddressChar> &chars) { return KxToUtf8(Text(chars)); }

std::string ScratchFolder(const std::string &name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("karvex-address-" + name);
    std::error_code ec;
    // Errors go to ec, so a folder that does not exist yet is fine. create_directories, called
    // without an error code, throws if it fails.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir.string() + "/";
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    // Binary mode keeps the CR LF bytes untranslated on every platform.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::string BuiltDataFolder() {
    // A non-empty KARVEX_DATA_DIR wins, with a '/' added if missing. Otherwise the data folder is
    // ../data/ beside the executable.
    if (const char *env = std::getenv("KARVEX_DATA_DIR"); env && *env) {
        std::string dir = env;
        if (dir.back() != '/') dir.push_back('/');
        return dir;
    }
    return ExecutableFolder() + "../data/";
}

}  // namespace addresstest
