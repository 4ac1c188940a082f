// Name analysers. Names carry no keywords: they are found by the
// neighbourhood rules, not by labels.
#pragma once

#include "fields/FieldBase.h"

class CName : public CFieldBase {
public:
    explicit CName(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldName; }
};

class CNameEN : public CFieldBase {
public:
    CNameEN() : CFieldBase(3) {}

protected:
    int SetupType() const override { return kFieldNameEN; }
};
