/*
 * Opens a dictionary image and validates it before any pointer into it is used. Open copies
 * misaligned bytes into an owned buffer sized from the header. Bind then checks the header fields
 * and computes section offsets, comparing them with the declared total. It verifies the checksum
 * over everything before the checksum field, and only then binds section pointers and scans codes,
 * prototype classes and floats. Accessors are meaningful only after Bind has returned true.
 */
#include "kernel/GlyphDictionary.h"

#include <cmath>
#include <cstring>

#include "kernel/GlyphFeatures.h"

namespace glyph {
namespace {

// Rejects NaN, infinities and magnitudes above 1e30, which keeps later sums and squares of these
// values bounded.
bool AllFinite(const float *values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > 1e30f) return false;
    return true;
}

bool Fail(std::string *error, const char *message) {
    if (error) *error = message;
    return false;
}

}  // namespace

std::unique_ptr<GlyphDictionary> GlyphDictionary::Open(const void *bytes, std::string *error) {
    if (bytes == nullptr) {
        Fail(error, "no dictionary");
        return nullptr;
    }
    std::unique_ptr<GlyphDictionary> dict(new GlyphDictionary());
    const uint8_t *base = static_cast<const uint8_t *>(bytes);
    // Float sections are read through typed pointers, so bytes not aligned for float are copied
    // first.
    if (reinterpret_cast<uintptr_t>(base) % alignof(float) != 0) {
        // Only the header is read before the size is known to be sane.
        const uint32_t size = DeclaredDictionarySize(base, kDictionaryHeaderSize);
        if (size == 0) {
            Fail(error, "not a dictionary");
            return nullptr;
        }
        // The copy holds exactly the declared size; Bind still rejects it if the computed sections
        // disagree with that size.
        dict->copy_.reset(new uint8_t[size]);
        std::memcpy(dict->copy_.get(), base, size);
        base = dict->copy_.get();
    }
    if (!dict->Bind(base, error)) return nullptr;
    return dict;
}

bool GlyphDictionary::Bind(const uint8_t *base, std::string *error) {
    std::memcpy(&header_, base, sizeof header_);
    const GlyphDictionaryHeader &h = header_;
    if (std::memcmp(h.magic, kDictionaryMagic, sizeof h.magic) != 0) return Fail(error, "bad magic");
    if (h.version != kDictionaryVersion) return Fail(error, "unsupported version");
    if (h.headerSize != kDictionaryHeaderSize) return Fail(error, "bad header size");
    if (h.totalSize < kDictionaryHeaderSize || h.totalSize > kDictionaryMaxSize) return Fail(error, "bad total size");
    if (h.featureDims != uint32_t(kFeatureDims)) return Fail(error, "feature dimensions do not match");
    // Counts are capped at 65535 to match the 16-bit class indices stored for each prototype.
    if (h.classCount == 0 || h.classCount > 65535) return Fail(error, "bad class count");
    if (h.prototypeCount < h.classCount || h.prototypeCount > 65535) return Fail(error, "bad prototype count");
    if (h.projectedDims == 0 || h.projectedDims > h.featureDims) return Fail(error, "bad projected dimensions");
    if (h.coarseDims == 0 || h.coarseDims > h.projectedDims) return Fail(error, "bad coarse dimensions");
    if (!std::isfinite(h.distanceScale) || h.distanceScale <= 0.0f || h.distanceScale > 1e6f)
        return Fail(error, "bad distance scale");
    if (h.mqdfAxes > h.projectedDims) return Fail(error, "bad axis count");
    if (!std::isfinite(h.minorVariance) || h.minorVariance <= 1e-6f || h.minorVariance > 1e6f)
        return Fail(error, "bad minor variance");
    // Offsets are derived from header fields alone, so a computed total that differs from
    // totalSize catches header fields inconsistent with the declared size.
    const GlyphDictionaryLayout layout = ComputeLayout(h);
    if (layout.total != h.totalSize) return Fail(error, "sections do not match the total size");
    layout_ = layout;

    uint64_t stored;
    std::memcpy(&stored, base + layout.checksum, 8);
    // The checksum covers every byte before the checksum field and is checked before any section
    // content is trusted.
    if (stored != GlyphChecksum(base, size_t(layout.checksum))) return Fail(error, "checksum mismatch");

    codes_ = reinterpret_cast<const uint16_t *>(base + layout.codes);
    prototypeClasses_ = reinterpret_cast<const uint16_t *>(base + layout.prototypeClasses);
    mean_ = reinterpret_cast<const float *>(base + layout.mean);
    projection_ = reinterpret_cast<const float *>(base + layout.projection);
    coarseBlocks_ = reinterpret_cast<const float *>(base + layout.coarseBlocks);
    records_ = base + layout.records;

    // 0 and 0xFFFF are refused because Recognize uses 0 for empty candidate slots and 0xFFFF as
    // the reject code.
    for (uint32_t c = 0; c < h.classCount; ++c)
        if (codes_[c] == 0 || codes_[c] == 0xFFFF) return Fail(error, "bad class code");
    for (uint32_t p = 0; p < h.prototypeCount; ++p)
        if (prototypeClasses_[p] >= h.classCount) return Fail(error, "prototype class out of range");
    // Coarse blocks are padded to whole groups of eight prototypes; for example, 13 prototypes and
    // 4 coarse dims give 2 blocks × 4 × 8 = 64 values.
    const size_t coarseValues = size_t(h.prototypeCount + 7) / 8 * h.coarseDims * 8;
    if (!AllFinite(mean_, h.featureDims) || !AllFinite(projection_, size_t(h.projectedDims) * h.featureDims) ||
        !AllFinite(coarseBlocks_, coarseValues))
        return Fail(error, "non-finite model value");
    // The discriminant must stay non-negative: weights in [0, 1/minor], log terms >= 0.
    const float maxWeight = 1.0f / h.minorVariance * 1.0001f;
    for (uint32_t c = 0; c < h.classCount; ++c) {
        if (!AllFinite(ClassMean(c), h.projectedDims) || !AllFinite(AxisWeights(c), h.mqdfAxes) ||
            !AllFinite(AxisScales(c), h.mqdfAxes) || !std::isfinite(LogTerm(c)))
            return Fail(error, "non-finite model value");
        const float *weights = AxisWeights(c);
        for (uint32_t j = 0; j < h.mqdfAxes; ++j)
            if (weights[j] < 0.0f || weights[j] > maxWeight) return Fail(error, "bad axis weight");
        if (LogTerm(c) < 0.0f) return Fail(error, "bad log term");
    }
    return true;
}

}  // namespace glyph
