// Gray-image character recognisers: each instance owns one classifier kernel
// instance (module, workspace, dictionary bytes) over one dictionary file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MappedFile.h"
#include "platform/ModuleLoader.h"
#include "kernel/GlyphCore.h"

class CGrayChar {
public:
    static constexpr int kWorkspaceBytes = ZYRAX_WORKSPACE_SIZE;
    // Dictionaries are mapped whole; anything larger is not one of ours.
    static constexpr size_t kMaxDictionaryBytes = size_t(256) << 20;

    explicit CGrayChar(const char *dictionaryFile) : dictionaryFile_(dictionaryFile) {}
    virtual ~CGrayChar();
    CGrayChar(const CGrayChar &) = delete;
    CGrayChar &operator=(const CGrayChar &) = delete;

    // Loads the kernel module from `kernelPath` (absolute) and the dictionary
    // from `dictionaryPath` (absolute). 0 when ready, 1 otherwise.
    virtual int Init(const std::string &kernelPath, const std::string &dictionaryPath);
    virtual void Free();
    // Recognises the box [left, right) x [top, bottom) of an 8-bit image of
    // imageWidth x imageHeight; the box is clipped to the image and to
    // 255 x 255 from its top-left corner. 0 on success.
    virtual int Recognize(const uint8_t *const *rows, int imageWidth, int imageHeight, int left,
                          int top, int right, int bottom, uint16_t *codes, uint16_t *distances,
                          int requestedRange);
    // The range code handed to the kernel for a requested range; 0 refuses.
    virtual int ValidateRange(int range) const = 0;

    bool IsReady() const { return ready_; }
    const char *DictionaryFile() const { return dictionaryFile_; }
    const std::string &DictionaryPath() const { return dictionaryPath_; }

    // Size a dictionary declares in its header, 0 when the bytes do not start
    // like a dictionary. Used to refuse truncated files before the kernel sees
    // them, since the kernel is never told the length.
    static uint64_t DeclaredDictionarySize(const uint8_t *bytes, size_t available);

private:
    bool ready_ = false;
    // 8-byte aligned, as the kernel keeps its own structures in it.
    std::unique_ptr<uint64_t[]> workspace_;
    const char *dictionaryFile_;
    std::string dictionaryPath_;
    std::string kernelPath_;
    CMappedFile dictionary_;  // read-only; the kernel uses it in place
    std::vector<uint8_t> boxPixels_;
    CModuleLoader module_;
    ZYRAX_KernelInitFn kernelInit_ = nullptr;
    ZYRAX_SetRangeFn setRange_ = nullptr;
    ZYRAX_RecognizeFn recognize_ = nullptr;
    ZYRAX_KernelEndFn kernelEnd_ = nullptr;

    void *Workspace() { return workspace_.get(); }
    [[nodiscard]] bool ReadDictionary(const std::string &path);
};

// The recognisers of the maker's dictionaries, one class per dictionary.
class CGrayPassport : public CGrayChar {
public:
    CGrayPassport() : CGrayChar("ZYRAX_pspt.lib") {}
    int ValidateRange(int) const override { return 0xFFFF; }
};
class CGrayGeneral : public CGrayChar {
public:
    CGrayGeneral() : CGrayChar("pntTVPENPDA.lib") {}
    int ValidateRange(int r) const override { return r > 0 ? r : 0; }
};
class CGrayDP : public CGrayChar {
public:
    CGrayDP() : CGrayChar("zyrax_Driver_License.lib") {}
    int ValidateRange(int r) const override { return (r & 3) ? r : 0; }
};
class CGrayLP : public CGrayChar {
public:
    CGrayLP() : CGrayChar("ZYRAX_LP.lib") {}
    int ValidateRange(int r) const override { return (r & 7) ? r : 0; }
};
class CGrayNumChar : public CGrayChar {
public:
    CGrayNumChar() : CGrayChar("ZYRAX_Num_Char.lib") {}
    int ValidateRange(int r) const override { return (r & 3) ? r : 0; }
};
class CGrayGeneralKX : public CGrayChar {
public:
    CGrayGeneralKX() : CGrayChar("pntTVPENPDAKX.lib") {}
    int ValidateRange(int r) const override { return r > 0 ? r : 0; }
};
class CGrayXingkai : public CGrayChar {
public:
    CGrayXingkai() : CGrayChar("talvrenxingkai.lib") {}
    int ValidateRange(int r) const override { return (r & 3) ? r : 0; }
};
class CGrayVLProvince : public CGrayChar {
public:
    CGrayVLProvince() : CGrayChar("zyrax_vl_province.lib") {}
    int ValidateRange(int) const override { return 0xFFFF; }
};
class CGrayVLDigitCapitals : public CGrayChar {
public:
    CGrayVLDigitCapitals() : CGrayChar("zyrax_vl_digit_capitals.lib") {}
    int ValidateRange(int) const override { return 0xFFFF; }
};
class CGrayKXCompany : public CGrayChar {
public:
    CGrayKXCompany() : CGrayChar("KXCompany.lib") {}
    int ValidateRange(int r) const override { return (r & 3) ? r : 0; }
};
class CGrayVL : public CGrayChar {
public:
    CGrayVL() : CGrayChar("zyrax_vl_all.lib") {}
    int ValidateRange(int r) const override { return ((r & 3) || (r & 0x100)) ? r : 0xFFFF; }
};

// The gray recogniser of a subtype (6, 7, 9..17), or null.
std::unique_ptr<CGrayChar> CreateGrayRecognizer(int subtype);
