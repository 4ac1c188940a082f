/*
 * Finds the folder of the running program, or of the module holding a given address, as UTF-8 with
 * its trailing separator. Module names are read into a buffer that doubles from MAX_PATH until the
 * name fits. The folder is then cut after the last slash or backslash.
 */
#include "platform/ExecutablePath.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win/WidePath.h"

namespace {
// Full file name of a module, grown past MAX_PATH when the name is longer.
std::wstring ModuleFileName(HMODULE module) {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::wstring();
        // A count equal to the buffer size means the name was cut short, so only a smaller count
        // is accepted. Growth stops at 32768 units.
        if (n < buf.size()) return std::wstring(buf.data(), n);
        if (buf.size() >= 32768) return std::wstring();
        buf.resize(buf.size() * 2);
    }
}

std::string FolderOf(const std::wstring &path) {
    const size_t cut = path.find_last_of(L"/\\");
    // A name with no separator yields an empty folder.
    return cut == std::wstring::npos ? std::string() : WideToUtf8(path.substr(0, cut + 1));
}
}  // namespace

std::string ExecutableFolder() { return FolderOf(ModuleFileName(nullptr)); }

std::string ModuleFolderOf(const void *address) {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT leaves the module's reference count alone, so there is nothing to free.
    // If no module contains the address, the program's own folder is used.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return ExecutableFolder();
    return FolderOf(ModuleFileName(module));
}
