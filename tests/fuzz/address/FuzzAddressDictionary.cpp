// The address dictionary reader on arbitrary bytes, then a correction of a
// few addresses (and of text taken from the input) with the result, so that
// odd dictionaries (huge names, levels without names, many regions) also
// reach the matching.
#include <cstdint>
#include <vector>

#include "fields/address/AddressCorrection.h"

namespace {

std::vector<AddressChar> Chars(const char16_t *text) {
    std::vector<AddressChar> chars;
    for (; *text; ++text) {
        AddressChar c;
        c.codes[0] = *text;
        c.codes[1] = u'区';
        c.codes[2] = u'市';
        c.origin = int(chars.size());
        chars.push_back(c);
    }
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CAddressDictionary dict;
    dict.Parse(data, size);
    if (dict.Empty()) return 0;
    for (const char16_t *text : {u"中国·江苏省苏州市吴中叹人民路1202号", u"北京市海淀区", u"x", u"区市省县"}) {
        std::vector<AddressChar> chars = Chars(text);
        CorrectAddressChars(dict, chars);
    }
    // The first names of the dictionary as an address.
    std::vector<AddressChar> chars;
    for (size_t i = 0; i + 1 < size && chars.size() < 40; i += 2) {
        AddressChar c;
        c.codes[0] = KXChar(data[i] | (data[i + 1] << 8));
        c.codes[1] = KXChar(data[i] | 0x4E00);
        c.origin = int(chars.size());
        chars.push_back(c);
    }
    CorrectAddressChars(dict, chars);
    return 0;
}
