// One recognition template per template id: preprocessing steps, layout and
// per-field recognition settings, built per capture source.
#pragma once

#include "api/platform/KxText.h"

struct TemplateRecord {
    int templateId = 0;
    // Save path of the template's image-saving step; empty until the host
    // sets one.
    KXString savePath;
};
