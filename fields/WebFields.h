// E-mail and website analysers.
#pragma once

#include <vector>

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
    // The pass over all candidates after field distribution: website records
    // that are really e-mail addresses become e-mail records.
    void WebsitePass(std::vector<FieldRecord> &candidates);

protected:
    int SetupType() const override { return kFieldWebsite; }
};

// Line splitters that line assignment runs on lines taken for e-mail and
// website: true when the line holds two items and was cut into `left` and
// `right`.
bool SplitEmailLine(const LineResult &line, LineResult &left, LineResult &right);
bool SplitWebsiteLine(const LineResult &line, LineResult &left, LineResult &right);
