// One recognition run: the card is read up to its lines (CardReading), the
// lines are assigned to fields, every field line is read again with its
// field's settings and cleaned by its analyser, and the texts, line
// rectangles and character boxes are stored in the engine's results.
#pragma once

#include <cstdint>
#include <vector>

#include "api/FieldResult.h"
#include "api/RecogEngine.h"
#include "api/TemplateRecord.h"
#include "fields/base/FieldRecord.h"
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

// The last candidate of the address run that starts at address record `i`:
// address records stacked below it (same left and right edges, small gap)
// or beside it on the same row join the run; others are passed over. Joined
// records get their second reading.
size_t AddressRunEnd(std::vector<FieldRecord> &candidates, size_t i,
                     const CRawImage &recognitionImage);

// Field distribution: re-reads and cleans every candidate, runs the website
// and postcode passes and fills `results` (records already prepared for the
// template). Returns 0.
int DistributeFields(std::vector<FieldResult> &results, const TemplateRecord &templ,
                     const CRawImage &recognitionImage, std::vector<FieldRecord> &candidates);
