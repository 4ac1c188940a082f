// Line recognition: cuts a text line out of the recognition image, segments
// it into character boxes (binarising it in up to several ways), merges and
// splits boxes until they look like characters, and reads every box with the
// line's recogniser settings.
#pragma once

#include <vector>

#include "image/RawImage.h"
#include "recog/LineResult.h"

// Entry of the pipeline and of field analysis: reads `line` on the
// recognition image with `recognizers`, which the line keeps for reading its
// boxes again (they must outlive those reads). kRecogSucceeded when the line
// was segmented; the line may still end with no characters.
int RecognizeLine(CRecognizerFacade &recognizers, LineResult &line,
                  const CRawImage &recognitionImage);

// Tries the line's strategies in order until one gives an acceptable number
// of boxes: kRecogSucceeded or kRecogFailed.
int SegmentLine(const CRawImage &lineImage, LineRecognition &rec);

// Steps of segmentation, public for tests and tools; true when the line
// passed the step.
[[nodiscard]] bool SegmentByComponents(LineRecognition &rec);
[[nodiscard]] bool RefineBoxes(LineRecognition &rec);
void MergeFragments(LineRecognition &rec);
void SplitWideBoxes(LineRecognition &rec);
// True when the boxes look like two text lines stacked in one.
bool HasSecondTextLine(const std::vector<PixelRect> &boxes);
void BestPathMerge(LineRecognition &rec);
[[nodiscard]] bool CheckBoxes(LineRecognition &rec);

// Boxes are read with the line's recognisers (`rec.recognizers`); without
// them every read fails. Readings are kept in `rec.readings`, so that a box
// is read once per setting while the line images stay.

// Reads every box: kRecogFailed without settings.
int RecognizeChars(LineRecognition &rec);
// Reads box `box` with the settings that `choice` allows, keeping the best
// rule-scored result in `out` and `choice`. kRecogSucceeded when some setting
// gave a result.
int RecognizeCharWithSettings(LineRecognition &rec, CharChoice &choice, int box, CharResult &out);
// Same for a box that is not (yet) one of the line's boxes; true when some
// setting gave a result (else `choice` stays empty and scores 0).
[[nodiscard]] bool RecognizeBoxWithSettings(LineRecognition &rec, CharChoice &choice,
                                            const PixelRect &box, CharResult &out);

// Settles readings that a lone box cannot: the case of letters whose two
// cases differ only in size (c o s v w x z) by the line's letter heights, and
// O, o, l, I next to digits as digits. `inkBoxes` are the boxes before they
// were heightened for reading.
void ApplyLineContext(LineRecognition &rec, const std::vector<PixelRect> &inkBoxes);

// The box around the ink of a 1-bit image inside `box`; empty when it holds
// none.
PixelRect InkBoxWithin(const CRawImage &binary, const PixelRect &box);

// The box grown as recognition reads it: boxes taller than 10 pixels gain a
// row above and two below, within the line image.
PixelRect HeightenBox(const PixelRect &box, int imageHeight);
