/*
 * Provides the per-type setup table and the behaviour every field analyser inherits.
 * InitFieldRecord fills a FieldRecord from the setup row chosen by the subclass's SetupType, adds
 * start and end edge slots where the row asks for them, then calls the virtual BuildKeywords and
 * NormaliseKeywords. StripLabel uses FillEdgesForLabel to turn a keyword match into a pixel edge,
 * then erases the characters left of a text-start edge. CreateField maps a field type to its
 * analyser class.
 */
#include "fields/analysers/FieldBase.h"

#include <algorithm>

#include "fields/analysers/AddressFields.h"
#include "fields/analysers/CompanyFields.h"
#include "fields/analysers/NameFields.h"
#include "fields/analysers/OtherFields.h"
#include "fields/analysers/PhoneFields.h"
#include "fields/analysers/TitleFields.h"
#include "fields/analysers/WebFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "recog/CandidateScoring.h"

namespace {

// Indexed by field type; the English department analyser uses row 10.
const FieldSetup kFieldSetups[kFieldTypeCount] = {
    {kFieldName, 1, "姓名", 6, 2, false},
    {kFieldTitle, 1, "职务/部门", 4, 2, false},
    {kFieldMobile, 1, "手机", 6, 2, true},
    {kFieldCompany, 1, "公司", 6, 2, false},
    {kFieldAddress, 1, "地址", 6, 2, true},
    {kFieldPhone, 1, "电话", 6, 2, true},
    {kFieldFax, 1, "传真", 6, 2, true},
    {kFieldEmail, 1, "电子邮箱", 6, 2, true},
    {kFieldWebsite, 1, "网址", 6, 2, true},
    {kFieldPostcode, 1, "邮编", 6, 2, true},
    {kFieldDepartment, 0, "部门", 4, 2, false},
    {kFieldDepartmentOrCompany, 0, "部门/公司", 4, 2, false},
    {kFieldOther, 1, "其他", 4, 10, true},
    {kFieldNameEN, 0, "NameEN", 6, 2, false},
    {kFieldCompanyEN, 0, "公司", 6, 2, false},
    {kFieldAddressEN, 1, "地址", 6, 2, true},
    {kFieldTitleEN, 1, "职务/部门", 4, 2, false},
    {kFieldDepartment, 0, "部门", 4, 2, false},
};

}  // namespace

const FieldSetup *FieldSetupFor(int fieldType) {
    // Types outside the table give null, and InitFieldRecord then leaves the record as it was.
    if (fieldType < 0 || fieldType >= kFieldTypeCount) return nullptr;
    return &kFieldSetups[fieldType];
}

CFieldBase::~CFieldBase() = default;

void CFieldBase::InitFieldRecord(FieldRecord &record) {
    const FieldSetup *setup = FieldSetupFor(SetupType());
    if (!setup) return;
    record.fieldType = setup->fieldType;
    record.enabled = setup->enabled;
    KxCopyFixed(record.fieldName, FieldRecord::kNameUnits, KxFromUtf8(setup->nameUtf8).c_str());
    record.scoreThreshold = setup->scoreThreshold;
    record.maxLines = setup->maxLines;
    // Cleared so that initialising a record twice does not pile up slots.
    record.edgeSlots.clear();
    if (setup->hasEdgeSlots) {
        EdgeSlot start, end;
        start.kind = EdgeSlot::kTextStart;
        start.order = 0;
        // The start slot takes order 0 and the end slot order 1.
        end.kind = EdgeSlot::kTextEnd;
        end.order = 1;
        record.edgeSlots.push_back(start);
        record.edgeSlots.push_back(end);
    }
    // Dispatches to the subclass's keyword table; the base version leaves the list empty.
    BuildKeywords(record.keywords);
    NormaliseKeywords(record.keywords);
}

void CFieldBase::BuildKeywords(std::vector<FieldKeyword> &list) { list.clear(); }

FieldCleanup CFieldBase::PostProcessField(RecordSpan records, int first, int last) {
    const int n = static_cast<int>(records.size());
    // The base accepts a range of records, unlike the company overrides, which take a single
    // record.
    if (first < 0 || first >= n || last < 0 || last >= n || last < first)
        return FieldCleanup::Drop();
    for (int i = first; i <= last; ++i) {
        const FieldRecord &r = records[static_cast<size_t>(i)];
        // Each record's secondary line must reach the minimum set on its primary line's settings;
        // one short line drops the whole field.
        if (CharCount(r.secondaryLine.recognition) < r.primaryLine.recognition.settings->minChars)
            return FieldCleanup::Drop();
    }
    return FieldCleanup::Keep();
}

