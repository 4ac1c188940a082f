// Telephone, mobile and fax analysers: their labels and number shapes, and
// the clean-up that turns a recognised number line into a number text
// (label cut, misread characters forced to digits, separators normalised, a
// Chinese landline written as area code, '-' and local number, a mobile
// number cut to its eleven digits). A line that holds a second number, or a
// mobile number on a telephone line, hands it on as a new record.
#pragma once

#include <vector>

#include "fields/analysers/FieldBase.h"
#include "image/RawImage.h"

class CNumberPlan;

class CPhone : public CFieldBase {
public:
    explicit CPhone(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;
    // A flat wide piece of a re-cut character counts as a confident dash;
    // anything but digits, dashes and the extension characters is refused.
    [[nodiscard]] int CharConfidence(const LineRecognition &line, int charIndex) override;

protected:
    int SetupType() const override { return kFieldPhone; }
};

class CMobilePhone : public CFieldBase {
public:
    explicit CMobilePhone(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldMobile; }
};

// Fax numbers are cleaned exactly like telephone numbers.
class CFax : public CFieldBase {
public:
    explicit CFax(int languageMode) : CFieldBase(languageMode) {}

    void BuildKeywords(std::vector<FieldKeyword> &list) override;
    FieldCleanup PostProcessField(RecordSpan records, int first, int last) override;

protected:
    int SetupType() const override { return kFieldFax; }
};

// Digits of a Chinese local number (after the area code): seven, or eight in
// the largest cities.
constexpr int kShortLocalNumber = 7;
constexpr int kLongLocalNumber = 8;
// What LocalNumberLength says of an area code whose city uses both lengths:
// the length is read off the text.
constexpr int kLocalLengthFromText = 100;

// Length of the local number that follows an area code: kShortLocalNumber,
// kLongLocalNumber, or kLocalLengthFromText.
[[nodiscard]] int LocalNumberLength(const KXString &areaCode);

// What a number text is, by its first characters.
enum class PhoneText {
    kLandline,       // a Chinese landline with area code
    kServiceNumber,  // a 400/800 service number
    kOther,          // anything else: left as it is
};

// Classifies a number text. A landline whose first character was misread as
// something other than 0 gets its 0 back.
[[nodiscard]] PhoneText ClassifyPhoneText(LineRecognition &line);

// '#', brackets, '/', the extension letters and the Chinese words for
// extension and alternative numbers.
bool IsPhoneExtraChar(uint16_t code);

// Whether the box of `image` (1-bit, or 8-bit read dark below 128) holds a
// pictogram such as a handset rather than a character.
bool IsPhonePictogram(const CRawImage &image, const PixelRect &box);

// Whether the box holds the outline of a mobile telephone: a tall hollow
// rectangle, barred across its top and bottom (which a 0 is not).
bool IsMobilePictogram(const CRawImage &image, const PixelRect &box);

// Telephone records whose cleaned number the card's numbering plans make a
// mobile number (a British 07, a Hong Kong 5, 6 or 9, a Chinese 1xx ...)
// become mobile records; a fax stays a fax, and a number the plan cannot
// type (the USA's) keeps what its label made it.
void RetypeMobileNumbers(std::vector<FieldRecord> &records, const CNumberPlan &plan);
