// Builds a GlyphCore dictionary from fonts: renders augmented samples,
// learns a discriminant projection (LDA) and per-class prototypes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "kernel/train/TrainingInputs.h"

namespace glyph {

struct TrainOptions {
    std::vector<uint16_t> classes;
    std::vector<FontSpec> fonts;
    int projectedDims = 160;
    int coarseDims = 32;
    int prototypesPerClass = 1;   // k-means centres per class; one recalls unseen styles best
    int mqdfAxes = 8;             // principal axes per class
    double minorVarianceFactor = 1.0;
    uint64_t seed = 20261213;
    int threads = 2;              // fixed, not the core count: output must not depend on the machine
};

class DictionaryTrainer {
public:
    explicit DictionaryTrainer(TrainOptions options) : options_(std::move(options)) {}

    // The dictionary file bytes, or false with `error` set. Progress goes to
    // `log` when given.
    bool Train(std::vector<uint8_t> *dictionary, std::string *error, std::ostream *log);

private:
    struct ClassSamples {
        uint32_t first = 0, count = 0;  // rows in samples_
    };

    bool RenderSamples(std::string *error, std::ostream *log);
    void LearnProjection(std::ostream *log);
    void BuildPrototypes(std::ostream *log);
    std::vector<uint8_t> Serialise() const;

    TrainOptions options_;
    std::vector<uint16_t> classes_;          // classes that got samples
    std::vector<ClassSamples> classRows_;
    std::vector<float> samples_;             // rows of kFeatureDims
    std::vector<float> mean_;                // feature mean (of class means)
    std::vector<float> projection_;          // projectedDims x kFeatureDims
    std::vector<float> prototypes_;          // prototypeCount x projectedDims
    std::vector<uint16_t> prototypeClasses_;
    std::vector<float> classMeans_;          // classCount x projectedDims
    std::vector<float> axisWeights_, logTerms_, axisScales_;
    std::vector<int8_t> axes_;
    int mqdfAxes_ = 0;
    float minorVariance_ = 1.0f;
    float distanceScale_ = 1.0f;
};

}  // namespace glyph
