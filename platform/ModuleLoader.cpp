/*
 * Loads a shared object by absolute path with dlopen, resolving every symbol at load time and
 * keeping them out of the global namespace. The reason for the last failed Open is kept in error_.
 */
#include "platform/ModuleLoader.h"

#include <dlfcn.h>

namespace {
bool IsAbsolute(const std::string &path) {
    return !path.empty() && path[0] == '/';
}
}  // namespace

std::string ModuleFileName(const std::string &baseName) { return "lib" + baseName + ".so"; }

bool CModuleLoader::Open(const std::string &absolutePath) {
    Close();
    error_.clear();
    if (!IsAbsolute(absolutePath)) {
        error_ = "module path is not absolute: " + absolutePath;
        return false;
    }
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *e = dlerror();
        // dlerror can return null; a fixed message naming the path is used then.
        error_ = e ? e : ("cannot load " + absolutePath);
    }
    return handle_ != nullptr;
}

void CModuleLoader::Close() {
    if (!handle_) return;
    dlclose(handle_);
    handle_ = nullptr;
}

void *CModuleLoader::Symbol(const char *name) const {
    if (!handle_ || !name) return nullptr;
    return dlsym(handle_, name);
}
