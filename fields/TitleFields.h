// Title analysers, Chinese and English.
#pragma once

#include <vector>

#include "fields/FieldBase.h"

class CTitle : public CFieldBase {
public:
    CTitle() : CFieldBase(1) {}

protected:
    int SetupType() const override { return kFieldTitle; }
};

class CTitleEN : public CFieldBase {
public:
    CTitleEN() : CFieldBase(3) {}

protected:
    int SetupType() const override { return kFieldTitleEN; }
};

// Cuts a title line that holds two items side by side (two titles, or a
// title and a name). -1 when lines[lineIndex] is not a title line of more
// than three characters, 0 when it was cut and both parts must be scored
// again, 1 otherwise.
int SplitTitleLine(int lineIndex, std::vector<LineResult> &lines);
