#include "kernel/GlyphClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/CharGroups.h"

namespace glyph {
namespace {

// Candidates kept from the coarse pass for full matching.
constexpr int kPreselect = 96;

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define GLYPH_MULTIVERSION __attribute__((target_clones("avx2", "default")))
#else
#define GLYPH_MULTIVERSION
#endif

GLYPH_MULTIVERSION
float SquaredDistance(const float *a, const float *b, int n) {
    float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float d = a[i + k] - b[i + k];
            acc[k] += d * d;
        }
    float sum = 0.0f;
    for (; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    for (int k = 0; k < 8; ++k) sum += acc[k];
    return sum;
}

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

std::unique_ptr<GlyphClassifier> GlyphClassifier::Create(const void *dictionary, std::string *error) {
    std::unique_ptr<GlyphDictionary> dict = GlyphDictionary::Open(dictionary, error);
    if (!dict) return nullptr;
    std::unique_ptr<GlyphClassifier> classifier(new GlyphClassifier(std::move(dict)));
    if (!classifier->SetRange(0x1FF)) {
        if (error) *error = "dictionary holds no recognisable class";
        return nullptr;
    }
    return classifier;
}

GlyphClassifier::GlyphClassifier(std::unique_ptr<GlyphDictionary> dict) : dict_(std::move(dict)) {
    const GlyphDictionary &d = *dict_;
    classGroups_.resize(d.ClassCount());
    for (uint32_t c = 0; c < d.ClassCount(); ++c) {
        classGroups_[c] = GroupOfCode(d.ClassCode(c));
        presentGroups_ |= classGroups_[c];
    }
    features_.resize(kFeatureDims);
    projected_.resize(d.ProjectedDims() + d.FeatureDims());
    classBest_.assign(d.ClassCount(), std::numeric_limits<float>::infinity());
    activePrototypes_.reserve(d.PrototypeCount());
    coarse_.reserve(d.PrototypeCount());
}

bool GlyphClassifier::SetRange(int range) {
    const uint8_t groups = GroupsOfRange(range) & presentGroups_;
    if (groups == 0) return false;
    activePrototypes_.clear();
    for (uint32_t p = 0; p < dict_->PrototypeCount(); ++p)
        if (classGroups_[dict_->PrototypeClass(p)] & groups) activePrototypes_.push_back(p);
    return true;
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

    // Coarse pass on the leading, most discriminant dimensions.
    coarse_.clear();
    for (uint32_t p : activePrototypes_)
        coarse_.emplace_back(SquaredDistance(projected, d.Prototype(p), coarseDims), p);
    const size_t keep = std::min(coarse_.size(), size_t(kPreselect));
    if (keep == 0) {
        codes[0] = kRejectCode;
        distances[0] = 0xFFFF;
        return true;
    }
    std::nth_element(coarse_.begin(), coarse_.begin() + (keep - 1), coarse_.end());

    // Full distances; a class counts by its closest prototype.
    touchedClasses_.clear();
    for (size_t i = 0; i < keep; ++i) {
        const uint32_t p = coarse_[i].second;
        const uint32_t cls = d.PrototypeClass(p);
        const float dist = SquaredDistance(projected, d.Prototype(p), projectedDims);
        if (classBest_[cls] == std::numeric_limits<float>::infinity()) touchedClasses_.push_back(cls);
        classBest_[cls] = std::min(classBest_[cls], dist);
    }
    std::vector<std::pair<float, uint32_t>> &ranked = coarse_;
    ranked.clear();
    for (uint32_t cls : touchedClasses_) {
        ranked.emplace_back(classBest_[cls], cls);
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
