// Postcode and "other" analysers: six-digit postcodes by their labels and
// shapes, and the lines that carry other contact items (QQ, MSN, WeChat,
// pagers) so that they stay out of the reported fields.
#pragma once

#include <vector>

#include "fields/analysers/FieldBase.h"

class CPostcode : public CFieldBase {
public:
    explicit CPostcode(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // Reduces the line to exactly six digits; dropped when it cannot.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

    // The pass over all candidates after field distribution: a postcode
    // printed at the end of an address line becomes a postcode record of its
    // own, right after the address.
    void SplitPostcodeFromAddress(std::vector<FieldRecord> &candidates);
    // The pass over English addresses: the postcode an address prints, in
    // the shape of its country, is copied into a postcode record right after
    // the address, which keeps it as printed.
    void CopyPostcodeFromEnglishAddress(std::vector<FieldRecord> &candidates);

protected:
    int SetupType() const override { return kFieldPostcode; }
};

// Its records keep their text as read.
class COtherField : public CFieldBase {
public:
    explicit COtherField(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;

protected:
    int SetupType() const override { return kFieldOther; }
};
