// Readable listing of every value of a capture source's templates, one
// setting a line, for review and for pinning the values in tests.
#pragma once

#include <string>

#include "api/TemplateRecord.h"

// The four templates of a capture source as built by InitKarvex; empty for an
// unknown source.
std::string DumpTemplates(int captureSource);

// The settings of one kind of line, every line starting with `prefix`.
std::string DumpLineSettings(const LineSettings &settings, const std::string &prefix);

// One template; every line starts with `prefix`.
std::string DumpTemplate(const TemplateRecord &record, const std::string &prefix);
