// Stored results of the last recognition run and the lookups the Obtain
// exports answer from.
#pragma once

#include <vector>

#include "image/PixelRect.h"
#include "platform/KxText.h"

struct FieldResult {
    static constexpr int kTextUnits = 500;
    static constexpr int kNameUnits = 20;

    int fieldType = KX_FIELD_NONE;
    KXChar fieldName[kNameUnits] = {0};
    std::vector<KXString> texts;                    // each at most 499 units
    std::vector<PixelRect> rects;                   // line rectangle per text
    std::vector<std::vector<PixelRect>> charBoxes;  // character boxes per text
};

// Lookups over the records in order: the first record whose type matches and
// which holds the index answers. All return -1 when nothing matches and never
// write more than `length` units into `buffer`.
class CResultStore {
public:
    explicit CResultStore(const std::vector<FieldResult> &results) : results_(results) {}

    int ResultCount(int fieldType) const;
    int FieldName(int fieldType, KXChar *buffer, int length) const;
    int RecogResult(int fieldType, int index, KXChar *buffer, int length) const;
    int ResultPosition(int fieldType, int index, int *left, int *right, int *top,
                       int *bottom) const;
    int CharCount(int fieldType, int index) const;
    int CharPosition(int fieldType, int index, int charIndex, int *left, int *right, int *top,
                     int *bottom) const;

private:
    enum class Holds { Text, Rect, Boxes };
    const FieldResult *Find(int fieldType, int index, Holds what) const;
    const std::vector<FieldResult> &results_;
};

// Zeroes the first `length` units of a host buffer (nothing for null or <= 0).
void ZeroHostBuffer(KXChar *buffer, int length);
