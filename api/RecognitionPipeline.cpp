#include "api/RecognitionPipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "api/CardReading.h"
#include "fields/analysers/FieldBase.h"
#include "fields/analysers/OtherFields.h"
#include "fields/analysers/WebFields.h"
#include "fields/assignment/LineAssignment.h"
#include "fields/base/LineChars.h"
#include "recog/LineRecognizer.h"

namespace {

// Host buffers are copied into a card image; anything larger than the image
// type accepts is refused before the copy.
bool AcceptableHostImage(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 24) return false;
    return static_cast<int64_t>(width) * height <= CRawImage::kMaxPixels &&
           HostRowStride(width, bitsPerPixel) > 0;
}

const TemplateRecord *FindTemplate(const CRecogEngine &engine, int templateId) {
    for (const TemplateRecord &t : engine.templates)
        if (t.templateId == templateId) return &t;
    return nullptr;
}

// Same template id as the last run: keep the records, empty them. Another
// id: one record per result field of the template.
void PrepareResults(CRecogEngine &engine, const TemplateRecord &templ) {
    if (engine.lastTemplateId == templ.templateId) {
        for (FieldResult &r : engine.results) {
            r.texts.clear();
            r.rects.clear();
            r.charBoxes.clear();
        }
        return;
    }
    engine.results.clear();
    const size_t n = std::min(static_cast<size_t>(std::max(templ.maxResultFields, 0)),
                              templ.fieldRecords.size());
    for (size_t i = 0; i < n; ++i) {
        FieldResult r;
        r.fieldType = templ.fieldRecords[i].fieldType;
        std::memcpy(r.fieldName, templ.fieldRecords[i].fieldName, sizeof r.fieldName);
        engine.results.push_back(std::move(r));
    }
    engine.lastTemplateId = templ.templateId;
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

PixelRect LineRect(const LineResult &line) { return PixelRect{line.rect.left, line.rect.top, line.rect.right, line.rect.bottom}; }

}  // namespace

size_t AddressRunEnd(std::vector<FieldRecord> &candidates, size_t i,
                     const CRawImage &recognitionImage) {
    const size_t n = candidates.size();
    const LineResult &first = candidates[i].primaryLine;
    const int h = first.rect.bottom - first.rect.top;
    size_t lastAccepted = i;
    for (size_t j = i + 1; j < n; ++j) {
        FieldRecord &next = candidates[j];
        const LineResult &below = next.primaryLine;
        const int gap = below.rect.top - candidates[lastAccepted].primaryLine.rect.bottom;
        bool accept = next.fieldType == kFieldAddress &&
                      next.secondaryLine.rect.left == below.rect.left &&
                      next.secondaryLine.rect.right == below.rect.right && gap >= -(h >> 2) && gap < h;
        if (!accept) {
            const LineResult &a = candidates[i].secondaryLine;
            const LineResult &b = next.secondaryLine;
            const int bw = b.rect.right - b.rect.left, bh = b.rect.bottom - b.rect.top;
            if (bw < 0 || bh < 0 || bw > recognitionImage.width || bh > recognitionImage.height)
                continue;
            if (std::min(a.rect.right, b.rect.right) - std::max(a.rect.left, b.rect.left) > 0) return lastAccepted;
            if (b.rect.left <= a.rect.right) continue;
            if (next.fieldType != kFieldAddress) continue;
            const int hmin = std::min(a.rect.bottom - a.rect.top, bh);
            const int sideGap = b.rect.left - a.rect.right;
            if (!(1.5 * hmin > sideGap)) return lastAccepted;
            if (!(std::min(a.rect.right - a.rect.left, bw) < 6 * hmin)) return lastAccepted;
        }
        RecognizeLine(next.secondaryLine, recognitionImage);
        lastAccepted = j;
    }
    return n - 1;
}

namespace {

void StoreCandidate(const FieldRecord &candidate, std::vector<FieldResult> &results) {
    const int type = ReportedType(candidate.fieldType);
    if (type < 0 || static_cast<size_t>(type) >= results.size()) return;
    const LineResult &line = candidate.secondaryLine;
    const LineRecognition &rec = line.recognition;
    KXString text;
    std::vector<PixelRect> boxes;
    for (int k = 0; k < CharCount(rec) && static_cast<int>(text.size()) < kMaxResultTextUnits; ++k) {
        const uint16_t code = FirstCode(rec, k);
        if (code == 0 || code == kRejectedCode) continue;
        const PixelRect b = CharBox(rec, k);
        text.push_back(static_cast<KXChar>(code));
        boxes.push_back(PixelRect{rec.lineRect.left + b.left, rec.lineRect.top + b.top, rec.lineRect.left + b.right,
                               rec.lineRect.top + b.bottom});
    }
    FieldResult &r = results[static_cast<size_t>(type)];
    r.texts.push_back(std::move(text));
    r.rects.push_back(LineRect(line));
    r.charBoxes.push_back(std::move(boxes));
}

}  // namespace

int64_t HostRowStride(int width, int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return -1;
    const int64_t stride = (static_cast<int64_t>(width) * bitsPerPixel / 8 + 3) / 4 * 4;
    return stride > INT32_MAX ? -1 : stride;
}

