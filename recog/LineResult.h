// One text line being recognised: its place on the card, the settings that
// say how to segment and read it, its line images and the per-character
// boxes, results and choices (always edited together).
#pragma once

#include <cstdint>
#include <vector>

#include "image/RawImage.h"
#include "image/steps/ProcessStep.h"
#include "layout/TextLine.h"
#include "recog/RecogTypes.h"

class CRecognizerFacade;

// How a strategy finds the character boxes once its steps have run (the
// values are those of the template listings).
enum class SegmentMethod {
    kComponents = 1,  // connected components of the binary line, merged and split
    kKeepBoxes = 2,   // the boxes the line already has, checked against the limits
    kWholeLine = 3,   // the recogniser reads the whole line; none on the card road does
};

struct SegmentStrategy {
    SegmentMethod method = SegmentMethod::kComponents;
    uint8_t flag = 1;
    ProcessStepList steps;  // copied deeply
};

// Raw recogniser output for one box and setting, kept while a line is being
// recognised so that a box read during merging is not read again.
struct CachedReading {
    PixelRect box;
    int setting = 0;
    int rc = 1;
    CharResult result;
};

struct LineRecognition {
    // The part of the line rectangle that lies on the recognition image; the
    // line images are cut from it and the boxes are relative to its corner.
    PixelRect lineRect;
    CRawImage grayLine;
    CRawImage binaryLine;
    CRawImage workImage;

    // Segmentation settings; lengths in pixels once the template is scaled.
    bool noiseCapFive = false;
    bool removeNoiseFirst = false;
    bool removeNoise = false;
    int maxNoiseWidth = 0, maxNoiseHeight = 0;
    bool exactCount = false;
    int minChars = 2, maxChars = 150;  // maxChars -1: no limit
    int minCharWidth = 0, maxCharWidth = 0;
    int minCharHeight = 0, maxCharHeight = 0;
    int mergeGap = 0;
    int maxGapSum = 0;
    int minAspect = 10, maxAspect = 180;
    int unusedA = 0, unusedB = 0;
    bool splitWords = false;
    bool expandBoxes = false;
    int expandMinHeight = 0, expandBy = 0;
    bool trimFromFront = false;
    bool splitWideAlt = false;
    int splitAspect = 160;
    bool mergeByRecognition = false;
    bool mergeByShape = false;
    bool reRecognizeGroups = false;
    int shapeAspect = 180;
    int unusedC = 0;

    std::vector<SegmentStrategy> strategies;
    std::vector<PixelRect> charBoxes;     // line-image coordinates, left to right
    std::vector<CharResult> charResults;  // one per box after recognition
    std::vector<RecognizerSetting> settings;
    std::vector<CharChoice> charChoices;  // one per box

    // The recognisers the line was read with, lent by RecognizeLine's caller;
    // its boxes are read again with them. Null: every box reads as failed.
    CRecognizerFacade *recognizers = nullptr;
    // Readings of the current line images; cleared whenever they change.
    std::vector<CachedReading> readings;

    // Scales the eight length settings from per ten thousand of a side.
    void ScaleToImage(int longSide, int shortSide);
    void ClearCharacters();
};

// The layout fields (rectangle, fragments, polarity) come first, as found.
struct LineResult : TextLine {
    static constexpr int kTextUnits = 500;

    LineRecognition recognition;
    bool flagA = false, flagB = false;
    KXChar text[kTextUnits] = {0};
    int assignedField = 18;
    int fieldScore = -1;

    LineResult() = default;
    explicit LineResult(const TextLine &line) : TextLine(line) {}
    // Takes the layout fields of `line`, keeping the settings.
    void AssignLayout(const TextLine &line) { static_cast<TextLine &>(*this) = line; }
    // The line's reading: the first candidate of every character.
    KXString Text() const;
};
