/*
 * Wraps a gray-image character classifier held in a kernel module. Init opens the module, resolves
 * its four entry points, reads and checks the dictionary, and starts the kernel in a zeroed
 * workspace. Recognize copies a clipped box into a packed buffer and classifies it, and Free ends
 * the kernel. ready_ is set only after every Init step succeeds, and it gates both Recognize and
 * the kernel end call. CreateGrayRecognizer maps subtypes to the concrete recognisers.
 */
#include "recog/GrayChar.h"

#include "kernel/GlyphDictionaryFormat.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


CGrayChar::~CGrayChar() { Free(); }

bool CGrayChar::ReadDictionary(const std::string &path) {
    if (!dictionary_.Open(path, kMaxDictionaryBytes)) return false;
    // The kernel trusts the size in the header, so a cut file must never
    // reach it.
    const uint64_t declared = DeclaredDictionarySize(dictionary_.Data(), dictionary_.Size());
    // A declared size of 0 is refused, and so is one larger than the bytes actually read; either
    // way the dictionary is closed.
    if (declared == 0 || declared > dictionary_.Size()) {
        dictionary_.Close();
        return false;
    }
    return true;
}

uint64_t CGrayChar::DeclaredDictionarySize(const uint8_t *bytes, size_t available) {
    return glyph::DeclaredDictionarySize(bytes, available);
}

int CGrayChar::Init(const std::string &kernelPath, const std::string &dictionaryPath) {
    // Init begins by freeing any running kernel, so a second Init ends the first session before
    // starting another.
    Free();
    dictionaryPath_ = dictionaryPath;
    // A module from another folder (the host changed it) is not reused.
    if (module_.IsOpen() && kernelPath != kernelPath_) module_.Close();
    kernelPath_ = kernelPath;
    // The module is opened only when none is open, so a repeated Init with the same kernel path
    // reuses it.
    if (!module_.IsOpen() && !module_.Open(kernelPath)) return 1;
    kernelInit_ = reinterpret_cast<ZYRAX_KernelInitFn>(module_.Symbol("ZYRAX_KernelInit"));
    setRange_ = reinterpret_cast<ZYRAX_SetRangeFn>(module_.Symbol("ZYRAX_SetRange"));
    recognize_ = reinterpret_cast<ZYRAX_RecognizeFn>(module_.Symbol("ZYRAX_Recognize"));
    kernelEnd_ = reinterpret_cast<ZYRAX_KernelEndFn>(module_.Symbol("ZYRAX_KernelEnd"));
    // All four entry points are required; if any is missing, the module is closed and Init fails.
    if (!kernelInit_ || !setRange_ || !recognize_ || !kernelEnd_) {
        module_.Close();
        return 1;
    }
    if (!ReadDictionary(dictionaryPath)) return 1;
    // The workspace is allocated once, in uint64_t units, which gives it 8-byte alignment, and it
    // is cleared again on every Init.
    if (!workspace_) workspace_.reset(new uint64_t[kWorkspaceBytes / sizeof(uint64_t)]());
    std::memset(workspace_.get(), 0, kWorkspaceBytes);
    // Only the low 16 bits of each kernel return value are read as the status.
    if ((kernelInit_(Workspace(), kWorkspaceBytes, dictionary_.Data()) & 0xFFFF) != 0) {
        dictionary_.Close();
        return 1;
    }
    // Once the kernel has started, a later failure must end it before the dictionary is closed.
    if ((setRange_(255, Workspace()) & 0xFFFF) != 0) {
        kernelEnd_(Workspace());
        dictionary_.Close();
        return 1;
    }
    ready_ = true;
    return 0;
}

void CGrayChar::Free() {
    if (ready_ && kernelEnd_) kernelEnd_(Workspace());
    ready_ = false;
    dictionary_.Close();
}

int CGrayChar::Recognize(const uint8_t *const *rows, int imageWidth, int imageHeight, int left,
                         int top, int right, int bottom, uint16_t *codes, uint16_t *distances,
                         int requestedRange) {
    if (!ready_ || !rows || !codes || !distances) return 1;
    // A range of 0 from ValidateRange refuses the request. Otherwise the range is set anew on
    // every call, so each request uses its own.
    int range = ValidateRange(requestedRange);
    if (range == 0 || (setRange_(range, Workspace()) & 0xFFFF) != 0) return 1;
    // The box is clipped to the image and then capped at 255 by 255 pixels, keeping its top-left
    // corner: a box 300 wide keeps its left 255 columns.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, imageWidth);
    bottom = std::min(bottom, imageHeight);
    int w = std::min(right - left, 255);
    int h = std::min(bottom - top, 255);
    if (w <= 0 || h <= 0) return 1;
    // Rows are copied into one packed buffer of w bytes per row, which the kernel receives with
    // the height before the width.
    boxPixels_.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&boxPixels_[static_cast<size_t>(y) * w], rows[top + y] + left,
                    static_cast<size_t>(w));
    return (recognize_(boxPixels_.data(), h, w, codes, distances, Workspace()) & 0xFFFF) == 0 ? 0
                                                                                              : 1;
}

// Subtypes with no gray recogniser here, including 8 and those below 6, return null.
std::unique_ptr<CGrayChar> CreateGrayRecognizer(int subtype) {
    switch (subtype) {
        case 6: return std::make_unique<CGrayPassport>();
        case 7: return std::make_unique<CGrayGeneral>();
        case 9: return std::make_unique<CGrayDP>();
        case 10: return std::make_unique<CGrayLP>();
        case 11: return std::make_unique<CGrayNumChar>();
        case 12: return std::make_unique<CGrayGeneralKX>();
        case 13: return std::make_unique<CGrayXingkai>();
        case 14: return std::make_unique<CGrayVLProvince>();
        case 15: return std::make_unique<CGrayVLDigitCapitals>();
        case 16: return std::make_unique<CGrayKXCompany>();
        case 17: return std::make_unique<CGrayVL>();
        default: return nullptr;
    }
}
