// Name analysers. Names carry no keywords: the name finder picks them from
// the lines no field took, and these analysers check and repair the pick
// (character repairs, shape tests, the surname table).
#pragma once

#include <cstdint>
#include <vector>

#include "fields/analysers/FieldBase.h"

class CName : public CFieldBase {
public:
    explicit CName(int languageMode) : CFieldBase(languageMode) {}

    // One record only. Rejects a name whose length is out of the record's
    // range; in Chinese mode cuts a Latin tail off at its widest gap, rejects
    // names with other than Chinese characters, repairs typical misreadings,
    // rejects characters that do not look like one row of one font, and
    // raises or lowers the record's score (secondaryLine.fieldScore) by the
    // surname; in English mode rejects more than one non-letter.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldName; }
};

class CNameEN : public CFieldBase {
public:
    CNameEN() : CFieldBase(3) {}
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldNameEN; }
};

// The post-processing every English analyser shares (name, company, title,
// department, address): one record only; after the base check, the case of
// its words is normalised when the analyser serves English mode (3).
FieldCleanup PostProcessEnglishField(CFieldBase &analyser, RecordSpan records, int first,
                                     int last);

// Whether `code` is one of the surname characters.
[[nodiscard]] bool IsSurname(uint16_t code);

// True when the character is a surname: the first of its first three
// candidates found in the surname table, or the surname a known misreading
// stands for, becomes its first candidate. False otherwise (the character is
// unchanged).
[[nodiscard]] bool CheckSurname(CharResult &character);

// The repairs of misread name characters (merging 吉吉 into 喆 and the like),
// on the line's characters in order.
void RepairNameChars(LineRecognition &line);

// Marks a Chinese name never holds: a flat stroke read as a dash after an
// ideograph is 一 ("司徒-"), specks read as stops or commas go ("屈.芳语")
// from a line of three characters or more.
void MendNameMarks(LineRecognition &name);
