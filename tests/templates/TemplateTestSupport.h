// Templates of every capture source, built once per test binary.
#pragma once

#include <map>
#include <vector>

#include "api/templates/TemplateBuild.h"

inline const std::vector<int> &AllSources() {
    static const std::vector<int> sources = {0, 1, 10, 11, 12};
    return sources;
}

inline const std::vector<TemplateRecord> &TemplatesOf(int source) {
    static std::map<int, std::vector<TemplateRecord>> cache;
    auto it = cache.find(source);
    if (it == cache.end()) {
        std::vector<TemplateRecord> built;
        CreateTemplatesForSource(source, built);
        it = cache.emplace(source, std::move(built)).first;
    }
    return it->second;
}

// The settings a field's first (primary) or second reading is made with.
inline const LineSettings &Primary(int source, int id, int fieldType) {
    return *TemplatesOf(source)[id].fieldRecords[fieldType].primaryLine.recognition.settings;
}
inline const LineSettings &Secondary(int source, int id, int fieldType) {
    return *TemplatesOf(source)[id].fieldRecords[fieldType].secondaryLine.recognition.settings;
}
