#include <windows.h>

#include <cstring>

#include "platform/TextConvert.h"

namespace {
// Converts without the default-character fallback: a name that the code page
// cannot spell is refused instead of becoming '?', which would name another file.
bool ToCodePage(UINT codePage, const KXChar *text, char *out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = 0;
    if (!text) return false;
    const size_t n = KxLength(text, capacity * 2 + 1);
    if (n == 0) return true;
    if (n > capacity * 2 || capacity > 0x7FFFFFFF) return false;
    // A UTF-8 system code page spells everything, and the call refuses the
    // lossy flag for it.
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
    BOOL lossy = FALSE;
    const int got = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : 0, text,
                                        static_cast<int>(n), out, static_cast<int>(capacity - 1),
                                        nullptr, utf8 ? nullptr : &lossy);
    if (got <= 0 || lossy) {
        out[0] = 0;
        return false;
    }
    out[got] = 0;
    return true;
}
}  // namespace

bool Utf16ToAnsi(const KXChar *text, char *out, size_t capacity) {
    return ToCodePage(CP_ACP, text, out, capacity);
}

bool Utf16ToCp936(const KXChar *text, char *out, size_t capacity) {
    return ToCodePage(936, text, out, capacity);
}
