#include "fields/base/FieldRecord.h"

#include "platform/CharClasses.h"

namespace {

// Pattern code for the letter after a backslash, or 0 when it is no escape.
KXChar EscapeCode(KXChar letter) {
    switch (letter) {
        case u'C': return kPatternUpper;
        case u'D': return kPatternDigit;
        case u'E': return kPatternLineEnd;
        case u'L': return kPatternLower;
        case u'S': return kPatternIdeograph;
        case u'T': return kPatternIdeographAlt;
        default: return 0;
    }
}

}  // namespace

void NormaliseKeywords(std::vector<FieldKeyword> &keywords) {
    for (FieldKeyword &k : keywords) {
        if (k.normalise != 1) continue;
        const int n = static_cast<int>(KxLength(k.text, FieldKeyword::kTextUnits));
        int out = 0;
        for (int i = 0; i < n; ++i) {
            KXChar c = k.text[i];
            // The escape letter is tested before case folding: "\d" stays literal.
            KXChar code = (c == u'\\' && i + 1 < n) ? EscapeCode(k.text[i + 1]) : 0;
            if (code != 0) {
                k.text[out++] = code;
                ++i;
            } else {
                k.text[out++] = IsUpper(c) ? static_cast<KXChar>(c + 32) : c;
            }
        }
        for (int i = out; i < FieldKeyword::kTextUnits; ++i) k.text[i] = 0;
    }
}
