/*
 * Opens, probes and deletes files named by UTF-8 paths through the wide CRT and Win32 calls. Each
 * path is first turned into a wide name by WidePathForFileCall, and an empty result refuses the
 * call.
 */
#include "platform/FileAccess.h"

#include <windows.h>

#include <string>

#include "platform/win/WidePath.h"

std::FILE *OpenFileUtf8(const std::string &path, const char *mode) {
    if (!mode) return nullptr;
    const std::wstring name = WidePathForFileCall(path);
    std::wstring wideMode;
    if (name.empty() || !Utf8ToWide(mode, wideMode)) return nullptr;
    return _wfopen(name.c_str(), wideMode.c_str());
}

// Readable means the file opens in binary read mode; the handle is closed at once.
bool FileReadableUtf8(const std::string &path) {
    std::FILE *f = OpenFileUtf8(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool RemoveFileUtf8(const std::string &path) {
    const std::wstring name = WidePathForFileCall(path);
    return !name.empty() && DeleteFileW(name.c_str()) != 0;
}
