// Records of the field framework: the per-field-type record that a template
// holds for each field and that assignment copies for every candidate line,
// with its keyword list and label-edge slots.
//
// Results across the field rooms: a function that succeeds or finds returns
// bool (true: done, found); an int result is a value (a count, a score, a
// confidence, an index or position with -1 for none); a choice among several
// outcomes is an enum class; an analyser's clean-up returns a FieldCleanup.
// All of these are [[nodiscard]], save functions that change or fill what
// they are given and only say in addition whether they did (label cuts, edge
// slots, character merges and splits, line scores): those may be called for
// their effect alone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/KxText.h"
#include "recog/LineResult.h"

// Field type ids; kFieldNone marks a line that belongs to no field.
enum FieldType {
    kFieldName = 0,
    kFieldTitle = 1,
    kFieldMobile = 2,
    kFieldCompany = 3,
    kFieldAddress = 4,
    kFieldPhone = 5,
    kFieldFax = 6,
    kFieldEmail = 7,
    kFieldWebsite = 8,
    kFieldPostcode = 9,
    kFieldDepartment = 10,
    kFieldDepartmentOrCompany = 11,
    kFieldOther = 12,
    kFieldNameEN = 13,
    kFieldCompanyEN = 14,
    kFieldAddressEN = 15,
    kFieldTitleEN = 16,
    kFieldDepartmentEN = 17,
    kFieldNone = 18
};
constexpr int kFieldTypeCount = 18;

// A line's field mark (LineResult::assignedField) is a field type, kFieldNone
// for an open line, or a tentative mark: a field keyword scoring suggested
// for an open line, which the neighbourhood rules keep only when a line above
// carries that field. The mark is kFieldNone plus the field, so that it sorts
// above every field type; a tentative name (0) is the same as an open line.
[[nodiscard]] constexpr int TentativeMark(int field) { return kFieldNone + field; }
[[nodiscard]] constexpr bool IsTentativeMark(int mark) { return mark > kFieldNone; }
// The field a tentative mark suggests.
[[nodiscard]] constexpr int TentativeField(int mark) { return mark - kFieldNone; }
// No field yet: an open line or a tentative mark.
[[nodiscard]] constexpr bool IsUnsettledMark(int mark) { return mark >= kFieldNone; }

// Where a label keyword says the field's text begins or ends.
struct EdgeSlot {
    enum Kind { kTextStart = 1, kTextEnd = 2 };
    uint8_t isSet = 0;
    int value = 0;  // x in the line's coordinates
    int kind = kTextStart;
    int order = 0;
    int reserved1 = 0, reserved2 = 0;
};

// How a keyword match fills an edge slot: side 0/2 from the match start,
// side 1 from the match end, moved by `offset` pixels.
struct EdgeRule {
    uint8_t active = 1;
    int side = 0;
    int offset = 0;
};

struct FieldKeyword {
    static constexpr int kTextUnits = 50;
    // Bits of `positions`: where the adjusted match may lie in the line.
    enum Position { kAtStart = 1, kInside = 2, kAtEnd = 4 };

    KXChar text[kTextUnits] = {0};  // pattern, NUL-terminated
    int group = 0;
    uint8_t normalise = 0;
    int startAdjust = 0, endAdjust = 0;
    int positions = 0;
    int score = 0;  // 0 label only, 10 decisive
    std::vector<EdgeRule> edgeRules;
};

// Pattern codes that stand for a character class once a keyword text is
// normalised.
enum PatternCode : KXChar {
    kPatternDigit = 22,
    kPatternUpper = 23,
    kPatternLower = 24,
    kPatternIdeograph = 25,
    kPatternIdeographAlt = 26,
    kPatternLineEnd = 27
};

struct FieldRecord {
    static constexpr int kNameUnits = 20;

    int enabled = 0;
    int fieldType = kFieldNone;
    KXChar fieldName[kNameUnits] = {0};
    int scoreThreshold = 6;
    int maxLines = 3;
    LineResult primaryLine;  // first reading: the template's settings
    std::vector<EdgeSlot> edgeSlots;
    std::vector<FieldKeyword> keywords;
    LineResult secondaryLine;  // second reading; later the field's final text
};

// Lower-cases the ASCII letters of every keyword marked `normalise` and turns
// its backslash escapes (\C \D \E \L \S \T) into pattern codes; other
// keywords keep their text as written.
void NormaliseKeywords(std::vector<FieldKeyword> &keywords);
