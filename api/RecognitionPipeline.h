// One recognition run: the card is read up to its lines (CardReading), the
// field stage (fields/stage/) turns the lines into the card's fields, and
// their texts, line rectangles and character boxes are stored in the
// engine's results.
#pragma once

#include <cstdint>
#include <vector>

#include "api/FieldResult.h"
#include "api/RecogEngine.h"
#include "api/TemplateRecord.h"
#include "fields/stage/FieldStage.h"
#include "image/RawImage.h"

// Results of a run: 0 the run completed (whether or not a field was found),
// 1 the engine is not initialised, holds no template with that id, or the
// input cannot be read. A refused run leaves the stored results as they were.
constexpr int kRunCompleted = 0;
constexpr int kRunRefused = 1;

// Shapes no card has are refused before any work: a strip of 5000 x 40
// pixels would otherwise be enlarged to tens of thousands of pixels by the
// camera chains. Short side at least this many pixels, long side at most
// this many times the short side.
constexpr int kMinCardSide = 16;
constexpr int kMaxCardAspect = 16;

// Longest stored text, in code units; longer field texts are cut.
constexpr int kMaxResultTextUnits = FieldResult::kTextUnits - 1;

// Reads `card` (taken over and changed by preprocessing) with template
// `templateId` and stores the fields in `engine.results`.
int RecognizeCard(CRecogEngine &engine, CRawImage &card, int templateId);

// RecognizeCard on a host buffer of `height` rows, each padded to 4 bytes,
// 8-bit gray or 24-bit blue-green-red. Sizes and depths that cannot be an
// image are refused before anything is allocated or read.
int RecognizeHostBuffer(CRecogEngine &engine, const uint8_t *pixels, int width, int height,
                        int bitsPerPixel, int templateId);

// Bytes per row of a host buffer: ((width * bits) / 8 + 3) / 4 * 4, or -1
// when that does not fit an int.
int64_t HostRowStride(int width, int bitsPerPixel);

// Stores the fields of a run in `results` (one record per reported field
// type, prepared for the template): a field whose type has no record is
// passed over, and a text longer than kMaxResultTextUnits is cut with its
// boxes. A run that found a single field reports no text for it (its
// rectangles and boxes stay).
void StoreFields(const std::vector<ReportedField> &fields, std::vector<FieldResult> &results);
