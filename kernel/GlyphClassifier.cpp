#include "kernel/GlyphClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/CharGroups.h"
#include "kernel/GlyphDistance.h"

namespace glyph {
namespace {

// Prototypes kept by the coarse pass on the leading dims: fewer lose unseen
// styles, more cost time. The full Euclidean distance ranks unseen styles
// worse than the leading dims alone, so the survivors go straight to the
// quadratic discriminant.
#ifndef GLYPH_COARSE_KEEP
#define GLYPH_COARSE_KEEP 256
#endif
constexpr size_t kCoarseKeep = GLYPH_COARSE_KEEP;

#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
#define GLYPH_MULTIVERSION __attribute__((target_clones("arch=haswell", "default")))
#else
#define GLYPH_MULTIVERSION
#endif

GLYPH_MULTIVERSION
void Project(const float *matrix, const float *mean, const float *features, int rows, int cols, float *centred,
             float *out) {
    for (int c = 0; c < cols; ++c) centred[c] = features[c] - mean[c];
    for (int r = 0; r < rows; ++r) {
        const float *row = matrix + size_t(r) * cols;
        float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        int c = 0;
        for (; c + 8 <= cols; c += 8)
            for (int k = 0; k < 8; ++k) acc[k] += row[c + k] * centred[c + k];
        float sum = 0.0f;
        for (; c < cols; ++c) sum += row[c] * centred[c];
        for (int k = 0; k < 8; ++k) sum += acc[k];
        out[r] = sum;
    }
}

}  // namespace

float GlyphClassifier::Discriminant(uint32_t cls, const float *projected) {
    const GlyphDictionary &d = *dict_;
    const int dims = int(d.ProjectedDims());
    // The difference from the class mean is rounded to 16 bits so that its
    // projections onto the int8 axes are exact integer sums.
    float step = 0.0f;
    const float squared = loops_.quantisedDifference(projected, d.ClassMean(cls), dims, difference_.data(), &step);
    float value = squared / d.MinorVariance() + d.LogTerm(cls);
    const uint32_t axisCount = d.MqdfAxes();
    loops_.axisDots(d.Axes(cls), difference_.data(), dims, int(axisCount), axisDots_.data());
    const float *weights = d.AxisWeights(cls);
    const float *scales = d.AxisScales(cls);
    for (uint32_t j = 0; j < axisCount; ++j) {
        const float p = float(axisDots_[j]) * (scales[j] * step);
        value -= weights[j] * p * p;
    }
    return value > 0.0f ? value : 0.0f;
}

void GlyphClassifier::Prefetch(const GlyphDictionary &d, uint32_t cls) {
    const char *record = reinterpret_cast<const char *>(d.Record(cls));
    for (size_t off = 0; off < d.RecordSize(); off += 64) __builtin_prefetch(record + off);
}

std::unique_ptr<GlyphClassifier> GlyphClassifier::Create(const void *dictionary, std::string *error,
                                                          const DistanceLoops &loops) {
    std::unique_ptr<GlyphDictionary> dict = GlyphDictionary::Open(dictionary, error);
    if (!dict) return nullptr;
    std::unique_ptr<GlyphClassifier> classifier(new GlyphClassifier(std::move(dict), loops));
    if (!classifier->SetRange(0x1FF)) {
        if (error) *error = "dictionary holds no recognisable class";
        return nullptr;
    }
    return classifier;
}

GlyphClassifier::GlyphClassifier(std::unique_ptr<GlyphDictionary> dict, const DistanceLoops &loops)
    : dict_(std::move(dict)), loops_(loops) {
    const GlyphDictionary &d = *dict_;
    classGroups_.resize(d.ClassCount());
    for (uint32_t c = 0; c < d.ClassCount(); ++c) {
        classGroups_[c] = GroupOfCode(d.ClassCode(c));
        presentGroups_ |= classGroups_[c];
    }
    features_.resize(kFeatureDims);
    projected_.resize(d.ProjectedDims() + d.FeatureDims());
    difference_.resize(d.ProjectedDims());
    axisDots_.resize(d.MqdfAxes());
    classBest_.assign(d.ClassCount(), std::numeric_limits<float>::infinity());
    coarseDistances_.resize((d.PrototypeCount() + 7) / 8 * 8);
    activePrototypes_.reserve(d.PrototypeCount());
    coarse_.reserve(d.PrototypeCount());
}

bool GlyphClassifier::SetRange(int range) {
    const uint8_t groups = GroupsOfRange(range) & presentGroups_;
    if (groups == 0) return false;
    // Callers set the range before every character; most calls change nothing.
    if (groups == activeGroups_) return true;
    activeGroups_ = groups;
    activePrototypes_.clear();
    for (uint32_t p = 0; p < dict_->PrototypeCount(); ++p)
        if (classGroups_[dict_->PrototypeClass(p)] & groups) activePrototypes_.push_back(p);
    return true;
}

size_t GlyphClassifier::SelectNearestPrototypes(size_t keep) {
    const float *distance = coarseDistances_.data();
    const size_t active = activePrototypes_.size();
    keep = std::min(keep, active);
    coarse_.clear();
    // A threshold from every eighth prototype, taken at half again the
    // share of the kept ones, lets a cheap pass drop almost every prototype
    // before the exact selection; when it keeps too few, all are ranked.
    if (active >= keep * 8 && keep >= 16) {
        sample_.clear();
        for (size_t i = 0; i < active; i += 8) sample_.push_back(distance[activePrototypes_[i]]);
        const size_t rank = std::min(sample_.size() - 1, keep / 8 + keep / 16);
        std::nth_element(sample_.begin(), sample_.begin() + rank, sample_.end());
        const float threshold = sample_[rank];
        survivors_.resize(active);
        size_t count = 0;
        for (size_t i = 0; i < active; ++i) {
            const uint32_t p = activePrototypes_[i];
            survivors_[count] = p;
            count += distance[p] <= threshold;
        }
        if (count >= keep) {
            for (size_t i = 0; i < count; ++i) coarse_.emplace_back(distance[survivors_[i]], survivors_[i]);
        }
    }
    if (coarse_.empty())
        for (uint32_t p : activePrototypes_) coarse_.emplace_back(distance[p], p);
    if (keep > 0 && keep < coarse_.size())
        std::nth_element(coarse_.begin(), coarse_.begin() + (keep - 1), coarse_.end());
    return keep;
}

bool GlyphClassifier::Recognize(const uint8_t *image, int height, int width, uint16_t *codes, uint16_t *distances) {
    if (image == nullptr || codes == nullptr || distances == nullptr || height < 1 || width < 1 ||
        height > kMaxImageSide || width > kMaxImageSide)
        return false;
    std::fill(codes, codes + kCandidates, uint16_t(0));
    std::fill(distances, distances + kCandidates, uint16_t(0));
    if (!extractor_.Extract(image, height, width, features_.data())) {
        codes[0] = kRejectCode;
        distances[0] = 0xFFFF;
        return true;
    }
    const GlyphDictionary &d = *dict_;
    const int projectedDims = int(d.ProjectedDims());
    const int coarseDims = int(d.CoarseDims());
    float *projected = projected_.data();
    Project(d.Projection(), d.Mean(), features_.data(), projectedDims, int(d.FeatureDims()),
            projected_.data() + projectedDims, projected);

    if (activePrototypes_.empty()) {
        codes[0] = kRejectCode;
        distances[0] = 0xFFFF;
        return true;
    }
    // Coarse pass on the leading, most discriminant dimensions; only the
    // blocks that hold prototypes of the range (English classes sit together).
    const size_t firstBlock = activePrototypes_.front() / 8, endBlock = activePrototypes_.back() / 8 + 1;
    loops_.coarseDistances(d.CoarseBlocks() + firstBlock * size_t(coarseDims) * 8, projected, coarseDims,
                    endBlock - firstBlock, coarseDistances_.data() + firstBlock * 8);
    const size_t keep = SelectNearestPrototypes(kCoarseKeep);
    if (keep == 0) {
        codes[0] = kRejectCode;
        distances[0] = 0xFFFF;
        return true;
    }

    // Candidate classes of the closest prototypes, each scored once with its
    // quadratic discriminant: distance to the class mean, less what the
    // class's principal axes of variation (font and print style) explain.
    touchedClasses_.clear();
    for (size_t i = 0; i < keep; ++i) {
        const uint32_t cls = d.PrototypeClass(coarse_[i].second);
        if (classBest_[cls] != std::numeric_limits<float>::infinity()) continue;
        classBest_[cls] = 0.0f;
        touchedClasses_.push_back(cls);
    }
    std::vector<std::pair<float, uint32_t>> &ranked = coarse_;
    ranked.clear();
    for (size_t i = 0; i < touchedClasses_.size(); ++i) {
        const uint32_t cls = touchedClasses_[i];
        // Candidates lie scattered over the model: fetch the next ones' rows early.
        if (i + 2 < touchedClasses_.size()) Prefetch(d, touchedClasses_[i + 2]);
        ranked.emplace_back(Discriminant(cls, projected), cls);
        classBest_[cls] = std::numeric_limits<float>::infinity();
    }
    const size_t shown = std::min(ranked.size(), size_t(kCandidates));
    std::partial_sort(ranked.begin(), ranked.begin() + shown, ranked.end());
    for (size_t i = 0; i < shown; ++i) {
        codes[i] = d.ClassCode(ranked[i].second);
        const float scaled = std::sqrt(std::max(0.0f, ranked[i].first)) * d.DistanceScale();
        distances[i] = uint16_t(std::min(float(kMaxDistance), std::round(scaled)));
    }
    return true;
}

}  // namespace glyph
