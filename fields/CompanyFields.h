// Company and department analysers. The English department analyser shares
// the Chinese department's set-up, so its record carries type 10.
#pragma once

#include "fields/FieldBase.h"

class CCompany : public CFieldBase {
public:
    CCompany() : CFieldBase(1) {}

protected:
    int SetupType() const override { return kFieldCompany; }
};

class CCompanyEN : public CFieldBase {
public:
    CCompanyEN() : CFieldBase(3) {}

protected:
    int SetupType() const override { return kFieldCompanyEN; }
};

class CDepartment : public CFieldBase {
public:
    CDepartment() : CFieldBase(1) {}

protected:
    // Protected so that only subclasses choose the mode: CDepartmentEN passes 3 through it and
    // keeps this SetupType, as the file comment notes.
    explicit CDepartment(int languageMode) : CFieldBase(languageMode) {}
    int SetupType() const override { return kFieldDepartment; }
};

class CDepartmentOrCompany : public CFieldBase {
public:
    CDepartmentOrCompany() : CFieldBase(1) {}

protected:
    int SetupType() const override { return kFieldDepartmentOrCompany; }
};

class CDepartmentEN : public CDepartment {
public:
    // Its lines marked kFieldDepartment are turned into kFieldTitle by ApplyNeighbourhoodRules,
    // not kFieldTitleEN.
    CDepartmentEN() : CDepartment(3) {}
};
