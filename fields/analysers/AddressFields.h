// Address analysers, Chinese and English.
//
// The Chinese analyser cleans an address that may run over several text
// lines: it drops lines that are not Chinese, ends the address where a second
// one begins, repairs misread characters by their size and neighbours,
// re-cuts characters that hide two digits, joins the lines into one text,
// aligns it with the dictionary of administrative divisions and applies a
// table of known misreadings. The English analyser scores lines and
// normalises the case of their words; a pass after distribution joins the
// lines of one English address.
#pragma once

#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/base/CharRoutines.h"

class CLineReader;

class CAddressKX : public CFieldBase {
public:
    // Addresses are aligned with the divisions of `addresses` (null: not
    // aligned, as with an empty dictionary), which must outlive the analyser.
    explicit CAddressKX(const CAddressDictionary *addresses = nullptr)
        : CFieldBase(1), addresses_(addresses) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // Cleans and joins the address run records[first..last]: record first
    // and the address records after it that hold characters (other records
    // inside the range are not part of the address and are left alone).
    // Kept, the address stands whole in records[first].secondaryLine; the
    // joined records, and lines of the run that are not Chinese, are listed
    // as removed (also when record first is dropped).
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;
    // Confidence of a re-cut piece: digits, letters and the address's
    // symbols keep their reading's confidence; other narrow pieces count only
    // as unit characters; a flat wide piece counts as a dash (at least 90).
    [[nodiscard]] int CharConfidence(const LineRecognition &line, int charIndex) override;

protected:
    int SetupType() const override { return kFieldAddress; }

private:
    const CAddressDictionary *addresses_;
};

class CAddressEN : public CFieldBase {
public:
    CAddressEN() : CFieldBase(3) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    // One record only; after the base check the case of its words is
    // normalised (English mode).
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldAddressEN; }
};

// Most lines one English address is printed over; a longer run of address
// lines is read as several addresses.
constexpr int kMaxEnglishAddressLines = 3;

// The pass over English addresses after field distribution: each loses its
// label, takes in the line of the card (`lines`) printed right over it when
// that line opens an address (a room, unit or floor), and the lines printed
// right under it that continue it (another English address record, or a line that, read
// with the address's settings by `reader`, is a town line with a postcode or
// a country line), up to kMaxEnglishAddressLines lines joined with ", " in
// reading order. Records whose line was taken in are removed from
// `candidates`; a contact field's line (e-mail, web, mobile, fax) ends the
// address.
void JoinEnglishAddressLines(CLineReader &reader, std::vector<FieldRecord> &candidates,
                             const std::vector<LineResult> &lines);

// Spaces the words of an English address line and sets their case as
// NormaliseLatinCase does, but a word holding a digit, or of two or three
// capitals as read, keeps its reading (postcodes, state codes, "APM").
void NormaliseAddressCase(LineRecognition &line);

// The steps of the Chinese address clean-up, open for tests.

// Writes what CAddressKX::CharConfidence reads into piece i: a flat wide
// piece that is no digit, letter or address symbol becomes '-' with a
// confidence of at least 90.
void AcceptAddressPiece(LineRecognition &line, int charIndex);

// Re-cuts characters that hide two digits in front of a unit character (or
// at the end of the address), over the records of an address run (`members`,
// indices into `records` in reading order) taken as one sequence of
// characters.
void SplitBeforeUnits(RecordSpan records, const std::vector<int> &members, CFieldBase &analyser);

// Repairs single characters of an address line by their neighbours (dashes,
// 0 and O, brackets before 座, stray postcode labels and the like).
void FixAddressChars(LineRecognition &line);

// Completes a six-digit number (a postcode, possibly in brackets) at the end
// of an address line by re-cutting characters that hide digits; the line is
// left as it was unless six digits come out.
void RepairTailDigits(LineRecognition &line, CFieldBase &analyser);

// Where a wide gap near the end of the line separates two numbers or two
// letters, a '、' is put between them.
void MarkSeparatorAtWideGap(LineRecognition &line);

// The table of known misreadings of addresses, built on first use and kept
// until the process ends.
const std::vector<CorrectionEntry> &AddressCorrections();
