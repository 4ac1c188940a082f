// E-mail and website analysers: their labels and the shapes of their
// locators (e-mail addresses, website URLs; see LocatorRepair.h), the
// cutting of lines that hold two items, and the repair of locators
// (characters, dots, domain endings, the "http://www." prefix).
#pragma once

#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/base/CharRoutines.h"
#include "fields/base/TextAlignment.h"
#include "fields/repair/LocatorRepair.h"

class CEmail : public CFieldBase {
public:
    explicit CEmail(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // One record only. Cuts a label and a leading envelope mark, splits off
    // a second item (a mobile number, a website, another e-mail) into a
    // record of its own, repairs the e-mail and rejects a text without '@'.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;
    // Cuts the label of an e-mail line while none has been cut yet: by the
    // label keywords, else by a wide gap or a dot after a leading 'E' among
    // the first characters.
    void StripEmailLabel(FieldRecord &record);

protected:
    int SetupType() const override { return kFieldEmail; }
};

class CWebsite : public CFieldBase {
public:
    explicit CWebsite(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // One record only: label, character repair, the "http://www." prefix,
    // the domain ending.
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;
    // The pass over all candidates after field distribution: a website
    // record whose text holds '@' and no mail provider's name becomes an
    // e-mail record.
    void WebsitePass(std::vector<FieldRecord> &candidates);

protected:
    int SetupType() const override { return kFieldWebsite; }
};

// Line splitters that line assignment runs on lines taken for e-mail and
// website: true when the line holds two items and was cut into `left` and
// `right` (at the middle of the gap between them).
bool SplitEmailLine(const LineResult &line, LineResult &left, LineResult &right);
bool SplitWebsiteLine(const LineResult &line, LineResult &left, LineResult &right);

// Writes the known ending that the last labels of every locator resemble
// over them, puts one space between locators and drops what trails the
// last one. E-mails are found by their '@'; websites start at the
// text and at every "www.", "wap." or "http:".
void RepairEmailEndings(LineRecognition &line);
void RepairWebsiteEndings(LineRecognition &line);

// Brings a website text to "http://www.host", "http://host" or "www.host"
// from what the reader made of the protocol and the "www" group.
void NormaliseWebPrefix(LineRecognition &line);

// Whether the box (in the coordinates of `binaryLine`, a 1-bit image in
// which set bits are ink) in front of an e-mail is an envelope or a
// similar pictogram rather than a character; `gap` is the space after it.
bool IsMailPictogram(const CRawImage &binaryLine, const PixelRect &box, int gap);

// The process-wide tables, built on first use.
const std::vector<CorrectionEntry> &EmailCorrections();
const std::vector<CorrectionEntry> &WebsiteCorrections();
