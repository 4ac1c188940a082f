// Candidate rules of a recogniser setting: which candidate of a result is
// accepted, and how confident the accepted reading is.
#pragma once

#include <vector>

#include "recog/RecogTypes.h"

// Whether a code belongs to the character class of a rule (kListedChar: one
// of the rule's characters).
bool CodeFitsRule(uint16_t code, const CandidateRule &rule);

// Tries the first three candidates against rules[first, last) and moves the
// first accepted one to the front. `matched` receives the index of the
// accepting rule relative to `first`, or -1. Returns 0 when a rule matched.
int ApplyRules(CharResult &result, const std::vector<CandidateRule> &rules, int first, int last,
               int &matched);

// Confidence 0..100 of the result under `rule` (relative distance of the
// accepted candidate, lowered when the box's shape does not fit the rule).
int ScoreCandidates(CharResult &result, const CandidateRule &rule);

// Confidence of candidate i relative to the leading candidates: 0..100.
int CandidateConfidence(const CharResult &result, int i);
