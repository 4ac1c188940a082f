// The field analysers: one class per field type, made by CreateField. Each
// knows how its field's record is set up (type, reported name, thresholds,
// label-edge slots, keywords).
#pragma once

#include <memory>
#include <vector>

#include "fields/base/CharRoutines.h"
#include "fields/base/FieldRecord.h"
#include "image/RawImage.h"
#include "recog/LineResult.h"

// The set-up values an analyser writes into its field's record.
struct FieldSetup {
    int fieldType;
    int enabled;
    const char *nameUtf8;
    int scoreThreshold;
    int maxLines;
    bool hasEdgeSlots;  // a text-start and a text-end slot for label cutting
};

// The set-up row of a field type 0..17 (type 17 shares the department row,
// so its record says 10); null outside.
const FieldSetup *FieldSetupFor(int fieldType);

class CFieldBase : public PieceJudge {
public:
    static constexpr int kLabelMargin = 15;

    explicit CFieldBase(int languageMode) : languageMode(languageMode) {}
    virtual ~CFieldBase();

    // Writes the set-up values, refills the edge slots and builds the keywords.
    virtual void InitFieldRecord(FieldRecord &record);
    // Clears the list; analysers with keywords append theirs.
    virtual void BuildKeywords(std::vector<FieldKeyword> &list);
    // Checks and cleans the second reading of records[first..last] (one field
    // line, or an address line with its continuation lines). Nonzero asks the
    // caller to drop records[first]. The base check: a valid range whose
    // records all hold at least their field's least number of characters.
    virtual int PostProcessField(std::vector<FieldRecord> &records, int first, int last);
    // Cuts the field's label off `line` by the record's label keywords: every
    // character before where the text begins goes, and a ')' left in front.
    // 1 when no label was found (the line is unchanged), else 0.
    virtual int StripLabel(FieldRecord &record, LineResult &line);
    // Confidence 0..100 with which a re-cut character is accepted in this
    // field; the base accepts only codes up to 254.
    int CharConfidence(const LineRecognition &line, int charIndex) override;

    int languageMode;
    int labelMargin = kLabelMargin;
    CRawImage workImage;

protected:
    // The field type whose set-up row this analyser writes.
    virtual int SetupType() const = 0;
};

// Sets the record's unset edge slots from its label keywords found on `line`:
// a text-start slot after a label that precedes the text, a text-end slot
// before a label that ends the line. Returns the number of slots set.
int FillEdgesForLabel(FieldRecord &record, const LineRecognition &line);

// A new analyser for a field type 0..17; null outside.
// Chinese-only analysers always serve mode 1, English ones mode 3, the rest
// the given mode with 0 taken as 1.
std::unique_ptr<CFieldBase> CreateField(int languageMode, int fieldType);
