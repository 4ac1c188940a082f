#include "fields/TitleFields.h"

#include "fields/LineChars.h"

// The title analysers' own rules come with their keyword tables; until then
// a title line is never cut.

int SplitTitleLine(int lineIndex, std::vector<LineResult> &lines) {
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return -1;
    const LineResult &line = lines[static_cast<size_t>(lineIndex)];
    if (line.assignedField != kFieldTitle || CharCount(line.recognition) <= 3) return -1;
    return 1;
}
