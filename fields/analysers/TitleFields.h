// Title analysers, Chinese and English: a person's position on the card,
// found by title words, cleaned with a table of typical misreadings; and the
// splitter for title lines that carry two items side by side.
#pragma once

#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/base/CharRoutines.h"

class CTitle : public CFieldBase {
public:
    CTitle() : CFieldBase(1) {}
    // Chinese and English title words; the Chinese block in mode 1, the
    // English block in every mode but 2.
    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // One record only. Chinese mode: corrects typical misreadings, drops a
    // stray first or last character set apart by the widest gap, reads small
    // marks between titles as separators, and trims separators and enclosing
    // brackets. English mode: normalises the case of the words.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldTitle; }
};

class CTitleEN : public CFieldBase {
public:
    CTitleEN() : CFieldBase(3) {}
    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldTitleEN; }
};

// The rewrites of misread title words, built on first use and shared.
const std::vector<CorrectionEntry> &TitleCorrections();

// What SplitTitleLine did with a line.
enum class TitleSplit {
    kNotTitle,  // no title line of more than three characters: left alone
    kRescore,   // cut into parts of which one is shorter than five characters:
                // both are set back to no field and must be scored again
    kTitles,    // not cut, or cut into two title lines
};

// Cuts a title line that holds two items side by side (two titles, or a
// title and a name) at a bracket, at its one widest gap, or where the
// characters change height.
[[nodiscard]] TitleSplit SplitTitleLine(int lineIndex, std::vector<LineResult> &lines);
