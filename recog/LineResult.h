// One text line being recognised: its place on the card, the settings it is
// read with (shared, see recog/LineSettings.h), its line images and the
// per-character boxes, results and choices (always edited together).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "image/RawImage.h"
#include "layout/TextLine.h"
#include "recog/LineSettings.h"
#include "recog/RecogTypes.h"

class CRecognizerFacade;

// Raw recogniser output for one box and setting, kept while a line is being
// recognised so that a box read during merging is not read again.
struct CachedReading {
    PixelRect box;
    int setting = 0;
    int rc = 1;
    CharResult result;
};

struct LineRecognition {
    // What the line is read with; never null.
    SharedLineSettings settings = DefaultLineSettings();

    // The part of the line rectangle that lies on the recognition image; the
    // line images are cut from it and the boxes are relative to its corner.
    PixelRect lineRect;
    CRawImage grayLine;
    CRawImage binaryLine;
    CRawImage workImage;

    std::vector<PixelRect> charBoxes;     // line-image coordinates, left to right
    std::vector<CharResult> charResults;  // one per box after recognition
    std::vector<CharChoice> charChoices;  // one per box

    // The recognisers the line was read with, lent by RecognizeLine's caller;
    // its boxes are read again with them. Null: every box reads as failed.
    CRecognizerFacade *recognizers = nullptr;
    // Readings of the current line images; cleared whenever they change.
    std::vector<CachedReading> readings;

    void ClearCharacters();
};

// The layout fields (rectangle, fragments, polarity) come first, as found.
struct LineResult : TextLine {
    static constexpr int kTextUnits = 500;

    LineRecognition recognition;
    KXChar text[kTextUnits] = {0};
    int assignedField = 18;
    int fieldScore = -1;

    LineResult() = default;
    explicit LineResult(const TextLine &line) : TextLine(line) {}
    // A line at `line`'s place, to be read with `settings`.
    LineResult(const TextLine &line, SharedLineSettings settings) : TextLine(line) {
        recognition.settings = std::move(settings);
    }
    // The layout fields: rectangle, fragments, polarity.
    const TextLine &Layout() const { return *this; }
    // Takes the layout fields of `line`, keeping the settings.
    void AssignLayout(const TextLine &line) { static_cast<TextLine &>(*this) = line; }
    // The line's reading: the first candidate of every character.
    KXString Text() const;
};
