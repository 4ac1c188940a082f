// Binary layout of a GlyphCore dictionary file. All numbers little-endian.
//
//   offset 0   header (64 bytes, GlyphDictionaryHeader)
//   then, each section starting on a 16-byte boundary of the file:
//     class codes        classCount    x uint16  (UTF-16 code of each class)
//     prototype classes  prototypeCount x uint16 (class index of each prototype)
//     feature mean       featureDims   x float32
//     projection         projectedDims x featureDims float32 (row-major)
//     prototypes         prototypeCount x projectedDims float32
//     class means        classCount x projectedDims float32
//     axis weights       classCount x mqdfAxes float32 (1/minor - 1/eigenvalue)
//     log terms          classCount float32 (sum of log(eigenvalue / minor))
//     axis scales        classCount x mqdfAxes float32 (int8 step of each axis)
//     axes               classCount x mqdfAxes x projectedDims int8
//   then an 8-byte checksum (GlyphChecksum of every byte before it).
// totalSize in the header counts every byte including the checksum, so a
// reader that holds only the start of the file knows how long it must be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace glyph {

constexpr char kDictionaryMagic[8] = {'K', 'X', 'G', 'L', 'Y', 'P', 'H', 'D'};
constexpr uint32_t kDictionaryVersion = 1;
constexpr uint32_t kDictionaryHeaderSize = 64;
// Far above any real dictionary; refuses absurd sizes before touching memory.
constexpr uint32_t kDictionaryMaxSize = 256u * 1024u * 1024u;

struct GlyphDictionaryHeader {
    char magic[8];
    uint32_t version;
    uint32_t headerSize;
    uint32_t totalSize;
    uint32_t classCount;
    uint32_t prototypeCount;
    uint32_t featureDims;
    uint32_t projectedDims;
    uint32_t coarseDims;      // leading projected dims used for pre-selection
    float distanceScale;      // output distance = sqrt(discriminant) * scale
    uint32_t mqdfAxes;        // principal axes per class of the quadratic discriminant
    float minorVariance;      // variance assumed along every other axis
    uint32_t reserved[3];
};
static_assert(sizeof(GlyphDictionaryHeader) == kDictionaryHeaderSize, "header layout");

struct GlyphDictionaryLayout {
    uint64_t codes, prototypeClasses, mean, projection, prototypes, classMeans, axisWeights, logTerms, axisScales,
        axes, checksum, total;
};

inline uint64_t AlignSection(uint64_t offset) { return (offset + 15) & ~uint64_t(15); }

// Offsets of every section for the counts of a header; 64-bit so that no
// count from a corrupt header can overflow.
inline GlyphDictionaryLayout ComputeLayout(const GlyphDictionaryHeader &h) {
    GlyphDictionaryLayout l{};
    l.codes = kDictionaryHeaderSize;
    l.prototypeClasses = AlignSection(l.codes + uint64_t(h.classCount) * 2);
    l.mean = AlignSection(l.prototypeClasses + uint64_t(h.prototypeCount) * 2);
    l.projection = AlignSection(l.mean + uint64_t(h.featureDims) * 4);
    l.prototypes = AlignSection(l.projection + uint64_t(h.projectedDims) * h.featureDims * 4);
    l.classMeans = AlignSection(l.prototypes + uint64_t(h.prototypeCount) * h.projectedDims * 4);
    l.axisWeights = AlignSection(l.classMeans + uint64_t(h.classCount) * h.projectedDims * 4);
    l.logTerms = AlignSection(l.axisWeights + uint64_t(h.classCount) * h.mqdfAxes * 4);
    l.axisScales = AlignSection(l.logTerms + uint64_t(h.classCount) * 4);
    l.axes = AlignSection(l.axisScales + uint64_t(h.classCount) * h.mqdfAxes * 4);
    l.checksum = AlignSection(l.axes + uint64_t(h.classCount) * h.mqdfAxes * h.projectedDims);
    l.total = l.checksum + 8;
    return l;
}

// FNV-1a over 8-byte words, then over the tail bytes.
inline uint64_t GlyphChecksum(const uint8_t *data, size_t size) {
    const uint64_t prime = 0x100000001b3ull;
    uint64_t hash = 0xcbf29ce484222325ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * prime;
    }
    for (; i < size; ++i) hash = (hash ^ data[i]) * prime;
    return hash;
}

// Size the header of a dictionary declares, or 0 when the first bytes are not
// a dictionary header. Lets a loader refuse a truncated file before handing
// it to the kernel, which is not told the length.
inline uint32_t DeclaredDictionarySize(const void *bytes, size_t available) {
    if (bytes == nullptr || available < kDictionaryHeaderSize) return 0;
    GlyphDictionaryHeader h;
    std::memcpy(&h, bytes, sizeof h);
    if (std::memcmp(h.magic, kDictionaryMagic, sizeof h.magic) != 0) return 0;
    if (h.totalSize < kDictionaryHeaderSize || h.totalSize > kDictionaryMaxSize) return 0;
    return h.totalSize;
}

}  // namespace glyph
