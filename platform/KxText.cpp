/*
 * Bounded length and fixed-field copy for UTF-16 text, plus UTF-8 conversions that forward to
 * TextConvert.
 */
#include "platform/KxText.h"

#include <cstring>

#include "platform/TextConvert.h"

size_t KxLength(const KXChar *text, size_t limit) {
    if (!text) return 0;
    size_t n = 0;
    while (n < limit && text[n] != 0) ++n;
    return n;
}

bool KxCopyFixed(KXChar *field, size_t capacity, const KXChar *src) {
    if (!field || capacity == 0) return false;
    field[0] = 0;
    if (!src) return false;
    size_t n = KxLength(src, capacity);
    // n equals capacity when no terminator occurs within capacity units, so the text and its
    // terminator cannot fit; capacity 4 takes at most 3 units.
    if (n >= capacity) return false;
    std::memcpy(field, src, n * sizeof(KXChar));
    field[n] = 0;
    return true;
}

KXString KxFromUtf8(const std::string &utf8) { return Utf8ToUtf16(utf8); }
std::vector<KXString> KxFromUtf8List(std::initializer_list<const char *> utf8) {
    std::vector<KXString> texts;
    texts.reserve(utf8.size());
    for (const char *text : utf8) texts.push_back(KxFromUtf8(text));
    return texts;
}
std::string KxToUtf8(const KXString &text) { return Utf16ToUtf8(text); }
// A null pointer gives an empty string instead of being read as text.
std::string KxToUtf8(const KXChar *text) {
    return text ? Utf16ToUtf8(KXString(text)) : std::string();
}
