// The field stage: what line assignment made of a card's lines becomes the
// fields the card reports. Every candidate record is set up (a record split
// off a line gets its field's settings), read again with its field's
// settings, joined with the address lines that continue it and cleaned by
// its field's analyser, which keeps it, drops it or splits further records
// off it; the website and postcode passes then run over the list, and every
// kept record is reported with its text, line rectangle and character boxes.
#pragma once

#include <cstddef>
#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/assignment/LineAssignment.h"
#include "fields/base/FieldRecord.h"
#include "image/PixelRect.h"
#include "image/RawImage.h"
#include "platform/KxText.h"
#include "recog/LineReader.h"
#include "recog/LineResult.h"

// One field of the card as the stage reports it.
struct ReportedField {
    // The reported type: English name, title, company and address lines
    // under their Chinese fields; the types no card reports (departments,
    // other items) as they are, for the caller to pass over.
    int fieldType = kFieldNone;
    KXString text;                     // first candidates; rejected and empty ones left out
    PixelRect lineRect;                // the line's rectangle on the card
    std::vector<PixelRect> charBoxes;  // one per unit of `text`, on the card
};

// The field type a record of `fieldType` is reported as.
[[nodiscard]] int ReportedType(int fieldType);

// The report of a cleaned record: its second reading.
[[nodiscard]] ReportedField ReportField(const FieldRecord &record);

// The last candidate of the address run that starts at address record `i`:
// address records stacked below it (same left and right edges, small gap)
// or beside it on the same row join the run; others are passed over. Joined
// records get their second reading, by `reader`.
[[nodiscard]] size_t AddressRunEnd(CLineReader &reader,
                                   std::vector<FieldRecord> &candidates, size_t i);

// Puts an analyser's cleanup of candidates[index] into the list: the records
// it removed go, a dropped record goes, and the records it split off follow
// the cleaned one (or take its place). Returns the index of the next
// candidate to clean: the first split-off record, if any.
[[nodiscard]] size_t ApplyCleanup(std::vector<FieldRecord> &candidates, size_t index,
                                  FieldCleanup cleanup);

// Word spaces of a Latin record as the line reader read them: when the
// record's letters (case aside, spaces left out) stand once, letter for
// letter, in the reader's text of its line, its spaces are put where the
// reader put them; otherwise the record stays as it is.
void RespaceFromLineReader(CLineReader &reader, FieldRecord &record);

// What a logo or a rule beside a Latin name, title or company was read as,
// in front of it: marks ("|Sales Manager") and a first word of one or two
// round marks ("O Lighthouse Systems Limited", "Q) Aurora Technologies Inc.")
// when two words or more follow. Words are parted by space characters.
void DropLogoMarks(LineRecognition &line);

// Field distribution: sets up, reads and cleans every candidate in turn,
// runs the website and postcode passes and reports the kept records in list
// order. `fieldRecords` are the template's records of the 18 field types
// (split-off records are set up from them), scaled to the card;
// `templateId` chooses the analysers' language. Lines are read by
// `reader`; Chinese addresses are corrected against `addresses`. English
// addresses take in the lines printed under them from `printedLines`, the
// card's lines (null: the candidates' own lines).
[[nodiscard]] std::vector<ReportedField> DistributeFields(CLineReader &reader,
                                                          const CAddressDictionary &addresses,
                                                          std::vector<FieldRecord> candidates,
                                                          const std::vector<FieldRecord> &fieldRecords,
                                                          int templateId,
                                                          const std::vector<LineResult> *printedLines = nullptr);

// The whole stage on a card's recognised lines: AssignFieldsToLines, then
// DistributeFields. `lines` are left marked and split as assignment leaves
// them. Nothing is reported without the template's field records.
[[nodiscard]] std::vector<ReportedField> ReadFields(CLineReader &reader,
                                                    const CAddressDictionary &addresses,
                                                    std::vector<LineResult> &lines,
                                                    const AssignmentSettings &settings);
