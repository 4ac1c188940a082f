// Reads the text lines of one card. Every reading of a line goes through one
// CLineReader: the glyph classifier reads the line box by box with the line's
// settings, and the Latin line reader, where its model is loaded, reads the
// whole line; the two readings are merged (recog/ReaderMerge.h). The reader
// keeps what it read for the card: a line asked for again with the same
// settings gets the kept reading, and the Latin reading, which does not depend
// on the settings, is made once per line rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "image/PixelRect.h"
#include "image/RawImage.h"
#include "platform/KxText.h"
#include "recog/LatinLineReader.h"
#include "recog/LineResult.h"

class CRecognizerFacade;

class CLineReader {
public:
    // Reads with `recognizers` (which must outlive the reader and the lines it
    // reads: their boxes are read again with it) and, unless `useLatinReader`
    // is false or no model loads, with the recognisers' Latin line reader.
    explicit CLineReader(CRecognizerFacade &recognizers, bool useLatinReader = true);
    virtual ~CLineReader() = default;
    CLineReader(const CLineReader &) = delete;
    CLineReader &operator=(const CLineReader &) = delete;

    // The card whose lines are read from now on: its 8-bit recognition image
    // (light-on-dark lines already turned), which must outlive the reads.
    // Forgets the readings of the card before.
    void StartCard(const CRawImage &recognitionImage);
    const CRawImage &Image() const { return *image_; }
    CRecognizerFacade &Recognizers() { return recognizers_; }

    // Reads `line` at its rectangle with its settings; what RecognizeLine
    // returns (kRecogFailed before StartCard). Virtual so that a measuring
    // tool can hand the field rules lines read without a fault.
    virtual int Read(LineResult &line);

    // The Latin line reader's own text of a line read before (found by its
    // recognition rectangle), word spaces included and ideographs as U+FFFD;
    // empty without a model or a card, or when the reader found nothing.
    virtual KXString LatinText(const LineRecognition &line);

    // What reading cost so far: lines asked for, glyph readings made (the
    // others were kept ones), Latin readings made.
    struct Counts {
        int requests = 0;
        int glyphReadings = 0;
        int latinReadings = 0;
    };
    const Counts &CountsSoFar() const { return counts_; }

private:
    struct KeptReading {
        PixelRect rect;
        const LineSettings *settings;
        uint64_t incomingBinary;  // what the line brought that a reading may reuse
        LineRecognition reading;
        int rc;
    };
    struct KeptLatin {
        PixelRect rect;
        bool read;
        std::vector<LatinChar> chars;
    };

    const std::vector<LatinChar> *LatinReading(const PixelRect &rect);
    void MergeLatinReading(LineRecognition &rec);

    CRecognizerFacade &recognizers_;
    const CLatinLineReader *latin_ = nullptr;
    bool useLatin_;
    CRawImage noImage_;
    const CRawImage *image_ = &noImage_;
    std::vector<KeptReading> kept_;
    std::vector<KeptLatin> keptLatin_;
    Counts counts_;
};
