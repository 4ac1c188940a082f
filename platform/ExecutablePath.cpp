/*
 * Finds the folder of the running program through /proc/self/exe and the folder of the module
 * holding an address through dladdr. When the module cannot be named by a path, it falls back to
 * the program's folder.
 */
#include "platform/ExecutablePath.h"

#include <climits>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {
std::string FolderOf(const std::string &path) {
    // The separator is kept: "/opt/app/bin/tool" gives "/opt/app/bin/", and a name with no
    // separator gives an empty string.
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
}  // namespace

std::string ExecutableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return FolderOf(std::string(buf, static_cast<size_t>(n)));
}

std::string ModuleFolderOf(const void *address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return ExecutableFolder();
    std::string path = info.dli_fname;
    // The main program reports its bare name; resolve it through /proc.
    if (path.find('/') == std::string::npos) return ExecutableFolder();
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) path = real;
    return FolderOf(path);
}
