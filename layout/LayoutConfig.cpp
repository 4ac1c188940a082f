/*
 * Supplies a template's unscaled layout settings, with two methods that share one pair of
 * binarisation step lists, and converts the per-ten-thousand lengths into pixels for a given
 * image.
 */
#include "layout/LayoutConfig.h"

#include <cstdint>

#include "image/steps/CaptureChains.h"

LayoutConfig DefaultLayoutConfig(int source, int templateId) {
    LayoutConfig config;
    config.textDirections = 1;
    config.minLineCount = 5;
    config.maxLineCount = 15;
    config.minLineHeight = 200;
    config.maxLineHeight = 2000;
    config.minLineWidth = 400;
    config.maxLineWidth = 9100;
    config.minColumnCount = 0;
    config.maxColumnCount = 0;
    config.reservedLong1 = 100;
    config.reservedLong2 = 7000;
    config.reservedShort1 = 100;
    config.reservedShort2 = 900;
    config.mergeOverlappingLines = IsLatinTemplate(templateId);  // Latin lines break at word gaps
    config.detectInvertedText = true;

    LayoutMethod method;
    BuildLayoutBinarySteps(source, false, method.normalSteps);
    BuildLayoutBinarySteps(source, true, method.invertedSteps);
    // The first push copies the method while its kind is still the default text chaining; the
    // second moves the same step lists in with the kind set to blocks.
    config.methods.push_back(method);
    method.kind = kLayoutBlocks;
    config.methods.push_back(std::move(method));
    return config;
}

static int ScaleLength(int value, int side) {
    // 64-bit product: huge sides must not overflow before the division.
    return static_cast<int>(static_cast<int64_t>(value) * side / 10000);
}

void ScaleLayoutConfig(LayoutConfig &config, int longSide, int shortSide) {
    // Only lengths scale; counts and direction bits stay. Example: 200 on a 1000-pixel short side
    // gives 20 pixels, and 9100 on a 1234 long side gives 1122, truncated from 1122.94.
    config.minLineHeight = ScaleLength(config.minLineHeight, shortSide);
    config.maxLineHeight = ScaleLength(config.maxLineHeight, shortSide);
    config.minLineWidth = ScaleLength(config.minLineWidth, longSide);
    config.maxLineWidth = ScaleLength(config.maxLineWidth, longSide);
    config.reservedLong1 = ScaleLength(config.reservedLong1, longSide);
    config.reservedLong2 = ScaleLength(config.reservedLong2, longSide);
    config.reservedShort1 = ScaleLength(config.reservedShort1, shortSide);
    config.reservedShort2 = ScaleLength(config.reservedShort2, shortSide);
}
