/*
 * Builds the template records of a capture source. A builder picked by source fills one record per
 * template id, and the general lines and the per-type field records then go through the builder's
 * line operations, chosen by field type. CreateTemplatesForSource drives BuildTemplateRecord,
 * which calls BuildFieldRecords, and both route their line settings through ApplyFieldStrategy.
 * Scratch records are reused, so values a builder leaves unwritten carry over from the previous id
 * or type, and the loop orders matter. ScaleTemplate later turns a built record into pixels once,
 * guarded by its scaled flag.
 */
#include "api/templates/TemplateBuild.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "fields/analysers/FieldBase.h"

int CreateTemplatesForSource(int captureSource, std::vector<TemplateRecord> &templates) {
    // Cleared first so that a failed builder lookup returns with templates empty.
    templates.clear();
    std::unique_ptr<CTemplateBuilder> builder = CreateTemplateBuilder(captureSource);
    // A null builder means an unknown capture source, reported as 1.
    if (!builder) return 1;
    // One scratch record for all ids: what a build does not write carries
    // over from the id before.
    TemplateRecord scratch;
    templates.reserve(kTemplateCount);
    for (int id = 0; id < kTemplateCount; ++id) {
        // Only id 3 goes without a secondary general line. The flag is set before the build so
        // BuildTemplateRecord knows whether to write that line, and it is set on every pass
        // because the scratch record would otherwise carry it over.
        scratch.hasSecondaryGeneral = id != 3;
        BuildTemplateRecord(scratch, *builder, id);
        // push_back copies the scratch, which stays in place for the next id.
        templates.push_back(scratch);
    }
    return 0;
}

void BuildTemplateRecord(TemplateRecord &record, CTemplateBuilder &builder, int templateId) {
    // These are reset before the builder runs, so every record starts unscaled and with the
    // default result-field cap, whatever the previous id left.
    record.templateId = templateId;
    record.maxResultFields = TemplateRecord::kResultFields;
    record.scaled = false;
    builder.BuildTemplate(record, templateId);
    // The general line goes through the same dispatch as the fields: kFieldNone selects
    // SetGeneralLine with idOr1, so template 0 gets the id-1 general settings.
    record.generalLine = Edited(record.generalLine, [&](LineSettings &s) {
        ApplyFieldStrategy(s, builder, true, templateId, kFieldNone);
    });
    // The secondary general line always takes id 3 with the primary flag set, whichever template
    // is being built.
    if (record.hasSecondaryGeneral)
        record.secondaryGeneralLine = Edited(record.secondaryGeneralLine, [&](LineSettings &s) {
            builder.SetGeneralLine(true, 3, s);
        });
    // Field records come last, after BuildTemplate and the general lines.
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
        // Types without a field for this template are skipped, so fieldRecords can hold fewer than
        // kFieldTypeCount entries and a position need not equal a type number.
        if (!field) continue;
        field->InitFieldRecord(scratch);
        // The field object is needed only to initialise the record and is released before the line
        // operations.
        field.reset();
        // Primary first, then secondary; each reading gets its own settings from the builder.
        for (const bool primary : {true, false}) {
            SharedLineSettings &settings =
                (primary ? scratch.primaryLine : scratch.secondaryLine).recognition.settings;
            settings = Edited(settings, [&](LineSettings &s) {
                ApplyFieldStrategy(s, builder, primary, templateId, type);
            });
        }
        record.fieldRecords.push_back(scratch);
    }
}

void ApplyFieldStrategy(LineSettings &settings, CTemplateBuilder &builder, bool primary,
                        int templateId, int fieldType) {
    // Template 0 borrows id 1 for the operations that take idOr1: templateId 0 gives 1, and 2
    // gives 2.
    const int idOr1 = templateId == 0 ? 1 : templateId;
    CTemplateBuilder &b = builder;
    switch (fieldType) {
        case kFieldName: b.SetNameLine(primary, 1, settings); break;
        case kFieldTitle: b.SetTitleLine(primary, 1, settings); break;
        case kFieldMobile: b.SetMobileLine(primary, idOr1, settings); break;
        case kFieldCompany: b.SetCompanyLine(primary, 1, settings); break;
        case kFieldAddress: b.SetAddressLine(primary, 1, settings); break;
        case kFieldPhone: b.SetPhoneLine(primary, idOr1, settings); break;
        case kFieldFax: b.SetFaxLine(primary, idOr1, settings); break;
        case kFieldEmail: b.SetEmailLine(primary, idOr1, settings); break;
        case kFieldWebsite: b.SetWebsiteLine(primary, idOr1, settings); break;
        // Postcode and other fields pass templateId unchanged, so template 0 reaches the builder
        // as 0.
        case kFieldPostcode: b.SetPostcodeLine(primary, templateId, settings); break;
        case kFieldDepartment: b.SetDepartmentLine(primary, 1, settings); break;
        case kFieldDepartmentOrCompany: b.SetDepartmentOrCompanyLine(primary, 1, settings); break;
        case kFieldOther: b.SetOtherLine(primary, templateId, settings); break;
        // English fields: both readings with the second-pass flag.
        case kFieldNameEN: b.SetNameLine(false, 3, settings); break;
        case kFieldCompanyEN: b.SetCompanyLine(false, 3, settings); break;
        case kFieldAddressEN: b.SetAddressLine(false, 3, settings); break;
        case kFieldTitleEN: b.SetTitleLine(false, 3, settings); break;
        case kFieldDepartmentEN: b.SetDepartmentLine(false, 3, settings); break;
        case kFieldNone: b.SetGeneralLine(primary, idOr1, settings); break;
        // Unknown types leave settings as they were.
        default: break;
    }
}

void ScaleTemplate(TemplateRecord &record, int longSide, int shortSide) {
    // The scaled flag makes repeat calls do nothing, so lengths are never scaled twice.
    if (record.scaled || longSide <= 0 || shortSide <= 0) return;
    // Callers that pass (width, height) of a portrait image get the same
    // result as for the landscape one.
    const int longer = std::max(longSide, shortSide), shorter = std::min(longSide, shortSide);
    ScaleLayoutConfig(record.layout, longer, shorter);
    const auto scale = [&](SharedLineSettings &settings) {
        settings = Edited(settings, [&](LineSettings &s) { s.ScaleToImage(longer, shorter); });
    };
    scale(record.generalLine);
    // Scaled only when present, matching BuildTemplateRecord.
    if (record.hasSecondaryGeneral) scale(record.secondaryGeneralLine);
    for (FieldRecord &field : record.fieldRecords) {
        scale(field.primaryLine.recognition.settings);
        scale(field.secondaryLine.recognition.settings);
    }
    // Set last, after every line of the record has been scaled.
    record.scaled = true;
}

bool BuildTemplateFor(int captureSource, int templateId, TemplateRecord &out) {
    // Checked before building, so an out-of-range id never indexes the vector.
    if (templateId < 0 || templateId >= kTemplateCount) return false;
    std::vector<TemplateRecord> templates;
    // All four templates are built and only the one asked for is kept.
    if (CreateTemplatesForSource(captureSource, templates) != 0) return false;
    out = std::move(templates[static_cast<size_t>(templateId)]);
    return true;
}
