/*
 * Recognises postcodes and the "other" contact fields. Each analyser fills its keyword list from a
 * static row table, and CPostcode cleans a one-line record down to its postcode digits. Two
 * candidate passes derive postcode records from address records. SplitPostcodeFromAddress cuts a
 * six-character tail that follows a bracket or comma off an address, but only when that tail
 * survives the same clean-up. CopyPostcodeFromEnglishAddress copies the span FindAddressPostcode
 * reports. Both insert the new record right after its address and step the index past it, so the
 * loop never examines it again.
 */
#include "fields/analysers/OtherFields.h"

#include <algorithm>

#include "fields/address/EnglishAddress.h"
#include "fields/base/CharRoutines.h"
#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"
#include "fields/repair/NumberRepair.h"
#include "platform/CharClasses.h"

namespace {

using namespace KeywordPlace;

const KeywordRow kPostcodeKeywords[] = {
    // text, only in mode, group, normalise, start adj., end adj., place, score, edge rules
    {":", 0, 0, 1, 0, 0, kInside, 0, "1:0"},
    {"code", 0, 1, 1, 0, 0, kStartOrInside, 10, "1:0"},
    {"post", 0, 2, 1, 0, 4, kStartOrInside, 10, "0:-5, 1:0"},
    {"(100\\D\\D\\D)", 0, 3, 1, 0, 0, kStartOrInside, 10, "2:0"},
    {"*\\D\\D\\D\\D\\D\\E", 0, 3, 1, 0, 0, kStart, 7, "2:0"},
    {"1oo*\\D\\D\\E", 0, 3, 1, 0, 0, kStart, 7, "2:0"},
    {":\\D\\D\\D\\D\\D\\D\\E", 0, 3, 1, 0, 0, kAnywhere, 7, "2:0"},
    {"ip:", 0, 4, 1, -1, 0, kInside, 10, "0:-15, 1:15"},
    {"Zip", 0, 5, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:15"},
    {"PC", 0, 6, 1, 0, 0, kStart, 10, "0:-15, 1:15"},
    {"(PC", 0, 6, 1, 0, 1, kStartOrInside, 10, "0:-15, 1:15"},
    {"P.C", 0, 6, 1, 0, 4, kStart, 10, "0:-15, 1:15"},
    {"P.C", 0, 6, 1, 0, 4, kInside, 3, "0:-15, 1:15"},
    {"PC:", 0, 6, 1, 0, 4, kStartOrInside, 10, "0:-15, 1:15"},
    {"编:", 1, 7, 1, -1, 0, kStartOrInside, 10, "0:-1, 1:0"},
    {"编:", 1, 7, 1, 0, 0, kStartOrInside, 10, "0:-1, 1:0"},
    {"邮编", 1, 7, 1, 0, 0, kAnywhere, 10, "0:-1, 1:0"},
    {"郏编", 1, 7, 1, 0, 0, kAnywhere, 10, "0:-1, 1:0"},
    {"邮*:\\D\\D\\D\\D\\D\\D\\E", 1, 7, 1, 0, -6, kStartOrInside, 10, "0:-1, 1:0"},
    {"邮*\\D\\D\\D\\D\\D\\D\\E", 1, 8, 1, 0, -6, kStartOrInside, 10, "0:-1, 1:0"},
    {"邮*\\D\\D", 1, 8, 1, 0, -2, kStart, 10, "0:-1, 1:0"},
    {"邮政", 1, 9, 1, 0, 2, kStartOrInside, 4, "0:-1, 1:0"},
    {"编码*\\D\\D\\D\\D", 1, 10, 1, 0, -5, kStartOrInside, 10, "0:-1, 1:0"},
    {"邮**码", 1, 10, 1, 0, 0, kStartOrInside, 10, "0:-1, 1:0"},
    {"邮政编*", 1, 10, 1, 0, 0, kStartOrInside, 10, "0:-1, 1:0"},
};

// Not normalised: their letters match exactly.
const KeywordRow kOtherKeywords[] = {
    // text, only in mode, group, normalise, start adj., end adj., place, score, edge rules
    {"QQ:", 0, 0, 0, 0, 6, kStartOrInside, 9, "0:-15"},
    {"MSN", 0, 1, 0, 0, 0, kStartOrInside, 9, "0:-15"},
    {"小灵通", 1, 2, 0, 0, 0, kStartOrInside, 10, "0:-15, 1:15"},
    {"电挂", 1, 3, 0, 0, 0, kStartOrInside, 7, "0:-15, 1:15"},
    {"传呼", 1, 4, 0, 0, 0, kStartOrInside, 7, "0:-15, 1:15"},
    {"大厦", 1, 5, 0, 0, 0, kStartOrInside, 7, ""},
    {"<<", 1, 6, 0, 0, 0, kStartOrInside, 7, ""},
    {">>", 1, 7, 0, 0, 0, kEnd, 7, ""},
    {"微信", 1, 8, 0, 0, 0, kStartOrInside, 7, ""},
    {"腾讯", 1, 9, 0, 0, 0, kStartOrInside, 7, ""},
};

// The length a postcode is cut down to; PostcodeLimits asks for the same count.
constexpr int kPostcodeDigits = 6;
// Address lines no longer than this carry no postcode at their end.
constexpr int kMinAddressWithPostcode = 7;

const DigitRepairRules kPostcodeRepair = {
    u"COQUcou", 70, u"I]ilt", /*skipDigits=*/true, nullptr,
    /*thinLimitFromHeight=*/true, /*mergeBracketPairAlways=*/true, /*splitNeedsAspect=*/false,
    /*resumeBeforeSplit=*/true,
};

// A postcode cut off an address keeps the address's readings; the limits
// its record is checked with ask for six characters and nothing else.
const SharedLineSettings &PostcodeLimits() {
    // Built once by an immediately invoked lambda on the first call; every later call returns the
    // same object.
    static const SharedLineSettings limits = [] {
        LineSettings s;
        s.minChars = kPostcodeDigits;
        return Share(s);
    }();
    return limits;
}

// What may stand in front of a postcode written at the end of an address.
bool OpensPostcode(uint16_t c) { return c == u'(' || c == u',' || c == u'（' || c == u'，'; }
bool ClosesPostcode(uint16_t c) { return c == u')' || c == u'）'; }

// Index of the first of six postcode characters at the end of the line
// (before a closing bracket), preceded by an opening bracket or a comma;
// -1 when the line does not end so.
int TrailingPostcodeStart(const LineRecognition &line) {
    int end = CharCount(line);
    if (end <= kMinAddressWithPostcode) return -1;
    if (ClosesPostcode(FirstCode(line, end - 1))) --end;
    // Example: a 20-character address ending in "(518000)". The ')' at 19 lowers end to 19, so
    // start is 13; character 12 is '(' and 13 is returned.
    const int start = end - kPostcodeDigits;
    // start < 1 leaves no room for the opener and would also put start - 1 out of range.
    if (start < 1 || !OpensPostcode(FirstCode(line, start - 1))) return -1;
    int others = 0;
    for (int i = start; i < end; ++i) others += !IsDigit(FirstCode(line, i));
    // One misread digit is tolerated; the postcode clean-up repairs it.
    return others <= 1 ? start : -1;
}

}  // namespace

// The list is cleared first, so rebuilding it never leaves rows from an earlier build behind.
void CPostcode::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kPostcodeKeywords, languageMode);
}

