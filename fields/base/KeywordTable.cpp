/*
 * Builds FieldKeyword records from KeywordRow tables: each row's UTF-8 text is converted into the
 * fixed text array, and its edge-rule string is parsed into EdgeRule entries. Texts keep their
 * case and backslash escapes until NormaliseKeywords runs over the list.
 */
#include "fields/base/KeywordTable.h"

#include <cstdlib>
#include <string>

namespace {

// "side:offset, side:offset" -> rules; malformed pairs are skipped.
std::vector<EdgeRule> ParseEdgeRules(const char *text) {
    std::vector<EdgeRule> rules;
    if (!text) return rules;
    const std::string s(text);
    size_t at = 0;
    while (at < s.size()) {
        size_t comma = s.find(',', at);
        if (comma == std::string::npos) comma = s.size();
        const std::string pair = s.substr(at, comma - at);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos) {
            EdgeRule rule;
            // atoi skips leading spaces, so " 1:2" parses, and a non-numeric side or offset reads
            // as 0; only pieces without a colon are dropped.
            rule.side = std::atoi(pair.substr(0, colon).c_str());
            rule.offset = std::atoi(pair.substr(colon + 1).c_str());
            rules.push_back(rule);
        }
        at = comma + 1;
    }
    return rules;
}

}  // namespace

FieldKeyword MakeKeyword(const KeywordRow &row) {
    FieldKeyword k;
    const KXString text = KxFromUtf8(row.text ? row.text : "");
    KxCopyFixed(k.text, FieldKeyword::kTextUnits, text.c_str());
    k.group = row.group;
    k.normalise = row.normalise ? 1 : 0;
    k.startAdjust = row.startAdjust;
    k.endAdjust = row.endAdjust;
    k.positions = row.positions;
    k.score = row.score;
    k.edgeRules = ParseEdgeRules(row.edgeRules);
    return k;
}

void AppendKeywords(std::vector<FieldKeyword> &list, const KeywordRow *rows, size_t count,
                    int languageMode) {
    // Rows keep table order, and a row with onlyInMode 0 is added in every mode.
    for (size_t i = 0; i < count; ++i)
        if (rows[i].onlyInMode == 0 || rows[i].onlyInMode == languageMode)
            list.push_back(MakeKeyword(rows[i]));
}
