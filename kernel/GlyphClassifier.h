// One classifier instance: a dictionary, the range in force and the scratch
// space of one recognition.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/GlyphDictionary.h"
#include "kernel/GlyphFeatures.h"

namespace glyph {

constexpr int kCandidates = 10;
constexpr uint16_t kRejectCode = 0xFFFF;
constexpr uint16_t kMaxDistance = 65534;

class GlyphClassifier {
public:
    static std::unique_ptr<GlyphClassifier> Create(const void *dictionary, std::string *error);

    // False when the range selects no class of the dictionary; the previous
    // range then stays in force.
    bool SetRange(int range);

    // Fills kCandidates codes and distances, best first. A blank image gives
    // one rejected candidate. False on unusable arguments.
    bool Recognize(const uint8_t *image, int height, int width, uint16_t *codes, uint16_t *distances);

    const GlyphDictionary &Dictionary() const { return *dict_; }

private:
    explicit GlyphClassifier(std::unique_ptr<GlyphDictionary> dict);
    static void Prefetch(const GlyphDictionary &d, uint32_t cls);
    static float Discriminant(const GlyphDictionary &d, uint32_t cls, const float *projected, float *difference);

    std::unique_ptr<GlyphDictionary> dict_;
    GlyphFeatureExtractor extractor_;
    std::vector<uint8_t> classGroups_;
    std::vector<uint32_t> activePrototypes_;  // prototypes of the selected groups
    uint8_t presentGroups_ = 0;

    std::vector<float> features_, projected_, difference_;
    std::vector<float> coarseBlocks_, coarseDistances_;
    std::vector<std::pair<float, uint32_t>> coarse_;
    std::vector<float> classBest_;
    std::vector<uint32_t> touchedClasses_;
};

}  // namespace glyph
