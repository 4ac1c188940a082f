// One recognition template per template id: the whole-image preprocessing
// chain, layout settings, the general text-line settings and, per field type,
// the settings a line of that field is read with. Copies of the chain and the
// layout methods are deep (each copy gets its own step objects, which scaling
// changes); the line settings are shared and never changed (ScaleTemplate
// gives a copy scaled ones of its own).
#pragma once

#include <vector>

#include "fields/base/FieldRecord.h"
#include "image/steps/ProcessStep.h"
#include "layout/LayoutConfig.h"
#include "recog/LineSettings.h"

struct TemplateRecord {
    static constexpr int kResultFields = 10;  // results exist for field types 0..9

    int templateId = 0;
    int maxResultFields = kResultFields;
    bool scaled = false;  // lengths are per ten thousand of a side until then
    ProcessStepList steps;
    LayoutConfig layout;
    // Every text line is read with these first.
    SharedLineSettings generalLine = DefaultLineSettings();
    // English general settings for a second look at unassigned Chinese lines.
    bool hasSecondaryGeneral = false;
    SharedLineSettings secondaryGeneralLine = DefaultLineSettings();
    std::vector<FieldRecord> fieldRecords;  // one per field type 0..17
};
