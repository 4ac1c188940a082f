// Opening files named by narrow paths. Narrow paths inside the library are
// UTF-8; only these functions turn them into the platform's file names (wide
// names on Windows), so no path is squeezed through a legacy code page.
#pragma once

#include <cstdio>
#include <string>

// fopen with a UTF-8 path; null when the path cannot name a file or does not open.
std::FILE *OpenFileUtf8(const std::string &path, const char *mode);
// True when the path names a file that can be opened for reading.
bool FileReadableUtf8(const std::string &path);
// Removes a file; true when it is gone.
bool RemoveFileUtf8(const std::string &path);
