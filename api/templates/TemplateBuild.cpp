#include "api/templates/TemplateBuild.h"

#include <algorithm>
#include <memory>

#include "fields/analysers/FieldBase.h"

namespace {

// Empties the text a builder is about to write settings for.
void ClearLineText(LineResult &line) {
    line.flagB = false;
    std::fill(std::begin(line.text), std::end(line.text), KXChar(0));
}

}  // namespace

int CreateTemplatesForSource(int captureSource, std::vector<TemplateRecord> &templates) {
    templates.clear();
    std::unique_ptr<CTemplateBuilder> builder = CreateTemplateBuilder(captureSource);
    if (!builder) return 1;
    // One scratch record for all ids: what a build does not write carries
    // over from the id before.
    TemplateRecord scratch;
    templates.reserve(kTemplateCount);
    for (int id = 0; id < kTemplateCount; ++id) {
        scratch.hasSecondaryGeneral = id != 3;
        BuildTemplateRecord(scratch, *builder, id);
        templates.push_back(scratch);
    }
    return 0;
}

void BuildTemplateRecord(TemplateRecord &record, CTemplateBuilder &builder, int templateId) {
    record.templateId = templateId;
    record.maxResultFields = TemplateRecord::kResultFields;
    record.scaled = false;
    builder.BuildTemplate(record, templateId);
    ClearLineText(record.generalLine);
    ApplyFieldStrategy(record.generalLine, builder, true, templateId, kFieldNone);
    if (record.hasSecondaryGeneral) {
        ClearLineText(record.secondaryGeneralLine);
        builder.SetGeneralLine(true, 3, record.secondaryGeneralLine);
    }
    BuildFieldRecords(templateId, builder, record);
}

void BuildFieldRecords(int templateId, CTemplateBuilder &builder, TemplateRecord &record) {
    record.fieldRecords.clear();
    record.fieldRecords.reserve(kFieldTypeCount);
    // One scratch record for all types: settings an operation leaves alone
    // carry over from the type before.
    FieldRecord scratch;
    for (int type = 0; type < kFieldTypeCount; ++type) {
        std::unique_ptr<CFieldBase> field = CreateField(templateId, type);
        if (!field) continue;
        field->InitFieldRecord(scratch);
        field.reset();
        ClearLineText(scratch.primaryLine);
        ApplyFieldStrategy(scratch.primaryLine, builder, true, templateId, type);
        ClearLineText(scratch.secondaryLine);
        ApplyFieldStrategy(scratch.secondaryLine, builder, false, templateId, type);
        record.fieldRecords.push_back(scratch);
    }
}

void ApplyFieldStrategy(LineResult &line, CTemplateBuilder &builder, bool primary,
                        int templateId, int fieldType) {
    const int idOr1 = templateId == 0 ? 1 : templateId;
    CTemplateBuilder &b = builder;
    switch (fieldType) {
        case kFieldName: b.SetNameLine(primary, 1, line); break;
        case kFieldTitle: b.SetTitleLine(primary, 1, line); break;
        case kFieldMobile: b.SetMobileLine(primary, idOr1, line); break;
        case kFieldCompany: b.SetCompanyLine(primary, 1, line); break;
        case kFieldAddress: b.SetAddressLine(primary, 1, line); break;
        case kFieldPhone: b.SetPhoneLine(primary, idOr1, line); break;
        case kFieldFax: b.SetFaxLine(primary, idOr1, line); break;
        case kFieldEmail: b.SetEmailLine(primary, idOr1, line); break;
        case kFieldWebsite: b.SetWebsiteLine(primary, idOr1, line); break;
        case kFieldPostcode: b.SetPostcodeLine(primary, templateId, line); break;
        case kFieldDepartment: b.SetDepartmentLine(primary, 1, line); break;
        case kFieldDepartmentOrCompany: b.SetDepartmentOrCompanyLine(primary, 1, line); break;
        case kFieldOther: b.SetOtherLine(primary, templateId, line); break;
        // English fields: both readings with the second-pass flag.
        case kFieldNameEN: b.SetNameLine(false, 3, line); break;
        case kFieldCompanyEN: b.SetCompanyLine(false, 3, line); break;
        case kFieldAddressEN: b.SetAddressLine(false, 3, line); break;
        case kFieldTitleEN: b.SetTitleLine(false, 3, line); break;
        case kFieldDepartmentEN: b.SetDepartmentLine(false, 3, line); break;
        case kFieldNone: b.SetGeneralLine(primary, idOr1, line); break;
        default: break;
    }
}

void ScaleTemplate(TemplateRecord &record, int longSide, int shortSide) {
    if (record.scaled || longSide <= 0 || shortSide <= 0) return;
    // Callers that pass (width, height) of a portrait image get the same
    // result as for the landscape one.
    const int longer = std::max(longSide, shortSide), shorter = std::min(longSide, shortSide);
    ScaleLayoutConfig(record.layout, longer, shorter);
    record.generalLine.recognition.ScaleToImage(longer, shorter);
    if (record.hasSecondaryGeneral)
        record.secondaryGeneralLine.recognition.ScaleToImage(longer, shorter);
    for (FieldRecord &field : record.fieldRecords) {
        field.primaryLine.recognition.ScaleToImage(longer, shorter);
        field.secondaryLine.recognition.ScaleToImage(longer, shorter);
    }
    record.scaled = true;
}

bool BuildTemplateFor(int captureSource, int templateId, TemplateRecord &out) {
    if (templateId < 0 || templateId >= kTemplateCount) return false;
    std::vector<TemplateRecord> templates;
    if (CreateTemplatesForSource(captureSource, templates) != 0) return false;
    out = std::move(templates[static_cast<size_t>(templateId)]);
    return true;
}
