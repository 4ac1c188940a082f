/*
 * Loads and unloads a DLL by absolute UTF-8 path for CModuleLoader and looks up its exports. Open
 * first releases any module already held, and on each refusal or failure it leaves a message in
 * error_. Symbol and Close do nothing when no module is loaded.
 */
#include "platform/ModuleLoader.h"

#include <windows.h>

#include "platform/win/WidePath.h"

namespace {
// Absolute means a drive letter and separator, as in C:\x, or two leading separators, as in
// \\server\share. A path of two or fewer characters never qualifies.
bool IsAbsolute(const std::string &path) {
    return path.size() > 2 && ((path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                                ((path[0] == '\\' || path[0] == '/') &&
                                 (path[1] == '\\' || path[1] == '/')));
}
}  // namespace

std::string ModuleFileName(const std::string &baseName) { return baseName + ".dll"; }

bool CModuleLoader::Open(const std::string &absolutePath) {
    Close();
    error_.clear();
    if (!IsAbsolute(absolutePath)) {
        error_ = "module path is not absolute: " + absolutePath;
        return false;
    }
    std::wstring wide;
    // An embedded NUL is refused because the wide call would stop at it and load a different name.
    if (!Utf8ToWide(absolutePath, wide) || wide.find(L'\0') != std::wstring::npos) {
        error_ = "module path is not valid UTF-8: " + absolutePath;
        return false;
    }
    // The loader calls take backslash separators, so forward slashes are converted before the
    // load.
    for (wchar_t &c : wide)
        if (c == L'/') c = L'\\';
    // The module's own dependencies come from its folder and the system
    // folders, never from the current directory; no dialog box on failure.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // The previous error mode is restored at once, so the setting affects only this load.
    SetErrorMode(oldMode);
    if (!handle_) error_ = "cannot load " + absolutePath + " (error " +
                           std::to_string(GetLastError()) + ")";
    return handle_ != nullptr;
}

void CModuleLoader::Close() {
    if (!handle_) return;
    FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void *CModuleLoader::Symbol(const char *name) const {
    if (!handle_ || !name) return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}
