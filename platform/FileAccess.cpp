/*
 * Thin wrappers over fopen and remove that pass UTF-8 paths straight through and refuse an empty
 * path.
 */
#include "platform/FileAccess.h"

std::FILE *OpenFileUtf8(const std::string &path, const char *mode) {
    if (path.empty() || !mode) return nullptr;
    return std::fopen(path.c_str(), mode);
}

bool FileReadableUtf8(const std::string &path) {
    std::FILE *f = OpenFileUtf8(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool RemoveFileUtf8(const std::string &path) {
    return !path.empty() && std::remove(path.c_str()) == 0;
}
