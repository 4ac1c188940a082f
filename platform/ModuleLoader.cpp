#include "platform/ModuleLoader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {
bool IsAbsolute(const std::string &path) {
#if defined(_WIN32)
    return path.size() > 2 && ((path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                                (path[0] == '\\' && path[1] == '\\'));
#else
    return !path.empty() && path[0] == '/';
#endif
}
}  // namespace

bool CModuleLoader::Open(const std::string &absolutePath) {
    Close();
    error_.clear();
    if (!IsAbsolute(absolutePath)) {
        error_ = "module path is not absolute: " + absolutePath;
        return false;
    }
#if defined(_WIN32)
    handle_ = LoadLibraryExA(absolutePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle_) error_ = "cannot load " + absolutePath;
#else
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *e = dlerror();
        error_ = e ? e : ("cannot load " + absolutePath);
    }
#endif
    return handle_ != nullptr;
}

void CModuleLoader::Close() {
    if (!handle_) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

void *CModuleLoader::Symbol(const char *name) const {
    if (!handle_ || !name) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}
