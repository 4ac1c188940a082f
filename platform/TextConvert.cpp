/*
 * Converts between UTF-8 byte strings and UTF-16 KXString text by decoding each sequence to a code
 * point and re-encoding it with the two append helpers. Utf8ToUtf16 replaces a malformed,
 * truncated, overlong, out-of-range or surrogate sequence with U+FFFD and steps one byte.
 * Utf16ToUtf8 joins valid surrogate pairs and replaces lone surrogates with U+FFFD.
 */
#include "platform/TextConvert.h"

namespace {

void AppendUtf16(KXString &out, char32_t cp) {
    // Supplementary code points become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // high 0xD800+0x3D = 0xD83D and low 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<KXChar>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<KXChar>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<KXChar>(cp));
    }
}

void AppendUtf8(std::string &out, char32_t cp) {
    // The byte count follows the range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
    // otherwise four.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

KXString Utf8ToUtf16(const std::string &utf8) {
    KXString out;
    out.reserve(utf8.size());
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    size_t n = utf8.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        // The lead byte gives the number of continuation bytes: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. A stray continuation byte, or 0xF8 and up, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence whose last continuation byte would lie past the end is refused, e.g. lead
        // byte 0xE2 at i = n-2.
        if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
            AppendUtf16(out, 0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest value each length may encode rejects overlong forms: C0 80 decodes to 0,
        // which is below 0x80.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // On any failure only the lead byte is consumed, so the bytes after it are examined again
        // as possible new sequences.
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendUtf16(out, 0xFFFD);
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += extra + 1;
    }
    return out;
}

std::string Utf16ToUtf8(const KXString &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one forms one code point, and the extra ++i consumes
        // both units.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}
