// Deciding which recognised line of a card is which field: every line is
// scored against every field's keywords, lines that carry two fields are cut
// or duplicated, the neighbourhood rules settle the rest, and every line with
// a field becomes a candidate record read with that field's settings.
#pragma once

#include <vector>

#include "fields/base/FieldRecord.h"
#include "image/RawImage.h"
#include "recog/LineReader.h"
#include "recog/LineResult.h"

// What assignment needs of the run's template, already scaled to the card.
struct AssignmentSettings {
    const std::vector<FieldRecord> *fieldRecords = nullptr;  // one per field type 0..17
    // English general settings for a second look at unassigned lines; null
    // when the template has none.
    SharedLineSettings secondaryGeneral;
    int templateId = 1;
};

// Marks every line with a field (or 18) and appends one candidate record per
// assigned line to `candidates`; lines are read again with `reader` (on
// the card it was started on). `lines` are left in reading order, split where a
// line carried two fields. Returns the number of candidates added.
[[nodiscard]] int AssignFieldsToLines(CLineReader &reader, std::vector<LineResult> &lines,
                                      const AssignmentSettings &settings,
                                      std::vector<FieldRecord> &candidates);

// Sets `slots` from the scoring keywords (score > 0) that match `line`: a
// text-start slot at the left edge of the match, a text-end slot at its right
// edge, each moved by the rule's offset. True when a slot was set.
bool FillEdgesFromKeywords(const std::vector<FieldKeyword> &keywords, std::vector<EdgeSlot> &slots,
                           const LineRecognition &line);

// Where to cut a line that scored for two fields.
enum class TwoFieldCut {
    kNone,           // the slots allow no cut that leaves each part its least characters
    kAtBestStart,    // at the best field's text-start slot
    kAtSecondStart,  // at the second field's text-start slot
};
[[nodiscard]] TwoFieldCut ResolveTwoFields(const LineRecognition &line, int bestMinChars,
                                           int secondMinChars,
                                           const std::vector<EdgeSlot> &bestSlots,
                                           const std::vector<EdgeSlot> &secondSlots);
