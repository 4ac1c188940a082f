// Layout settings of a recognition template and their shipped values.
#pragma once

#include <vector>

#include "image/steps/ProcessStep.h"

// Template 3 reads English cards: Latin text, whose words stand apart at
// wide gaps and whose letters are never built of parts stacked one above the
// other. The other templates read Chinese.
constexpr int kLatinTemplateId = 3;
[[nodiscard]] constexpr bool IsLatinTemplate(int templateId) {
    return templateId == kLatinTemplateId;
}

enum LayoutKind {
    kLayoutTextChaining = 1,  // CTextLayout
    kLayoutBlocks = 2         // CBlockLayout
};

struct LayoutMethod {
    int kind = kLayoutTextChaining;
    ProcessStepList normalSteps;    // run on the normal copy (ends binary)
    ProcessStepList invertedSteps;  // run on the inverted copy (ends binary)
};

struct LayoutConfig {
    int textDirections = 1;  // bit 1 horizontal lines, bit 2 vertical lines
    int minLineCount = 0, maxLineCount = 0;
    int minLineHeight = 0, maxLineHeight = 0;  // per 10000 of the short side until scaled
    int minLineWidth = 0, maxLineWidth = 0;    // per 10000 of the long side until scaled
    int minColumnCount = 0, maxColumnCount = 0;
    int reservedLong1 = 0, reservedLong2 = 0;    // scaled by the long side, unused by layout
    int reservedShort1 = 0, reservedShort2 = 0;  // scaled by the short side, unused by layout
    std::vector<LayoutMethod> methods;  // only the first entry is used
    bool mergeOverlappingLines = false;
    bool detectInvertedText = false;
};

// The layout settings every template of `source` gets for `templateId`
// (unscaled), with a kind-1 method followed by a kind-2 one. The step lists
// stay empty for an unknown source.
LayoutConfig DefaultLayoutConfig(int source, int templateId);

// Turns the stored per-ten-thousand lengths into pixels for an image with the
// given sides (long side, short side), truncating like the template scaling.
void ScaleLayoutConfig(LayoutConfig &config, int longSide, int shortSide);