void COtherField::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kOtherKeywords, languageMode);
}

FieldCleanup CPostcode::PostProcessField(RecordSpan records, int first, int last) {
    // A postcode spans one line; a record covering several is dropped.
    if (first != last) return FieldCleanup::Drop();
    if (!CFieldBase::PostProcessField(records, first, last).Kept()) return FieldCleanup::Drop();
    // All clean-up works in place on the secondary reading.
    LineRecognition &line = records[static_cast<size_t>(first)].secondaryLine.recognition;
    if (CharCount(line) == 0) return FieldCleanup::Drop();

    // Only an overlong reading loses a leading non-digit; 'l' and 'I' stay as likely 1s, and a ')'
    // ending a seven-character text then goes.
    if (CharCount(line) > kPostcodeDigits) {
        const uint16_t c = FirstCode(line, 0);
        if (!IsDigit(c) && c != u'l' && c != u'I') EraseChars(line, 0, 1);
        if (CharCount(line) == 7 && FirstCode(line, 6) == u')') EraseChars(line, 6, 1);
    }

    RepairDigitChars(line, *this, kPostcodeRepair);

    if (CharCount(line) > kPostcodeDigits) {
        // Characters no larger than half the average size, capped at 10 pixels, are specks. They
        // are erased from the right until six remain. Example: an average of 20x30 gives limits of
        // 10x10.
        const std::pair<int, int> size = AverageCharSize(line);
        const int maxW = std::min(size.first / 2, 10), maxH = std::min(size.second / 2, 10);
        for (int i = CharCount(line) - 1; i >= 0 && CharCount(line) > kPostcodeDigits; --i) {
            const PixelRect box = CharBox(line, i);
            if (box.Width() <= maxW && box.Height() <= maxH) EraseChars(line, i, 1);
        }
    }
    if (CharCount(line) > kPostcodeDigits) {
        const int n = CharCount(line);
        // A '(' with a ')' seven places later encloses six characters; everything outside them
        // goes, the brackets included.
        for (int i = 0; i + 7 < n; ++i)
            if (FirstCode(line, i) == u'(' && FirstCode(line, i + 7) == u')' && n - i >= 8) {
                // The tail is erased before the head so that index i still points at the right
                // place for the second erase.
                EraseChars(line, i + 7, n - i - 7);
                EraseChars(line, 0, i + 1);
                break;
            }
    }
    if (CharCount(line) > kPostcodeDigits) {
        const int n = CharCount(line);
        bool lastAreDigits = true;
        // Still too long: the last six are kept when all of them are digits, otherwise the first
        // six.
        for (int i = n - kPostcodeDigits; i < n; ++i) lastAreDigits &= IsDigit(FirstCode(line, i));
        if (lastAreDigits) EraseChars(line, 0, n - kPostcodeDigits);
        else EraseChars(line, kPostcodeDigits, n - kPostcodeDigits);
    }

    for (int i = 0; i < CharCount(line); ++i) {
        if (IsDigit(FirstCode(line, i))) continue;
        // A character ForceDigit cannot turn into a digit drops the whole postcode.
        ForceDigit(line, i);
        if (!IsDigit(FirstCode(line, i))) return FieldCleanup::Drop();
    }
    return FieldCleanup::Keep();
}

