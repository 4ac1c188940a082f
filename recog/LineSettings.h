// How one kind of text line is segmented and read: the limits its characters
// keep to, the segmentation strategies tried in turn, and the recogniser
// settings with their candidate rules. A template builds one per kind of line
// and scales it to the card; every line read that way shares it through a
// SharedLineSettings and nobody changes it afterwards (a variant is a new
// object, see Share).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "image/steps/ProcessStep.h"
#include "recog/RecogTypes.h"

// How a strategy finds the character boxes once its steps have run (the
// values are those of the template listings).
enum class SegmentMethod {
    kComponents = 1,  // connected components of the binary line, merged and split
    kKeepBoxes = 2,   // the boxes segmentation already holds, checked against the limits
    kWholeLine = 3,   // the recogniser reads the whole line; none on the card road does
};

// A segmentation strategy: steps that turn the line image into a binary one
// (a step that leaves nothing goes on from the binary line the line already
// has), then the method.
struct SegmentStrategy {
    SegmentMethod method = SegmentMethod::kComponents;
    ProcessStepList steps;  // copied deeply
};

struct LineSettings {
    // Lengths are per ten thousand of the card's long side (widths, gaps) or
    // short side (heights) until ScaleToImage turns them into pixels.
    // Noise is at most 5 pixels either way, and small fragments join the
    // neighbour they nearly touch.
    bool noiseCapFive = false;
    bool removeNoiseFirst = false;
    bool removeNoise = false;
    int maxNoiseWidth = 0, maxNoiseHeight = 0;
    bool exactCount = false;           // the count must be minChars or maxChars
    int minChars = 2, maxChars = 150;  // maxChars -1: no limit
    int minCharWidth = 0, maxCharWidth = 0;
    int minCharHeight = 0, maxCharHeight = 0;
    int mergeGap = 0;
    int maxGapSum = 0;
    int minAspect = 10, maxAspect = 180;  // 100 * width / height
    bool splitWords = false;              // asked for by no template
    bool expandBoxes = false;
    int expandMinHeight = 0, expandBy = 0;
    bool trimFromFront = false;  // a few boxes too many are cut off the front, not the back
    bool splitWideAlt = false;   // wide boxes are cut at the first character pitch
    int splitAspect = 160;
    bool mergeByRecognition = false;
    bool mergeByShape = false;
    bool reRecognizeGroups = false;
    int shapeAspect = 180;

    std::vector<SegmentStrategy> strategies;
    // Tried in order for every box; the best rule-scored reading is kept.
    std::vector<RecognizerSetting> recognizerSettings;

    // Scales the eight length settings from per ten thousand of a side.
    void ScaleToImage(int longSide, int shortSide);
};

using SharedLineSettings = std::shared_ptr<const LineSettings>;

// The defaults above, shared: the settings of a line nobody gave any (it
// reads nothing: it has no strategies and no recogniser settings).
const SharedLineSettings &DefaultLineSettings();

// Shares `settings` from now on, unchangeable.
SharedLineSettings Share(LineSettings settings);

// A new shared object: a copy of `settings` changed by `edit`, called with a
// LineSettings &. What `edit` leaves alone carries over; `settings` and every
// line that shares it keep what they held.
template <typename Edit>
SharedLineSettings Edited(const SharedLineSettings &settings, Edit edit) {
    LineSettings copy = *settings;
    edit(copy);
    return Share(std::move(copy));
}
