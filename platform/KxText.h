// UTF-16 text helpers shared by every subsystem.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "karvex.h"

using KXString = std::basic_string<KXChar>;

// A UTF-16 literal of type const KXChar[]: u"..." where KXChar is char16_t,
// L"..." on Windows, where it is wchar_t.
#if defined(_WIN32)
#define KX_TEXT(s) L##s
#else
#define KX_TEXT(s) u##s
#endif

// Length of a NUL-terminated UTF-16 text, never reading past `limit` units;
// returns `limit` when no terminator was found within it.
size_t KxLength(const KXChar *text, size_t limit = static_cast<size_t>(-1));

// Copies `src` into a fixed field of `capacity` units, always terminated.
// Returns false (field left empty) when the text does not fit.
bool KxCopyFixed(KXChar *field, size_t capacity, const KXChar *src);

// Builds a UTF-16 text from UTF-8 / ASCII source literals.
KXString KxFromUtf8(const std::string &utf8);
// The same for a list of them, in order.
std::vector<KXString> KxFromUtf8List(std::initializer_list<const char *> utf8);
std::string KxToUtf8(const KXString &text);
std::string KxToUtf8(const KXChar *text);