void CPostcode::SplitPostcodeFromAddress(std::vector<FieldRecord> &candidates) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].fieldType != kFieldAddress) continue;
        const LineResult &address = candidates[i].secondaryLine;
        const int start = TrailingPostcodeStart(address.recognition);
        if (start < 0) continue;

        FieldRecord postcode;
        InitFieldRecord(postcode);
        // The primary line carries only the six-character limits; the characters come from the
        // copied secondary line.
        postcode.primaryLine.recognition.settings = PostcodeLimits();
        // Columns from the left edge of the postcode's first character to the line's width are
        // kept. The opener stays out of the copy, but a closing bracket comes along.
        const int from = CharBox(address.recognition, start).left;
        postcode.secondaryLine = address;
        KeepColumns(postcode.secondaryLine, from, LineWidth(address.recognition));
        LineRecognition &digits = postcode.secondaryLine.recognition;
        if (CharCount(digits) > kPostcodeDigits && ClosesPostcode(FirstCode(digits, CharCount(digits) - 1)))
            EraseChars(digits, CharCount(digits) - 1, 1);
        postcode.primaryLine.AssignLayout(postcode.secondaryLine);
        // PostProcessField takes a span, so the trial record goes in a one-element vector; on
        // success that element holds the cleaned postcode.
        std::vector<FieldRecord> one{postcode};
        // A postcode that does not clean up stays part of the address.
        if (!PostProcessField(one, 0, 0).Kept()) continue;

        // The address keeps columns up to the opener's left edge, losing both the opener and the
        // postcode.
        KeepColumns(candidates[i].secondaryLine, 0, CharBox(address.recognition, start - 1).left);
        candidates.insert(candidates.begin() + static_cast<long>(i) + 1, std::move(one[0]));
        // Skips the inserted postcode so it is not tested as an address.
        ++i;
    }
}

void CPostcode::CopyPostcodeFromEnglishAddress(std::vector<FieldRecord> &candidates) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].fieldType != kFieldAddressEN) continue;
        const LineRecognition &address = candidates[i].secondaryLine.recognition;
        // The span is in character indices of the address text.
        const TextSpan span = FindAddressPostcode(CharText(address));
        if (!span.Found()) continue;

        FieldRecord postcode;
        InitFieldRecord(postcode);
        postcode.secondaryLine = candidates[i].secondaryLine;
        LineRecognition &code = postcode.secondaryLine.recognition;
        // The tail is cut before the head so that span.start stays valid for the second erase.
        EraseChars(code, span.start + span.length, CharCount(code) - span.start - span.length);
        EraseChars(code, 0, span.start);
        // A space inside a postcode of digits is a wide gap read as one.
        bool letters = false;
        for (int k = 0; k < CharCount(code); ++k) letters = letters || IsLetter(FirstCode(code, k));
        // Walks backwards so that erasing a space does not shift the indices still to be visited.
        for (int k = CharCount(code) - 1; k >= 0 && !letters; --k)
            if (FirstCode(code, k) == u' ') EraseChars(code, k, 1);
        postcode.primaryLine.AssignLayout(postcode.secondaryLine);
        // Unlike the split pass, this copy goes through no PostProcessField, so its characters
        // stay as read.
        candidates.insert(candidates.begin() + static_cast<long>(i) + 1, std::move(postcode));
        ++i;
    }
}
