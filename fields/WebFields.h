// E-mail and website analysers.
#pragma once

#include "fields/FieldBase.h"

class CEmail : public CFieldBase {
public:
    explicit CEmail(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldEmail; }
};

class CWebsite : public CFieldBase {
public:
    explicit CWebsite(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldWebsite; }
};
