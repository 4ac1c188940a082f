/*
 * Turns assigned candidate records into reported fields. DistributeFields walks the list with the
 * index that ApplyCleanup returns, so records an analyser splits off are cleaned in their turn.
 * Every analyser shares one number plan, built once from the printed lines' texts. An address
 * record first gathers the records that continue it through AddressRunEnd, which also reads them
 * again. The later passes then run over the whole list, and each remaining record becomes a
 * ReportedField.
 */
#include "fields/stage/FieldStage.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "fields/analysers/AddressFields.h"
#include "fields/analysers/OtherFields.h"
#include "fields/analysers/PhoneFields.h"
#include "fields/analysers/WebFields.h"
#include "fields/assignment/LatinNames.h"
#include "fields/base/LineChars.h"
#include "fields/analysers/NumberPlan.h"
#include "platform/CharClasses.h"
#include "recog/LineRecognizer.h"

namespace {

// A record split off a line is not set up yet (its name is empty): it takes
// the template's settings for its field (`setup`) on the line it was given,
// keeps the line images it was cut to, is read with those settings and loses
// its label.
void SetUpSplitRecord(CLineReader &reader, FieldRecord &record,
                      const FieldRecord &setup, CFieldBase &analyser) {
    // Layout and images are copied before `record = setup` overwrites them. The images are put
    // back after AssignLayout, so the new settings read the images the record was cut to.
    const TextLine place = record.primaryLine;
    CRawImage primaryGray = record.primaryLine.recognition.grayLine;
    CRawImage primaryBinary = record.primaryLine.recognition.binaryLine;
    CRawImage secondaryGray = record.secondaryLine.recognition.grayLine;
    CRawImage secondaryBinary = record.secondaryLine.recognition.binaryLine;
    record = setup;
    record.primaryLine.AssignLayout(place);
    record.secondaryLine.AssignLayout(place);
    record.primaryLine.recognition.grayLine = primaryGray;
    record.primaryLine.recognition.binaryLine = primaryBinary;
    record.secondaryLine.recognition.grayLine = secondaryGray;
    record.secondaryLine.recognition.binaryLine = secondaryBinary;
    reader.Read(record.primaryLine);
    analyser.StripLabel(record, record.primaryLine);
}

// The reading the analyser cleans: name, title and company lines keep the
// first reading, which used their field's settings already; other fields
// read their line again with the field's second settings.
void ReadFieldLine(CLineReader &reader, FieldRecord &record, int fieldType) {
    if (fieldType == kFieldName || fieldType == kFieldTitle || fieldType == kFieldCompany)
        record.secondaryLine = record.primaryLine;
    else
        reader.Read(record.secondaryLine);
}

}  // namespace

void RespaceFromLineReader(CLineReader &reader, FieldRecord &record) {
    LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    if (n < 2) return;
    const KXString spaced = reader.LatinText(line);
    // The reader's letters without its spaces, and which of them a space
    // stands in front of.
    KXString letters;
    // spaceAhead[k] is true when a space stood before letters[k] and after an earlier letter, so
    // leading spaces mark nothing. Letters are case-folded to match `own`.
    std::vector<bool> spaceAhead;
    bool pending = false;
    for (KXChar c : spaced) {
        if (c == u' ') {
            pending = !letters.empty();
            continue;
        }
        letters.push_back(static_cast<KXChar>(FoldCase(static_cast<uint16_t>(c))));
        spaceAhead.push_back(pending);
        pending = false;
    }
    KXString own;
    for (int i = 0; i < n; ++i)
        if (FirstCode(line, i) != u' ') own.push_back(static_cast<KXChar>(FoldCase(FirstCode(line, i))));
    if (own.size() < 2) return;
    const size_t at = letters.find(own);
    // Only a reading the rules left letter for letter (a label cut off
    // the front is fine) is spaced again, and only when it is unique.
    if (at == KXString::npos || letters.find(own, at + 1) != KXString::npos) return;
    // Spaces are erased back to front, so each erase leaves the indices still to visit unchanged;
    // afterwards character k of the line is letter k of `own`.
    for (int i = n - 1; i >= 0; --i)
        if (FirstCode(line, i) == u' ') EraseChars(line, i, 1);
    // Back to front again, so each insert shifts only later characters; k stops at 1, so no space
    // goes before the first letter. Reader text "Ab Cd" gives letters "abcd" with spaceAhead set
    // at 2, and the line becomes "ab cd" in its own cases.
    for (size_t k = own.size() - 1; k >= 1; --k) {
        if (!spaceAhead[at + k]) continue;
        InsertCharCopy(line, static_cast<int>(k), static_cast<int>(k));
        SetFirstCode(line, static_cast<int>(k), u' ');
    }
}