int DistributeFields(std::vector<FieldResult> &results, const TemplateRecord &templ,
                     const CRawImage &recognitionImage, std::vector<FieldRecord> &candidates) {
    const int templateId = templ.templateId;
    for (size_t i = 0; i < candidates.size();) {
        FieldRecord &candidate = candidates[i];
        const int type = candidate.fieldType;
        std::unique_ptr<CFieldBase> analyser =
            type == kFieldOther ? nullptr : CreateField(templateId, type);
        if (!analyser) {
            ++i;
            continue;
        }
        if (candidate.fieldName[0] == 0 && type >= 0 &&
            static_cast<size_t>(type) < templ.fieldRecords.size()) {
            // A record not set up yet: the template's settings for its field,
            // on the line it was given.
            const TextLine place = candidate.primaryLine;
            CRawImage primaryGray = candidate.primaryLine.recognition.grayLine;
            CRawImage primaryBinary = candidate.primaryLine.recognition.binaryLine;
            CRawImage secondaryGray = candidate.secondaryLine.recognition.grayLine;
            CRawImage secondaryBinary = candidate.secondaryLine.recognition.binaryLine;
            candidate = templ.fieldRecords[static_cast<size_t>(type)];
            candidate.primaryLine.AssignLayout(place);
            candidate.secondaryLine.AssignLayout(place);
            candidate.primaryLine.recognition.grayLine = primaryGray;
            candidate.primaryLine.recognition.binaryLine = primaryBinary;
            candidate.secondaryLine.recognition.grayLine = secondaryGray;
            candidate.secondaryLine.recognition.binaryLine = secondaryBinary;
            RecognizeLine(candidate.primaryLine, recognitionImage);
            analyser->StripLabel(candidate, candidate.primaryLine);
        }
        if (type == kFieldName || type == kFieldTitle || type == kFieldCompany)
            candidate.secondaryLine = candidate.primaryLine;
        else
            RecognizeLine(candidate.secondaryLine, recognitionImage);

        size_t end = i;
        if (type == kFieldAddress && i + 1 < candidates.size())
            end = AddressRunEnd(candidates, i, recognitionImage);
        if (analyser->PostProcessField(candidates, static_cast<int>(i), static_cast<int>(end)) != 0)
            candidates.erase(candidates.begin() + static_cast<long>(i));
        else
            ++i;
    }

    const int passMode = templateId == 0 ? 1 : templateId;
    CWebsite(passMode).WebsitePass(candidates);
    CPostcode(passMode).SplitPostcodeFromAddress(candidates);

    for (const FieldRecord &candidate : candidates) StoreCandidate(candidate, results);

    // A run that found a single field reports no text for it (its rectangles
    // and boxes stay).
    int holding = 0;
    FieldResult *only = nullptr;
    for (FieldResult &r : results)
        if (!r.texts.empty()) {
            ++holding;
            only = &r;
        }
    if (holding == 1) only->texts.clear();
    return 0;
}

int RecognizeCard(CRecogEngine &engine, CRawImage &card, int templateId) {
    if (!engine.initialised) return kRunRefused;
    const TemplateRecord *stored = FindTemplate(engine, templateId);
    // No template: refused before the stored results are touched.
    if (!stored) return kRunRefused;
    const int longSide = std::max(card.width, card.height);
    const int shortSide = std::min(card.width, card.height);
    if (card.IsEmpty() || shortSide < kMinCardSide ||
        static_cast<int64_t>(longSide) > static_cast<int64_t>(kMaxCardAspect) * shortSide)
        return kRunRefused;
    // Cards are read at 300 dpi whatever the source says.
    card.xDpi = card.yDpi = 300;

    CardReading reading;
    reading.card.TakePixels(card);
    const bool read = ReadCard(*stored, engine.orientationJudge.get(), ReadingStage::kRecognised,
                               reading);
    PrepareResults(engine, reading.templ);
    if (!read) return kRunCompleted;

    AssignmentSettings settings;
    settings.fieldRecords = &reading.templ.fieldRecords;
    settings.secondaryGeneralLine =
        reading.templ.hasSecondaryGeneral ? &reading.templ.secondaryGeneralLine : nullptr;
    settings.templateId = reading.templ.templateId;
    std::vector<FieldRecord> candidates;
    const int found = AssignFieldsToLines(reading.lines, settings, reading.recognitionImage,
                                          candidates);
    candidates.reserve(static_cast<size_t>(found) + 5);
    return DistributeFields(engine.results, reading.templ, reading.recognitionImage, candidates);
}

int RecognizeHostBuffer(CRecogEngine &engine, const uint8_t *pixels, int width, int height,
                        int bitsPerPixel, int templateId) {
    if (!engine.initialised) return kRunRefused;
    if (!pixels || !AcceptableHostImage(width, height, bitsPerPixel)) return kRunRefused;
    if (!FindTemplate(engine, templateId)) return kRunRefused;
    CRawImage card;
    if (card.Create(width, height, bitsPerPixel, 300) != 1) return kRunRefused;
    const int64_t hostStride = HostRowStride(width, bitsPerPixel);
    const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
    for (int y = 0; y < height; ++y)
        std::memcpy(card.rows[y], pixels + static_cast<int64_t>(y) * hostStride, rowBytes);
    return RecognizeCard(engine, card, templateId);
}
