/*
 * Turns one card image into stored field results for a template. Host buffers are checked, then
 * copied row by row from their 4-byte-padded rows into a CRawImage and handed to RecognizeCard.
 * RecognizeCard checks the template and the card's shape, has ReadCard read the card up to its
 * recognised lines, and prepares the result records from the run's copy of the template. The same
 * line reader then serves ReadFields, whose fields StoreFields files into the engine's records.
 * Records are prepared even when ReadCard fails, so such a run clears the previous texts and still
 * reports completion.
 */
#include "api/RecognitionPipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "api/CardReading.h"

namespace {

// Host buffers are copied into a card image; anything larger than the image
// type accepts is refused before the copy.
bool AcceptableHostImage(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 24) return false;
    // The pixel count is multiplied in 64 bits so huge sizes cannot wrap, and the padded row must
    // fit an int.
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
    // With the same id the records keep their types and names, and only what the last run stored
    // is emptied.
    if (engine.lastTemplateId == templ.templateId) {
        for (FieldResult &r : engine.results) {
            r.texts.clear();
            r.rects.clear();
            r.charBoxes.clear();
        }
        return;
    }
    engine.results.clear();
    // A negative maxResultFields counts as 0. With 12 allowed and 10 field records, 10 records are
    // made, record i taking the type and name of field record i.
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

}  // namespace

int64_t HostRowStride(int width, int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return -1;
    // Example: width 101 at 24 bits gives 303 bytes, plus 3 is 306, divided by 4 is 76, times 4 is
    // 304; at 8 bits it gives 104.
    const int64_t stride = (static_cast<int64_t>(width) * bitsPerPixel / 8 + 3) / 4 * 4;
    return stride > INT32_MAX ? -1 : stride;
}

void StoreFields(const std::vector<ReportedField> &fields, std::vector<FieldResult> &results) {
    for (const ReportedField &field : fields) {
        // The record is taken by position, results[fieldType], not by searching for a matching
        // fieldType.
        if (field.fieldType < 0 || static_cast<size_t>(field.fieldType) >= results.size()) continue;
        const size_t kept = std::min(field.text.size(), static_cast<size_t>(kMaxResultTextUnits));
        FieldResult &r = results[static_cast<size_t>(field.fieldType)];
        r.texts.push_back(field.text.substr(0, kept));
        r.rects.push_back(field.lineRect);
        // The boxes are cut with the text: a 600-unit text keeps 499 units and the first 499
        // boxes.
        r.charBoxes.emplace_back(field.charBoxes.begin(),
                                 field.charBoxes.begin() + static_cast<long>(kept));
    }

    // A run that found a single field reports no text for it (its rectangles
    // and boxes stay).
    int holding = 0;
    FieldResult *only = nullptr;
    for (FieldResult &r : results)
        if (!r.texts.empty()) {
            ++holding;
            only = &r;
        }
    // holding counts records, not texts, so a single record that holds three texts loses all
    // three.
    if (holding == 1) only->texts.clear();
}

int RecognizeCard(CRecogEngine &engine, CRawImage &card, int templateId) {
    if (!engine.initialised) return kRunRefused;
    const TemplateRecord *stored = FindTemplate(engine, templateId);
    // No template: refused before the stored results are touched.
    if (!stored) return kRunRefused;
    const int longSide = std::max(card.width, card.height);
    const int shortSide = std::min(card.width, card.height);
    // Example: 5000 x 40 has a short side of at least 16, but 5000 is more than 16 x 40 = 640, so
    // it is refused. The product is taken in 64 bits so it cannot overflow.
    if (card.IsEmpty() || shortSide < kMinCardSide ||
        static_cast<int64_t>(longSide) > static_cast<int64_t>(kMaxCardAspect) * shortSide)
        return kRunRefused;
    // Cards are read at 300 dpi whatever the source says.
    card.xDpi = card.yDpi = 300;

    CardReading reading;
    reading.card.TakePixels(card);
    // One reader serves both ReadCard and ReadFields, so what it read from the lines is still
    // there for the field stage.
    CLineReader reader(engine.recognizers);
    const bool read = ReadCard(*stored, reader, engine.orientationJudge.get(),
                               ReadingStage::kRecognised, reading);
    // Prepared from the run's scaled copy of the template, and prepared before the ReadCard result
    // is checked, so a failed reading still clears the stored texts.
    PrepareResults(engine, reading.templ);
    if (!read) return kRunCompleted;

    AssignmentSettings settings;
    settings.fieldRecords = &reading.templ.fieldRecords;
    // secondaryGeneral is set only when the template has one; otherwise it keeps the settings'
    // default.
    if (reading.templ.hasSecondaryGeneral)
        settings.secondaryGeneral = reading.templ.secondaryGeneralLine;
    settings.templateId = reading.templ.templateId;
    StoreFields(ReadFields(reader, engine.AddressDictionary(), reading.lines, settings), engine.results);
    return kRunCompleted;
}

int RecognizeHostBuffer(CRecogEngine &engine, const uint8_t *pixels, int width, int height,
                        int bitsPerPixel, int templateId) {
    if (!engine.initialised) return kRunRefused;
    if (!pixels || !AcceptableHostImage(width, height, bitsPerPixel)) return kRunRefused;
    if (!FindTemplate(engine, templateId)) return kRunRefused;
    CRawImage card;
    // Create must return 1; the card is made at 300 dpi.
    if (card.Create(width, height, bitsPerPixel, 300) != 1) return kRunRefused;
    const int64_t hostStride = HostRowStride(width, bitsPerPixel);
    // Only the pixel bytes of each row are copied and the host's padding is skipped: width 101 at
    // 24 bits copies 303 of 304 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
    for (int y = 0; y < height; ++y)
        std::memcpy(card.rows[y], pixels + static_cast<int64_t>(y) * hostStride, rowBytes);
    return RecognizeCard(engine, card, templateId);
}
