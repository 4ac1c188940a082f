// One text line being recognised: its place on the card, the settings it is
// read with (shared, see recog/LineSettings.h), its line images and its
// characters, each one record of box, candidates and choice.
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

// One character of a line: where it is, what the recognisers read there and
// which setting and rule gave the first candidate. Segmentation makes it
// unread (no candidates, no choice); recognition fills in the rest.
// Which reader made a character: repairs that judge a character by its box's
// shape were made for the glyph classifier's boxes, which hold exactly the
// character's ink; the line reader reads a character in the context of its
// line and needs fewer of them.
enum class CharSource : uint8_t { kGlyphClassifier, kLineReader };

struct CharReading {
    PixelRect box;          // line-image coordinates
    CharResult candidates;  // best first; codes[0] is 0 while unread
    CharChoice choice;
    CharSource source = CharSource::kGlyphClassifier;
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

    std::vector<CharReading> chars;  // left to right

    // The recognisers the line was read with, lent by RecognizeLine's caller;
    // its boxes are read again with them. Null: every box reads as failed.
    CRecognizerFacade *recognizers = nullptr;
    // Readings of the current line images; cleared whenever they change.
    std::vector<CachedReading> readings;

    void ClearCharacters();
    // The characters' boxes, left to right.
    [[nodiscard]] std::vector<PixelRect> CharBoxes() const;
    // One unread character per box, in this order, in place of the characters.
    void SetUnreadChars(const std::vector<PixelRect> &boxes);
};

// The layout fields (rectangle, fragments, polarity) come first, as found.
struct LineResult : TextLine {
    LineRecognition recognition;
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
