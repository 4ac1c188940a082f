// The field analysers: one class per field type, made by CreateField. Each
// knows how its field's record is set up (type, reported name, thresholds,
// label-edge slots, keywords) and how a candidate record of its field is
// cleaned: the analyser changes the records it is given, and hands back its
// verdict and any new records, which the field stage puts into the list.
//
// Results follow the convention of the field rooms (fields/base/FieldRecord.h):
// a clean-up returns a FieldCleanup, label cuts are attempts that return
// true when they cut, everything else that returns a value is [[nodiscard]].
#pragma once

#include <memory>
#include <vector>

#include "fields/base/CharRoutines.h"
#include "fields/base/FieldRecord.h"
#include "image/RawImage.h"
#include "recog/LineResult.h"

class CAddressDictionary;
class CNumberPlan;

// The language mode (and template) of English cards; modes 0-2 read Chinese
// cards.
constexpr int kEnglishLanguageMode = 3;

// What an analyser decides about the record it cleaned.
enum class FieldVerdict {
    kKeep,  // the record is a field: its second reading holds the cleaned text
    kDrop,  // the record is no field and leaves the candidates
};

// What cleaning records[first..last] hands back. The analyser never adds or
// removes a record itself; whoever holds the list does so from this, so a
// cleanup is never ignored.
struct [[nodiscard]] FieldCleanup {
    FieldVerdict verdict = FieldVerdict::kKeep;  // about records[first]
    // New records cut off the cleaned line (a second number, an item beside
    // an e-mail), in line order. They follow records[first] in the
    // list, are set up with their field's settings and cleaned in turn.
    std::vector<FieldRecord> split;
    // Indices of further records of [first + 1, last] that leave the list,
    // ascending: address lines joined into records[first], and lines of its
    // run that are no Chinese address.
    std::vector<int> removed;

    static FieldCleanup Keep() { return FieldCleanup{}; }
    static FieldCleanup Drop() {
        FieldCleanup cleanup;
        cleanup.verdict = FieldVerdict::kDrop;
        return cleanup;
    }
    bool Kept() const { return verdict == FieldVerdict::kKeep; }
};

// The candidate records as an analyser sees them: any record may be read and
// changed, none added or removed (see FieldCleanup).
class RecordSpan {
public:
    // Implicit: every list of records is a span.
    RecordSpan(std::vector<FieldRecord> &records)
        : data_(records.data()), size_(records.size()) {}

    [[nodiscard]] size_t size() const { return size_; }
    FieldRecord &operator[](size_t i) const { return data_[i]; }
    FieldRecord *begin() const { return data_; }
    FieldRecord *end() const { return data_ + size_; }

private:
    FieldRecord *data_;
    size_t size_;
};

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
[[nodiscard]] const FieldSetup *FieldSetupFor(int fieldType);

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
    // line, or an address line with its continuation lines). The base check
    // keeps a valid range whose records all hold at least their field's least
    // number of characters, and drops anything else.
    virtual FieldCleanup PostProcessField(RecordSpan records, int first, int last);
    // Cuts the field's label off `line` by the record's label keywords: every
    // character before where the text begins goes, and a ')' left in front.
    // True when a label was found; else the line is unchanged.
    virtual bool StripLabel(FieldRecord &record, LineResult &line);
    // Confidence 0..100 with which a re-cut character is accepted in this
    // field; the base accepts only codes up to 254.
    [[nodiscard]] int CharConfidence(const LineRecognition &line, int charIndex) override;

    int languageMode;
    int labelMargin = kLabelMargin;
    CRawImage workImage;
    // The numbering plans the card's numbers are judged by (set by the
    // field stage); without one, numbers are read as Chinese unless their
    // shape says otherwise.
    const CNumberPlan *numberPlan = nullptr;

protected:
    // The field type whose set-up row this analyser writes.
    [[nodiscard]] virtual int SetupType() const = 0;
};

// Sets the record's unset edge slots from its label keywords found on `line`:
// a text-start slot after a label that precedes the text, a text-end slot
// before a label that ends the line. True when a slot was set.
bool FillEdgesForLabel(FieldRecord &record, const LineRecognition &line);

// A new analyser for a field type 0..17; null outside.
// Chinese-only analysers always serve mode 1, English ones mode 3, the rest
// the given mode with 0 taken as 1.
[[nodiscard]] std::unique_ptr<CFieldBase> CreateField(int languageMode, int fieldType,
                                                      const CAddressDictionary *addresses = nullptr);
