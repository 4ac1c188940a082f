// Building the four templates of a capture source, scaling a template to an
// image and the dispatch from field types to the builders' line operations.
#pragma once

#include <vector>

#include "api/TemplateRecord.h"
#include "api/templates/SourceTemplates.h"

constexpr int kTemplateCount = 4;  // template ids 0..3; 3 is English

// Replaces `templates` with the records for ids 0..3 of a capture source.
// Returns 0, or 1 with `templates` empty for an unknown source.
int CreateTemplatesForSource(int captureSource, std::vector<TemplateRecord> &templates);

// Fills `record` for a template id; what the builder does not write keeps
// the value `record` already had.
void BuildTemplateRecord(TemplateRecord &record, CTemplateBuilder &builder, int templateId);

// Rebuilds the 18 field records of a template id.
void BuildFieldRecords(int templateId, CTemplateBuilder &builder, TemplateRecord &record);

// Writes the builder's settings for a field type (18: the general line) into
// `settings`, with the language mode the field is read in.
void ApplyFieldStrategy(LineSettings &settings, CTemplateBuilder &builder, bool primary,
                        int templateId, int fieldType);

// Turns the template's lengths into pixels for an image with these sides
// (either order); does nothing when already scaled or a side is not positive.
// The chain in `steps` is scaled separately, before it runs.
void ScaleTemplate(TemplateRecord &record, int longSide, int shortSide);

// The unscaled template `templateId` of a capture source, as InitKarvex
// builds it. False for an unknown source or id. A caller that runs it scales
// `steps` to the input image, runs them, then calls ScaleTemplate with the
// processed image's sides.
bool BuildTemplateFor(int captureSource, int templateId, TemplateRecord &out);
