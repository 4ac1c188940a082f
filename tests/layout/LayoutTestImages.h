// Synthetic cards for the layout tests: box-shaped glyphs in rows, a plain
// threshold in place of the binarisation methods, and a step that applies it.
#pragma once

#include <algorithm>
#include <memory>
#include <random>

#include "image/RawImage.h"
#include "image/steps/ProcessStep.h"
#include "layout/LayoutConfig.h"

namespace layout_test {

inline CRawImage MakeGray(int width, int height, int value) {
    CRawImage image;
    EXPECT_TRUE(image.Create(width, height, 8, 300));
    for (int y = 0; y < height; ++y) std::fill(image.rows[y], image.rows[y] + width, value);
    return image;
}

inline void FillBox(CRawImage &image, int left, int top, int right, int bottom, int value) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x) image.rows[y][x] = value;
}

// A glyph like a boxed character: a frame with a middle bar, one component.
inline void DrawGlyph(CRawImage &image, int x, int y, int size, int ink) {
    const int stroke = std::max(2, size / 8);
    FillBox(image, x, y, x + size, y + stroke, ink);
    FillBox(image, x, y + size - stroke, x + size, y + size, ink);
    FillBox(image, x, y, x + stroke, y + size, ink);
    FillBox(image, x + size - stroke, y, x + size, y + size, ink);
    FillBox(image, x, y + size / 2 - stroke / 2, x + size, y + size / 2 + stroke / 2 + 1, ink);
}

// A row of `count` glyphs; returns the right edge of the last one.
inline int DrawTextRow(CRawImage &image, int x, int y, int count, int size, int gap, int ink) {
    for (int i = 0; i < count; ++i) DrawGlyph(image, x + i * (size + gap), y, size, ink);
    return x + count * (size + gap) - gap;
}

inline CRawImage Threshold(const CRawImage &gray, int level = 128) {
    CRawImage binary;
    EXPECT_TRUE(binary.Create(gray.width, gray.height, 1, 300));
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x)
            if (gray.rows[y][x] < level) binary.SetBit(x, y, true);
    return binary;
}

// Stands in for the gray-to-binary step of the layout methods.
class ThresholdStep : public CKXProcessImgBase {
public:
    int Process(CRawImage &image) override {
        if (image.IsEmpty() || image.bitsPerPixel != 8) {
            image.Release();
            return 0;
        }
        CRawImage binary = Threshold(image);
        EXPECT_TRUE(image.CopyFrom(binary));
        return 0;
    }
};

// Scaled shipped layout settings for a card of the given size, binarising
// with the plain threshold.
inline LayoutConfig TestConfig(int width, int height, int templateId = 0) {
    LayoutConfig config = DefaultLayoutConfig(0, templateId);
    ScaleLayoutConfig(config, std::max(width, height), std::min(width, height));
    config.methods.resize(1);
    config.methods[0].normalSteps.clear();
    config.methods[0].invertedSteps.clear();
    config.methods[0].normalSteps.emplace_back(kStepGrayToBinary, std::make_unique<ThresholdStep>());
    config.methods[0].invertedSteps.emplace_back(kStepGrayToBinary, std::make_unique<ThresholdStep>());
    return config;
}

}  // namespace layout_test
