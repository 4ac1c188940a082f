// Telephone, mobile and fax analysers.
#pragma once

#include "fields/FieldBase.h"

// Phone, mobile and fax analysers take their mode from the caller, unlike the fixed-mode address
// and company analysers; they differ only in the field type SetupType reports.
class CPhone : public CFieldBase {
public:
    explicit CPhone(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldPhone; }
};

class CMobilePhone : public CFieldBase {
public:
    explicit CMobilePhone(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldMobile; }
};

class CFax : public CFieldBase {
public:
    explicit CFax(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldFax; }
};
