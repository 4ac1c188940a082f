#include "platform/ExecutablePath.h"

#include <climits>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {
std::string FolderOf(const std::string &path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
}  // namespace

std::string ExecutableFolder() {
#if defined(_WIN32)
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    return (n == 0 || n >= MAX_PATH) ? std::string() : FolderOf(std::string(buf, n));
#else
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return FolderOf(std::string(buf, static_cast<size_t>(n)));
#endif
}

std::string ModuleFolderOf(const void *address) {
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return std::string();
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, buf, MAX_PATH);
    return (n == 0 || n >= MAX_PATH) ? std::string() : FolderOf(std::string(buf, n));
#else
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return ExecutableFolder();
    std::string path = info.dli_fname;
    // The main program reports its bare name; resolve it through /proc.
    if (path.find('/') == std::string::npos) return ExecutableFolder();
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) path = real;
    return FolderOf(path);
#endif
}