bool CFieldBase::StripLabel(FieldRecord &record, LineResult &line) {
    LineRecognition &rec = line.recognition;
    // With no edge found, the line is left untouched and false is returned.
    if (!FillEdgesForLabel(record, rec)) return false;
    for (const EdgeSlot &slot : record.edgeSlots) {
        if (!slot.isSet || slot.kind != EdgeSlot::kTextStart) continue;
        const int n = CharCount(rec);
        int firstKept = n;
        for (int i = 0; i < n; ++i)
            if (CharBox(rec, i).left >= slot.value) {
                firstKept = i;
                break;
            }
        EraseChars(rec, 0, firstKept);
        // Only the first set start slot is used.
        break;
    }
    // A ')' left at the front after the cut is removed as well.
    if (CharCount(rec) > 0 && FirstCode(rec, 0) == u')') EraseChars(rec, 0, 1);
    return true;
}

int CFieldBase::CharConfidence(const LineRecognition &line, int charIndex) {
    if (charIndex < 0 || charIndex >= CharCount(line)) return 0;
    // Codes above 254 give 0, so only byte-range characters report a confidence.
    if (FirstCode(line, charIndex) > 254) return 0;
    return CandidateConfidence(CharResultAt(line, charIndex), 0);
}

bool FillEdgesForLabel(FieldRecord &record, const LineRecognition &line) {
    const CharCodes chars(line);
    const int n = chars.size();
    const int minChars = record.primaryLine.recognition.settings->minChars;
    int set = 0;
    for (const FieldKeyword &keyword : record.keywords) {
        if (keyword.edgeRules.empty()) continue;
        int start = 0, end = 0;
        const int where = MatchKeyword(keyword, chars, start, end);
        if (where == -1) continue;
        for (const EdgeRule &rule : keyword.edgeRules)
            for (EdgeSlot &slot : record.edgeSlots) {
                // A slot set by an earlier keyword or rule is never overwritten, so the first
                // matching keyword wins.
                if (slot.isSet) continue;
                if (slot.kind == EdgeSlot::kTextStart && where != FieldKeyword::kAtEnd) {
                    // Side 1 puts the edge after the keyword, and needs at least minChars after
                    // it.
                    if (rule.side == 1 && n - (end + 1) >= minChars) {
                        // The margin after a label skips its colon and space,
                        // never into the first character of the text.
                        slot.value = std::min(CharBox(line, end).right + rule.offset,
                                              std::max(CharBox(line, end + 1).left, CharBox(line, end).right));
                        slot.isSet = 1;
                        ++set;
                    } else if (rule.side == 2 && n - start >= minChars) {
                        slot.value = CharBox(line, start).left + rule.offset;
                        slot.isSet = 1;
                        ++set;
                    }
                } else if (slot.kind == EdgeSlot::kTextEnd && where == FieldKeyword::kAtEnd &&
                           rule.side == 0) {
                    slot.value = CharBox(line, start).left + rule.offset;
                    slot.isSet = 1;
                    ++set;
                }
            }
    }
    // True when any slot was set across all keywords.
    return set > 0;
}

std::unique_ptr<CFieldBase> CreateField(int languageMode, int fieldType,
                                        const CAddressDictionary *addresses) {
    // Language mode 0 is passed on as mode 1; analysers built without a mode fix their own in
    // their constructors.
    const int mode = languageMode == 0 ? 1 : languageMode;
    switch (fieldType) {
        case kFieldName: return std::make_unique<CName>(mode);
        case kFieldTitle: return std::make_unique<CTitle>();
        case kFieldMobile: return std::make_unique<CMobilePhone>(mode);
        case kFieldCompany: return std::make_unique<CCompany>();
        case kFieldAddress: return std::make_unique<CAddressKX>(addresses);
        case kFieldPhone: return std::make_unique<CPhone>(mode);
        case kFieldFax: return std::make_unique<CFax>(mode);
        case kFieldEmail: return std::make_unique<CEmail>(mode);
        case kFieldWebsite: return std::make_unique<CWebsite>(mode);
        case kFieldPostcode: return std::make_unique<CPostcode>(mode);
        case kFieldDepartment: return std::make_unique<CDepartment>();
        case kFieldDepartmentOrCompany: return std::make_unique<CDepartmentOrCompany>();
        case kFieldOther: return std::make_unique<COtherField>(mode);
        case kFieldNameEN: return std::make_unique<CNameEN>();
        case kFieldCompanyEN: return std::make_unique<CCompanyEN>();
        case kFieldAddressEN: return std::make_unique<CAddressEN>();
        case kFieldTitleEN: return std::make_unique<CTitleEN>();
        case kFieldDepartmentEN: return std::make_unique<CDepartmentEN>();
        // Unknown types give null.
        default: return nullptr;
    }
}