void DropLogoMarks(LineRecognition &line) {
    static const KXString marks = KxFromUtf8("|¦•·*©®@");
    static const KXString logoShapes = KxFromUtf8("OQo0()@©®|*•·-.");
    const auto isSpace = [&](int i) { return FirstCode(line, i) == u' '; };
    // Leading marks go one by one, each with a space that follows it; the loop runs only while
    // more than one character is left.
    while (CharCount(line) > 1 && marks.find(static_cast<KXChar>(FirstCode(line, 0))) != KXString::npos) {
        EraseChars(line, 0, 1);
        if (isSpace(0)) EraseChars(line, 0, 1);
    }
    // A first word of one or two logo-like marks ("O", "Q)") in front of
    // two words or more.
    const int n = CharCount(line);
    int end = 0;
    while (end < n && !isSpace(end)) ++end;
    // No change when the line starts with a space, when the first word has more than two
    // characters, or when it is the line's only word.
    if (end == 0 || end > 2 || end >= n) return;
    for (int i = 0; i < end; ++i)
        if (logoShapes.find(static_cast<KXChar>(FirstCode(line, i))) == KXString::npos) return;
    int words = 0;
    // Each space followed by a non-space starts one more word. For "O Lighthouse Systems", end is
    // 1, words reaches 2, and "O " is erased.
    for (int i = end; i < n; ++i) words += isSpace(i) && i + 1 < n && !isSpace(i + 1);
    if (words >= 2) EraseChars(line, 0, end + 1);
}

int ReportedType(int fieldType) {
    switch (fieldType) {
        case kFieldNameEN: return kFieldName;
        case kFieldCompanyEN: return kFieldCompany;
        case kFieldAddressEN: return kFieldAddress;
        case kFieldTitleEN: return kFieldTitle;
        default: return fieldType;
    }
}

ReportedField ReportField(const FieldRecord &record) {
    ReportedField field;
    field.fieldType = ReportedType(record.fieldType);
    const LineResult &line = record.secondaryLine;
    const LineRecognition &rec = line.recognition;
    for (int k = 0; k < CharCount(rec); ++k) {
        const uint16_t code = FirstCode(rec, k);
        // Codes 0 and kRejectedCode are left out of both the text and the boxes, so charBoxes
        // stays one per unit of text.
        if (code == 0 || code == kRejectedCode) continue;
        const PixelRect b = CharBox(rec, k);
        field.text.push_back(static_cast<KXChar>(code));
        // Character boxes are relative to the recognition's line rectangle; adding its left and
        // top puts them on the card.
        field.charBoxes.push_back(PixelRect{rec.lineRect.left + b.left, rec.lineRect.top + b.top,
                                            rec.lineRect.left + b.right, rec.lineRect.top + b.bottom});
    }
    field.lineRect = PixelRect{line.rect.left, line.rect.top, line.rect.right, line.rect.bottom};
    return field;
}

size_t AddressRunEnd(CLineReader &reader, std::vector<FieldRecord> &candidates,
                     size_t i) {
    const size_t n = candidates.size();
    // h is the first record's height and stays fixed. The gap is measured from the last record
    // that joined, so a run can grow line by line.
    const LineResult &first = candidates[i].primaryLine;
    const int h = first.rect.bottom - first.rect.top;
    size_t lastAccepted = i;
    for (size_t j = i + 1; j < n; ++j) {
        FieldRecord &next = candidates[j];
        const LineResult &below = next.primaryLine;
        const int gap = below.rect.top - candidates[lastAccepted].primaryLine.rect.bottom;
        // Stacked join: an address whose second line has the same left and right edges as its
        // primary line, with a gap from -h/4 up to but not including h. With h = 40, that is
        // -10..39.
        bool accept = next.fieldType == kFieldAddress &&
                      next.secondaryLine.rect.left == below.rect.left &&
                      next.secondaryLine.rect.right == below.rect.right && gap >= -(h >> 2) && gap < h;
        if (!accept) {
            const LineResult &a = candidates[i].secondaryLine;
            const LineResult &b = next.secondaryLine;
            const int bw = b.rect.right - b.rect.left, bh = b.rect.bottom - b.rect.top;
            // Side-by-side tests compare second lines with the run's first record. Implausible
            // sizes are passed over and horizontal overlap ends the run; a record not to the
            // right, or not an address, is passed over.
            if (bw < 0 || bh < 0 || bw > reader.Image().width || bh > reader.Image().height)
                continue;
            if (std::min(a.rect.right, b.rect.right) - std::max(a.rect.left, b.rect.left) > 0) return lastAccepted;
            if (b.rect.left <= a.rect.right) continue;
            if (next.fieldType != kFieldAddress) continue;
            const int hmin = std::min(a.rect.bottom - a.rect.top, bh);
            const int sideGap = b.rect.left - a.rect.right;
            // A right-hand neighbour joins only if the side gap is below 1.5 times the lower
            // height and the narrower line is under 6 heights wide. Heights 20 and 24 allow a gap
            // up to 29 and widths under 120.
            if (!(1.5 * hmin > sideGap)) return lastAccepted;
            if (!(std::min(a.rect.right - a.rect.left, bw) < 6 * hmin)) return lastAccepted;
        }
        reader.Read(next.secondaryLine);
        lastAccepted = j;
    }
    return n - 1;
}

