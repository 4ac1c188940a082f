// Run-time loading of a code module by absolute path (dlopen / LoadLibrary).
#pragma once

#include <string>

// File name of a code module of this project: libNAME.so, or NAME.dll on Windows.
std::string ModuleFileName(const std::string &baseName);

class CModuleLoader {
public:
    CModuleLoader() = default;
    ~CModuleLoader() { Close(); }
    CModuleLoader(const CModuleLoader &) = delete;
    CModuleLoader &operator=(const CModuleLoader &) = delete;

    // Refuses relative paths, so that no search path or current folder can
    // decide which code is loaded. Returns true when the module is open.
    [[nodiscard]] bool Open(const std::string &absolutePath);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // Address of an exported entry point, or null.
    void *Symbol(const char *name) const;
    const std::string &LastError() const { return error_; }

private:
    void *handle_ = nullptr;
    std::string error_;
};
