// Code-page conversions that stand in for the platform's wide/narrow calls:
// on Linux the "ANSI" copy is UTF-8 and the code-page-936 copy goes through
// iconv; on Windows both go through WideCharToMultiByte.
#pragma once

#include <string>

#include "platform/KxText.h"

// Invalid sequences become U+FFFD; the conversions never fail.
KXString Utf8ToUtf16(const std::string &utf8);
std::string Utf16ToUtf8(const KXString &text);

// Narrow copies for file and module calls. Each writes a terminated text of at
// most `capacity` bytes and returns false (output left empty) when the text
// does not fit or cannot be represented.
[[nodiscard]] bool Utf16ToAnsi(const KXChar *text, char *out, size_t capacity);
[[nodiscard]] bool Utf16ToCp936(const KXChar *text, char *out, size_t capacity);
