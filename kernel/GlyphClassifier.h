// One classifier instance: a dictionary, the range in force and the scratch
// space of one recognition.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/GlyphDictionary.h"
#include "kernel/GlyphDistance.h"
#include "kernel/GlyphFeatures.h"

namespace glyph {

constexpr int kCandidates = 10;
constexpr uint16_t kRejectCode = 0xFFFF;
constexpr uint16_t kMaxDistance = 65534;

class GlyphClassifier {
public:
    // `loops` picks the distance loops; tests pass the portable ones to check
    // the fast ones against them.
    static std::unique_ptr<GlyphClassifier> Create(const void *dictionary, std::string *error,
                                                   const DistanceLoops &loops = FastestDistanceLoops());

    // False when the range selects no class of the dictionary; the previous
    // range then stays in force.
    bool SetRange(int range);

    // Fills kCandidates codes and distances, best first. A blank image gives
    // one rejected candidate. False on unusable arguments.
    bool Recognize(const uint8_t *image, int height, int width, uint16_t *codes, uint16_t *distances);

    const GlyphDictionary &Dictionary() const { return *dict_; }

private:
    GlyphClassifier(std::unique_ptr<GlyphDictionary> dict, const DistanceLoops &loops);
    static void Prefetch(const GlyphDictionary &d, uint32_t cls);
    float Discriminant(uint32_t cls, const float *projected);
    // Puts the `keep` active prototypes of smallest coarse distance first in
    // coarse_; returns how many that is.
    size_t SelectNearestPrototypes(size_t keep);

    std::unique_ptr<GlyphDictionary> dict_;
    const DistanceLoops &loops_;
    GlyphFeatureExtractor extractor_;
    std::vector<uint8_t> classGroups_;
    std::vector<uint32_t> activePrototypes_;  // prototypes of the selected groups
    uint8_t presentGroups_ = 0;
    uint8_t activeGroups_ = 0;

    std::vector<float> features_, projected_;
    std::vector<int16_t> difference_;
    std::vector<int32_t> axisDots_;
    std::vector<float> coarseDistances_;
    std::vector<std::pair<float, uint32_t>> coarse_;
    std::vector<float> sample_;
    std::vector<uint32_t> survivors_;
    std::vector<float> classBest_;
    std::vector<uint32_t> touchedClasses_;
};

}  // namespace glyph
