#include "kernel/GlyphClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/CharGroups.h"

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

// Coarse distances of eight prototypes at a time: blocks hold the leading
// dims of eight prototypes interleaved, so every lane works on its own one.
GLYPH_MULTIVERSION
void CoarseDistances(const float *blocks, const float *query, int dims, size_t blockCount, float *out) {
    for (size_t b = 0; b < blockCount; ++b) {
        const float *block = blocks + b * size_t(dims) * 8;
        float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < dims; ++k) {
            const float q = query[k];
            for (int l = 0; l < 8; ++l) {
                const float d = q - block[k * 8 + l];
                acc[l] += d * d;
            }
        }
        for (int l = 0; l < 8; ++l) out[b * 8 + l] = acc[l];
    }
}

GLYPH_MULTIVERSION
float DifferenceFrom(const float *a, const float *b, int n, float *difference) {
    float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float d = a[i + k] - b[i + k];
            difference[i + k] = d;
            acc[k] += d * d;
        }
    float sum = 0.0f;
    for (; i < n; ++i) {
        difference[i] = a[i] - b[i];
        sum += difference[i] * difference[i];
    }
    for (int k = 0; k < 8; ++k) sum += acc[k];
    return sum;
}

GLYPH_MULTIVERSION
float AxisProjection(const int8_t *axis, const float *difference, int n) {
    float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) acc[k] += float(axis[i + k]) * difference[i + k];
    float sum = 0.0f;
    for (; i < n; ++i) sum += float(axis[i]) * difference[i];
    for (int k = 0; k < 8; ++k) sum += acc[k];
    return sum;
}

}  // namespace

float GlyphClassifier::Discriminant(const GlyphDictionary &d, uint32_t cls, const float *projected,
                                    float *difference) {
    const int dims = int(d.ProjectedDims());
    const float squared = DifferenceFrom(projected, d.ClassMean(cls), dims, difference);
    float value = squared / d.MinorVariance() + d.LogTerm(cls);
    const int8_t *axes = d.Axes(cls);
    const float *weights = d.AxisWeights(cls);
    const float *scales = d.AxisScales(cls);
    for (uint32_t j = 0; j < d.MqdfAxes(); ++j) {
        const float p = AxisProjection(axes + size_t(j) * dims, difference, dims) * scales[j];
        value -= weights[j] * p * p;
    }
    return value > 0.0f ? value : 0.0f;
}

void GlyphClassifier::Prefetch(const GlyphDictionary &d, uint32_t cls) {
    const char *mean = reinterpret_cast<const char *>(d.ClassMean(cls));
    for (size_t off = 0; off < d.ProjectedDims() * sizeof(float); off += 64) __builtin_prefetch(mean + off);
    const char *axes = reinterpret_cast<const char *>(d.Axes(cls));
    for (size_t off = 0; off < size_t(d.MqdfAxes()) * d.ProjectedDims(); off += 64) __builtin_prefetch(axes + off);
}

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
    difference_.resize(d.ProjectedDims());
    classBest_.assign(d.ClassCount(), std::numeric_limits<float>::infinity());
    // Leading dims of every prototype in blocks of eight; padding prototypes
    // sit far away and are never active.
    const size_t coarseDims = d.CoarseDims(), blocks = (d.PrototypeCount() + 7) / 8;
    coarseBlocks_.assign(blocks * coarseDims * 8, 1e15f);
    for (uint32_t p = 0; p < d.PrototypeCount(); ++p)
        for (size_t k = 0; k < coarseDims; ++k) coarseBlocks_[(p / 8) * coarseDims * 8 + k * 8 + p % 8] = d.Prototype(p)[k];
    coarseDistances_.resize(blocks * 8);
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

    if (activePrototypes_.empty()) {
        codes[0] = kRejectCode;
        distances[0] = 0xFFFF;
        return true;
    }
    // Coarse pass on the leading, most discriminant dimensions; only the blocks that hold prototypes of the range (English classes sit together).
    const size_t firstBlock = activePrototypes_.front() / 8, endBlock = activePrototypes_.back() / 8 + 1;
    CoarseDistances(coarseBlocks_.data() + firstBlock * size_t(coarseDims) * 8, projected, coarseDims,
                    endBlock - firstBlock, coarseDistances_.data() + firstBlock * 8);
    coarse_.clear();
    for (uint32_t p : activePrototypes_) coarse_.emplace_back(coarseDistances_[p], p);
    if (coarse_.empty()) {
        codes[0] = kRejectCode;
        distances[0] = 0xFFFF;
        return true;
    }
    size_t keep = std::min(coarse_.size(), kCoarseKeep);
    std::nth_element(coarse_.begin(), coarse_.begin() + (keep - 1), coarse_.end());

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
        ranked.emplace_back(Discriminant(d, cls, projected, difference_.data()), cls);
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
