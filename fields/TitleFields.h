// Title analysers, Chinese and English.
#pragma once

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
