// Postcode and "other" analysers.
#pragma once

#include "fields/FieldBase.h"

class CPostcode : public CFieldBase {
public:
    explicit CPostcode(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldPostcode; }
};

class COtherField : public CFieldBase {
public:
    explicit COtherField(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldOther; }
};
