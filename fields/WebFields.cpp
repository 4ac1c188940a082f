#include "fields/WebFields.h"

// The e-mail and website analysers' own rules come with their keyword tables;
// until then no line is cut and no record changes field.

void CWebsite::WebsitePass(std::vector<FieldRecord> &candidates) {}

bool SplitEmailLine(const LineResult &line, LineResult &left, LineResult &right) { return false; }

bool SplitWebsiteLine(const LineResult &line, LineResult &left, LineResult &right) {
    return false;
}
