// Company and department analysers. The English department analyser shares
// the Chinese department's set-up, so its record carries type 10.
//
// Departments are never reported on their own: the neighbourhood rules turn
// department lines into titles, and lines that may be either a department or
// a company into a title or a company by what stands next to them.
#pragma once

#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/base/CharRoutines.h"

class CCompany : public CFieldBase {
public:
    CCompany() : CFieldBase(1) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // One record only: too few characters reject it; a Chinese company text
    // loses a label cut off by a wide gap and a leading mark, has isolated
    // Latin letters re-read as parts of ideographs and typical misreadings
    // corrected.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldCompany; }
};

class CCompanyEN : public CFieldBase {
public:
    CCompanyEN() : CFieldBase(3) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // The English clean-up: one record only; word capitals and spaces.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldCompanyEN; }
};

// Chinese department lines carry no keywords of their own; they reach this
// type only through the neighbourhood rules.
class CDepartment : public CFieldBase {
public:
    CDepartment() : CFieldBase(1) {}

protected:
    explicit CDepartment(int languageMode) : CFieldBase(languageMode) {}
    int SetupType() const override { return kFieldDepartment; }
};

class CDepartmentOrCompany : public CFieldBase {
public:
    CDepartmentOrCompany() : CFieldBase(1) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;

protected:
    int SetupType() const override { return kFieldDepartmentOrCompany; }
};

class CDepartmentEN : public CDepartment {
public:
    CDepartmentEN() : CDepartment(3) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // The English clean-up, as for English company lines.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;
};

// The company correction table, built on first use and shared.
const std::vector<CorrectionEntry> &CompanyCorrections();

// Whether a line of Latin letters ends the way company names end: with a
// legal form ("Inc.", "Ltd", "Co., Ltd.", "LLC", "LLP", "plc", "Corp.",
// "Corporation", "Limited", "GmbH", "Pte. Ltd.") or with "Group" or "Firm"
// ("Jurui Group", "Wanxun Law Firm"), in any case and spacing.
[[nodiscard]] bool EndsAsCompanyName(const KXString &text);
