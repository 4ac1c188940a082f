// Connected components of the black pixels of a 1-bit image (8-connected),
// as the records of the image analyser.
#pragma once

#include <cstdint>
#include <vector>

#include "image/PixelRect.h"
#include "image/RawImage.h"

class CImageAnalyzer {
public:
    virtual ~CImageAnalyzer() = default;
    // False for an empty or unsupported image.
    [[nodiscard]] virtual bool Analyze() = 0;
};

// Nine int32 in this order. The box's bottom is one past the last row but
// at most height - 1: a component that reaches the last row loses it.
struct ConnectComponent {
    PixelRect box;
    int32_t pixelCount = 0;
    int32_t merged = 0;      // set on records absorbed by another
    int32_t label = 0;
    int32_t lastRow = 0;     // working: last row reached
    int32_t parent = 0;      // working: union-find link
};

class CConnectAnalyzer : public CImageAnalyzer {
public:
    explicit CConnectAnalyzer(const CRawImage &image) : image_(image) {}
    [[nodiscard]] bool Analyze() override;
    // Surviving components in order of their first run (top to bottom, left to right).
    const std::vector<ConnectComponent> &Components() const { return components_; }

private:
    const CRawImage &image_;
    std::vector<ConnectComponent> components_;
};
