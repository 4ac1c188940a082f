/*
 * Converts UTF-16 text into caller-supplied narrow buffers, either as UTF-8 or as CP936 through
 * iconv. Each writes an empty string first, so a false return leaves a usable buffer empty.
 */
#include "platform/TextConvert.h"

#include <iconv.h>

#include <cstring>

// The "ANSI" copy is UTF-8 here: the file system takes UTF-8 names.
bool Utf16ToAnsi(const KXChar *text, char *out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = 0;
    if (!text) return false;
    std::string s = Utf16ToUtf8(KXString(text));
    // The terminator needs a byte too: a 5-byte result needs a capacity of at least 6.
    if (s.size() >= capacity) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

bool Utf16ToCp936(const KXChar *text, char *out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = 0;
    if (!text) return false;
    iconv_t cd = iconv_open("CP936", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    KXString src(text);
    std::string le;
    le.reserve(src.size() * 2);
    // Bytes go low first to match the UTF-16LE name given to iconv_open, whatever the host's byte
    // order.
    for (KXChar c : src) {
        le.push_back(static_cast<char>(c & 0xFF));
        le.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    char *in = le.data();
    size_t inLeft = le.size();
    char *dst = out;
    size_t outLeft = capacity - 1;
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // An unmappable unit and a full buffer both stop iconv early; the partial output is discarded.
    if (r == static_cast<size_t>(-1) || inLeft != 0) {
        out[0] = 0;
        return false;
    }
    *dst = 0;
    return true;
}
