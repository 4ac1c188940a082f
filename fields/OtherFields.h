// Postcode and "other" analysers.
#pragma once

#include <vector>

#include "fields/FieldBase.h"

class CPostcode : public CFieldBase {
public:
    explicit CPostcode(int languageMode) : CFieldBase(languageMode) {}
    // The pass over all candidates after field distribution: a postcode
    // printed at the end of an address line becomes a postcode record of its
    // own. 1 when the list holds neither an address nor a postcode record.
    int SplitPostcodeFromAddress(std::vector<FieldRecord> &candidates);

protected:
    int SetupType() const override { return kFieldPostcode; }
};

class COtherField : public CFieldBase {
public:
    explicit COtherField(int languageMode) : CFieldBase(languageMode) {}

protected:
    int SetupType() const override { return kFieldOther; }
};
