/*
 * Converts between UTF-8 and UTF-16 with the Win32 converters and builds the wide name handed to
 * file calls. Both converters first measure the output and then convert, and empty input gives
 * empty output. WidePathForFileCall adds the extended-length prefix only to absolute drive or UNC
 * paths near the classic path limit.
 */
#include "platform/win/WidePath.h"

#include <windows.h>

#include <vector>

bool Utf8ToWide(const std::string &utf8, std::wstring &wide) {
    wide.clear();
    if (utf8.empty()) return true;
    // The converter takes an int length, so inputs above 0x7FFFFFFF are refused rather than cut by
    // the cast.
    if (utf8.size() > 0x7FFFFFFF) return false;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return false;
    wide.resize(static_cast<size_t>(n));
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the measuring call instead of turning into
    // U+FFFD.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                               static_cast<int>(utf8.size()), &wide[0], n) == n;
}

std::string WideToUtf8(const std::wstring &wide) {
    // Empty or oversized input and a failed conversion all return an empty string.
    if (wide.empty() || wide.size() > 0x7FFFFFFF) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n,
                        nullptr, nullptr);
    return out;
}

namespace {
bool IsDriveAbsolute(const std::wstring &p) {
    return p.size() > 2 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
}
bool IsUnc(const std::wstring &p) {
    return p.size() > 2 && (p[0] == L'\\' || p[0] == L'/') && (p[1] == L'\\' || p[1] == L'/') &&
           p[2] != L'?' && p[2] != L'.';
}
}  // namespace

std::wstring WidePathForFileCall(const std::string &utf8) {
    std::wstring wide;
    if (utf8.empty() || !Utf8ToWide(utf8, wide)) return std::wstring();
    // An embedded NUL would silently name another file.
    if (wide.find(L'\0') != std::wstring::npos) return std::wstring();
    // Names shorter than MAX_PATH - 12 (248 units) and relative names pass through unchanged; only
    // long absolute ones are normalised.
    if (wide.size() < MAX_PATH - 12 || (!IsDriveAbsolute(wide) && !IsUnc(wide))) return wide;
    // With no buffer the call returns the size needed, terminator included. The second call
    // returns the length without it, so a result above need would mean the buffer was too small.
    const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return std::wstring();
    std::vector<wchar_t> full(need + 1);
    const DWORD got = GetFullPathNameW(wide.c_str(), need + 1, full.data(), nullptr);
    if (got == 0 || got > need) return std::wstring();
    std::wstring normal(full.data(), got);
    if (IsUnc(normal)) return L"\\\\?\\UNC\\" + normal.substr(2);
    return L"\\\\?\\" + normal;
}
