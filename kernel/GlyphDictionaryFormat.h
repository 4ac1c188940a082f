// Binary layout of a GlyphCore dictionary file. All numbers little-endian.
//
//   offset 0   header (64 bytes, GlyphDictionaryHeader)
//   then, each section starting on a 16-byte boundary of the file:
//     class codes        classCount x uint16  (UTF-16 code of each class)
//     prototype classes  prototypeCount x uint16 (class index of each prototype)
//     feature mean       featureDims x float32
//     projection         projectedDims x featureDims float32 (row-major)
//     coarse blocks      ceil(prototypeCount / 8) blocks of coarseDims x 8
//                        float32: the leading projected dims of eight
//                        prototypes interleaved (dim k of prototype 8b+l at
//                        block b, k * 8 + l), the pre-selection's only input;
//                        slots past the last prototype hold kCoarsePadding
//   then, on a 64-byte boundary, one record per class, each recordSize bytes
//   (a multiple of 64) holding what scoring the class reads, in reading order:
//     class mean         projectedDims float32
//     axes               mqdfAxes x projectedDims int8, zero-padded to 4 bytes
//     log term           float32 (sum of log(eigenvalue / minor))
//     axis weights       mqdfAxes float32 (1/minor - 1/eigenvalue)
//     axis scales        mqdfAxes float32 (int8 step of each axis)
//     zero padding
//   then an 8-byte checksum (GlyphChecksum of every byte before it).
// totalSize in the header counts every byte including the checksum, so a
// reader that holds only the start of the file knows how long it must be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace glyph {

constexpr char kDictionaryMagic[8] = {'K', 'X', 'G', 'L', 'Y', 'P', 'H', 'D'};
constexpr uint32_t kDictionaryVersion = 2;
constexpr uint32_t kDictionaryHeaderSize = 64;
// Distance of the padding slots of the last coarse block: never near a query.
constexpr float kCoarsePadding = 1e15f;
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
    uint64_t codes, prototypeClasses, mean, projection, coarseBlocks, records, checksum, total;
    // Byte offsets inside a class record, and its size.
    uint64_t recordAxes, recordLogTerm, recordWeights, recordScales, recordSize;
};

inline uint64_t AlignSection(uint64_t offset) { return (offset + 15) & ~uint64_t(15); }
inline uint64_t AlignLine(uint64_t offset) { return (offset + 63) & ~uint64_t(63); }

// Offsets of every section for the counts of a header; 64-bit so that no
// count from a corrupt header can overflow.
inline GlyphDictionaryLayout ComputeLayout(const GlyphDictionaryHeader &h) {
    GlyphDictionaryLayout l{};
    l.recordAxes = uint64_t(h.projectedDims) * 4;
    l.recordLogTerm = (l.recordAxes + uint64_t(h.mqdfAxes) * h.projectedDims + 3) & ~uint64_t(3);
    l.recordWeights = l.recordLogTerm + 4;
    l.recordScales = l.recordWeights + uint64_t(h.mqdfAxes) * 4;
    l.recordSize = AlignLine(l.recordScales + uint64_t(h.mqdfAxes) * 4);
    l.codes = kDictionaryHeaderSize;
    l.prototypeClasses = AlignSection(l.codes + uint64_t(h.classCount) * 2);
    l.mean = AlignSection(l.prototypeClasses + uint64_t(h.prototypeCount) * 2);
    l.projection = AlignSection(l.mean + uint64_t(h.featureDims) * 4);
    l.coarseBlocks = AlignSection(l.projection + uint64_t(h.projectedDims) * h.featureDims * 4);
    l.records = AlignLine(l.coarseBlocks + (uint64_t(h.prototypeCount) + 7) / 8 * h.coarseDims * 8 * 4);
    l.checksum = AlignSection(l.records + uint64_t(h.classCount) * l.recordSize);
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
