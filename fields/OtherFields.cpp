#include "fields/OtherFields.h"

// The postcode rules come with the postcode analyser's keyword table; until
// then the pass only reports whether there is anything to look at.

int CPostcode::SplitPostcodeFromAddress(std::vector<FieldRecord> &candidates) {
    for (const FieldRecord &r : candidates)
        if (r.fieldType == kFieldAddress || r.fieldType == kFieldAddressEN ||
            r.fieldType == kFieldPostcode)
            return 0;
    return 1;
}
