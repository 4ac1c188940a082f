// Address analysers, Chinese and English.
#pragma once

#include "fields/FieldBase.h"

class CAddressKX : public CFieldBase {
public:
    // Passes mode 1 to the base unchanged, where CAddressEN passes 3; each reports its own field
    // type.
    CAddressKX() : CFieldBase(1) {}

protected:
    int SetupType() const override { return kFieldAddress; }
};

class CAddressEN : public CFieldBase {
public:
    CAddressEN() : CFieldBase(3) {}

protected:
    int SetupType() const override { return kFieldAddressEN; }
};
