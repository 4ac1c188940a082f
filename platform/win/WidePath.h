// Wide file names for the Win32 calls. Narrow paths inside the library are
// UTF-8; they become UTF-16 only here, so every name the host can spell
// reaches the file system unchanged.
#pragma once

#include <string>

// UTF-8 to UTF-16 with the platform's strict converter; false for invalid UTF-8.
bool Utf8ToWide(const std::string &utf8, std::wstring &wide);
std::string WideToUtf8(const std::wstring &wide);

// The name to hand to CreateFileW/_wfopen. Absolute paths too long for the
// classic limit get the extended-length prefix (after normalising '.', '..'
// and '/'), so a long path opens as it does elsewhere. Empty on failure.
std::wstring WidePathForFileCall(const std::string &utf8);
