// One recognition template per template id: the whole-image preprocessing
// chain, layout settings, the general text-line settings and, per field type,
// the settings a line of that field is read with. Copies are deep: every step
// list (the chain, the layout methods' and the lines' strategies) gets its own
// step objects.
#pragma once

#include <vector>

#include "fields/base/FieldRecord.h"
#include "image/steps/ProcessStep.h"
#include "layout/LayoutConfig.h"
#include "recog/LineResult.h"

struct TemplateRecord {
    static constexpr int kResultFields = 10;  // results exist for field types 0..9

    int templateId = 0;
    int maxResultFields = kResultFields;
    bool scaled = false;  // lengths are per ten thousand of a side until then
    ProcessStepList steps;
    LayoutConfig layout;
    LineResult generalLine;
    // English general settings for a second look at unassigned Chinese lines.
    bool hasSecondaryGeneral = false;
    LineResult secondaryGeneralLine;
    std::vector<FieldRecord> fieldRecords;  // one per field type 0..17
};
