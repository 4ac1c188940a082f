// Reading one card up to its recognised text lines: the template's
// preprocessing chain, layout and general-line recognition. Every recognition
// run goes through here, and so do the inspection commands, so that what they
// show is what a run does.
#pragma once

#include <vector>

#include "api/TemplateRecord.h"
#include "image/RawImage.h"
#include "image/steps/ProcessStep.h"
#include "layout/TextLine.h"
#include "recog/LineReader.h"
#include "recog/LineResult.h"

// How far ReadCard goes.
enum class ReadingStage {
    kPreprocessed,  // the chain has run; `card` is as the steps left it
    kLaidOut,       // plus layout: text lines and the recognition image
    kRecognised     // plus every line read with the general-line settings
};

struct CardReading {
    TemplateRecord templ;        // the run's copy, scaled to the preprocessed card
    CRawImage card;              // after the steps (8-bit from layout on)
    CRawImage recognitionImage;  // 8-bit; light-on-dark lines pasted dark-on-light
    std::vector<TextLine> textLines;  // as layout found them, top to bottom
    std::vector<LineResult> lines;    // one per text line, read with generalLine
};

// Reads the card image that `reading.card` holds, with a copy of `stored`,
// up to `stage`; the other members are replaced. The steps are scaled to the
// card as given, the rest of the copy to the card after the steps. Steps that
// may turn the card ask `judge` (null: no turn). From layout on, `reader` is
// started on the card's recognition image, and the lines are read by it: the
// field stage goes on reading with the same reader, which keeps what it read.
// Returns false when the chain left no image that layout can work on (the
// reading then holds what was done so far).
[[nodiscard]] bool ReadCard(const TemplateRecord &stored, CLineReader &reader,
                            const OrientationJudge *judge, ReadingStage stage,
                            CardReading &reading);