size_t ApplyCleanup(std::vector<FieldRecord> &candidates, size_t index, FieldCleanup cleanup) {
    // Only removed indices above `index` and inside the list are erased, so the cleaned record's
    // own position never moves. Going from the back keeps the rest valid when they are listed in
    // ascending order.
    for (auto k = cleanup.removed.rbegin(); k != cleanup.removed.rend(); ++k)
        if (*k > static_cast<int>(index) && static_cast<size_t>(*k) < candidates.size())
            candidates.erase(candidates.begin() + *k);
    size_t next = index + 1;
    if (!cleanup.Kept()) {
        candidates.erase(candidates.begin() + static_cast<long>(index));
        next = index;
    }
    // Index 3, kept, with two split records: they go in at 4 and 5, and 4 is returned. If the
    // record was dropped, they go in at 3 and 3 is returned.
    candidates.insert(candidates.begin() + static_cast<long>(next),
                      std::make_move_iterator(cleanup.split.begin()),
                      std::make_move_iterator(cleanup.split.end()));
    return next;
}

std::vector<ReportedField> DistributeFields(CLineReader &reader,
                                            const CAddressDictionary &addresses,
                                            std::vector<FieldRecord> candidates,
                                            const std::vector<FieldRecord> &fieldRecords,
                                            int templateId,
                                            const std::vector<LineResult> *printedLines) {
    std::vector<LineResult> candidateLines;
    if (!printedLines) {
        for (const FieldRecord &candidate : candidates) candidateLines.push_back(candidate.primaryLine);
        printedLines = &candidateLines;
    }
    std::vector<KXString> printedTexts;
    printedTexts.reserve(printedLines->size());
    for (const LineResult &line : *printedLines) printedTexts.push_back(LineText(line.recognition));
    const CNumberPlan numberPlan =
        CNumberPlan::ForCard(printedTexts, templateId != kEnglishLanguageMode);
    if (templateId != kEnglishLanguageMode) AddLatinNameOfChineseName(reader, candidates, *printedLines);
    else AddLatinNameOfEnglishCard(reader, candidates, *printedLines);
    for (size_t i = 0; i < candidates.size();) {
        FieldRecord &candidate = candidates[i];
        const int type = candidate.fieldType;
        // kFieldOther gets no analyser, nor does a type CreateField returns null for; such a
        // record is passed over unchanged.
        std::unique_ptr<CFieldBase> analyser =
            type == kFieldOther ? nullptr : CreateField(templateId, type, &addresses);
        if (!analyser) {
            ++i;
            continue;
        }
        analyser->numberPlan = &numberPlan;
        // An empty name marks a record split off a line; it is set up only when its type indexes
        // fieldRecords.
        if (candidate.fieldName[0] == 0 && type >= 0 &&
            static_cast<size_t>(type) < fieldRecords.size())
            SetUpSplitRecord(reader, candidate, fieldRecords[static_cast<size_t>(type)],
                             *analyser);
        ReadFieldLine(reader, candidate, type);

        size_t end = i;
        if (type == kFieldAddress && i + 1 < candidates.size())
            end = AddressRunEnd(reader, candidates, i);
        i = ApplyCleanup(candidates, i,
                         analyser->PostProcessField(candidates, static_cast<int>(i),
                                                    static_cast<int>(end)));
    }

    RetypeMobileNumbers(candidates, numberPlan);
    // Latin words spaced as the line reader read them.
    for (FieldRecord &candidate : candidates) {
        const int type = ReportedType(candidate.fieldType);
        const bool words = type == kFieldName || type == kFieldTitle || type == kFieldCompany ||
                           type == kFieldAddress;
        // On a non-English template, only records of the English types (whose fieldType differs
        // from the reported type) are respaced. Addresses keep their leading marks.
        if (words && (templateId == kEnglishLanguageMode || candidate.fieldType != type)) {
            RespaceFromLineReader(reader, candidate);
            if (type != kFieldAddress) DropLogoMarks(candidate.secondaryLine.recognition);
        }
    }
    JoinEnglishAddressLines(reader, candidates, *printedLines);
    const int passMode = templateId == 0 ? 1 : templateId;
    CWebsite(passMode).WebsitePass(candidates);
    CPostcode(passMode).SplitPostcodeFromAddress(candidates);
    CPostcode(passMode).CopyPostcodeFromEnglishAddress(candidates);

    std::vector<ReportedField> fields;
    fields.reserve(candidates.size());
    for (const FieldRecord &candidate : candidates) fields.push_back(ReportField(candidate));
    return fields;
}

std::vector<ReportedField> ReadFields(CLineReader &reader,
                                      const CAddressDictionary &addresses,
                                      std::vector<LineResult> &lines,
                                      const AssignmentSettings &settings) {
    if (!settings.fieldRecords) return {};
    std::vector<FieldRecord> candidates;
    // AssignFieldsToLines fills `candidates` and may mark and split `lines`, which then serve as
    // the printed lines.
    const int found = AssignFieldsToLines(reader, lines, settings, candidates);
    // Room for the records the analysers split off.
    candidates.reserve(static_cast<size_t>(found) + 5);
    return DistributeFields(reader, addresses, std::move(candidates), *settings.fieldRecords,
                            settings.templateId, &lines);
}
