// A validated, read-only view of a dictionary file (GlyphDictionaryFormat.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/GlyphDictionaryFormat.h"

namespace glyph {

class GlyphDictionary {
public:
    // Checks magic, version, sizes, section bounds, checksum, class codes,
    // prototype classes and every float. The bytes must hold the header's
    // totalSize; they are used in place when aligned (and must then outlive
    // the view), otherwise copied. Returns null and sets `error` on failure.
    static std::unique_ptr<GlyphDictionary> Open(const void *bytes, std::string *error);

    uint32_t ClassCount() const { return header_.classCount; }
    uint32_t PrototypeCount() const { return header_.prototypeCount; }
    uint32_t FeatureDims() const { return header_.featureDims; }
    uint32_t ProjectedDims() const { return header_.projectedDims; }
    uint32_t CoarseDims() const { return header_.coarseDims; }
    float DistanceScale() const { return header_.distanceScale; }
    uint16_t ClassCode(uint32_t cls) const { return codes_[cls]; }
    uint16_t PrototypeClass(uint32_t proto) const { return prototypeClasses_[proto]; }
    const float *Mean() const { return mean_; }
    const float *Projection() const { return projection_; }
    // Leading dims of the prototypes in blocks of eight (GlyphDictionaryFormat.h).
    const float *CoarseBlocks() const { return coarseBlocks_; }
    uint32_t MqdfAxes() const { return header_.mqdfAxes; }
    float MinorVariance() const { return header_.minorVariance; }
    // Everything scoring one class reads lies in its record, a whole number
    // of cache lines.
    const uint8_t *Record(uint32_t cls) const { return records_ + size_t(cls) * layout_.recordSize; }
    size_t RecordSize() const { return size_t(layout_.recordSize); }
    const float *ClassMean(uint32_t cls) const { return reinterpret_cast<const float *>(Record(cls)); }
    const int8_t *Axes(uint32_t cls) const { return reinterpret_cast<const int8_t *>(Record(cls) + layout_.recordAxes); }
    float LogTerm(uint32_t cls) const { return *reinterpret_cast<const float *>(Record(cls) + layout_.recordLogTerm); }
    const float *AxisWeights(uint32_t cls) const {
        return reinterpret_cast<const float *>(Record(cls) + layout_.recordWeights);
    }
    const float *AxisScales(uint32_t cls) const {
        return reinterpret_cast<const float *>(Record(cls) + layout_.recordScales);
    }

private:
    GlyphDictionary() = default;
    bool Bind(const uint8_t *base, std::string *error);

    GlyphDictionaryHeader header_{};
    GlyphDictionaryLayout layout_{};
    std::unique_ptr<uint8_t[]> copy_;  // only when the caller's bytes are misaligned
    const uint16_t *codes_ = nullptr;
    const uint16_t *prototypeClasses_ = nullptr;
    const float *mean_ = nullptr;
    const float *projection_ = nullptr;
    const float *coarseBlocks_ = nullptr;
    const uint8_t *records_ = nullptr;
};

}  // namespace glyph
