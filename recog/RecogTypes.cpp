/*
 * Builds candidate rules from UTF-8 character lists, and clears or counts a result's candidates,
 * whose list ends at the first 0 code.
 */
#include "recog/RecogTypes.h"

CandidateRule MakeRule(CandidateRule::Kind kind, int aspect, const char *charsUtf8) {
    CandidateRule rule;
    rule.kind = kind;
    rule.aspect = aspect;
    // A null list is taken as an empty one.
    KxCopyFixed(rule.chars, CandidateRule::kCharsUnits, KxFromUtf8(charsUtf8 ? charsUtf8 : "").c_str());
    return rule;
}

void CharResult::ClearCandidates() {
    // With every code 0, CandidateCount then returns 0.
    for (int i = 0; i < kCandidateCount; ++i) codes[i] = distances[i] = 0;
}

int CharResult::CandidateCount() const {
    int n = 0;
    while (n < kCandidateCount && codes[n] != 0) ++n;
    return n;
}
