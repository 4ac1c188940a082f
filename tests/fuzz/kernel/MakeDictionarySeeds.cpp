// Writes the seed corpus of fuzz_dictionary: small synthetic dictionaries
// (valid ones, and ones cut short or with a wrong checksum), each preceded by
// the harness's mode byte.
//   make_dictionary_seeds tests/fuzz/corpus/fuzz_dictionary
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/GlyphDictionaryFormat.h"
#include "kernel/GlyphFeatures.h"

namespace {

// Lays out a complete dictionary whose offsets come from ComputeLayout, fills it with
// pseudo-random values from the seed, and seals it with a checksum.
std::vector<uint8_t> Synthetic(uint32_t classes, uint32_t protosPerClass, uint32_t projected, uint32_t axes,
                               uint32_t seed) {
    glyph::GlyphDictionaryHeader h{};
    std::memcpy(h.magic, glyph::kDictionaryMagic, sizeof h.magic);
    h.version = glyph::kDictionaryVersion;
    h.headerSize = glyph::kDictionaryHeaderSize;
    h.classCount = classes;
    h.prototypeCount = classes * protosPerClass;
    h.featureDims = glyph::kFeatureDims;
    h.projectedDims = projected;
    // Half the projected dimensions, but at least one. Projected 4 gives 2, and projected 1 gives
    // 1.
    h.coarseDims = std::max(1u, projected / 2);
    h.distanceScale = 300.0f;
    h.mqdfAxes = axes;
    h.minorVariance = 0.5f;
    const glyph::GlyphDictionaryLayout l = glyph::ComputeLayout(h);
    // totalSize can only be filled in after the layout is computed from the other header fields.
    h.totalSize = uint32_t(l.total);
    std::vector<uint8_t> out(l.total, 0);
    std::memcpy(out.data(), &h, sizeof h);
    uint32_t state = seed;
    // Linear congruential step. The top 24 bits divided by 2^24 lie in [0,1), so each value lies
    // in [-0.5, 0.5).
    auto next = [&]() { state = state * 1664525u + 1013904223u; return float(state >> 8) / float(1 << 24) - 0.5f; };
    auto putFloat = [&](uint64_t at, float v) { std::memcpy(&out[at], &v, 4); };
    const char16_t codes[] = u"0Aa,王，";
    for (uint32_t c = 0; c < classes; ++c) {
        // Only the first six classes take codes from the table; every later class c gets 0x4E00 +
        // c.
        const uint16_t code = uint16_t(c < 6 ? codes[c] : 0x4E00 + c);
        std::memcpy(&out[l.codes + 2 * c], &code, 2);
        for (uint32_t p = 0; p < protosPerClass; ++p) {
            const uint16_t cls = uint16_t(c);
            std::memcpy(&out[l.prototypeClasses + 2 * (c * protosPerClass + p)], &cls, 2);
        }
        const uint64_t record = l.records + c * l.recordSize;
        putFloat(record + l.recordLogTerm, 0.5f + next());
        for (uint32_t j = 0; j < axes; ++j) {
            putFloat(record + l.recordWeights + 4 * j, 1.0f + next());
            putFloat(record + l.recordScales + 4 * j, 0.01f);
        }
        for (uint32_t k = 0; k < projected; ++k) putFloat(record + 4 * k, next() * 4);
        for (uint64_t k = 0; k < uint64_t(axes) * projected; ++k) out[record + l.recordAxes + k] = uint8_t(int8_t(next() * 250));
    }
    for (uint32_t k = 0; k < h.featureDims; ++k) putFloat(l.mean + 4 * k, 2.0f + next());
    for (uint64_t k = 0; k < uint64_t(projected) * h.featureDims; ++k) putFloat(l.projection + 4 * k, next() * 0.2f);
    // Coarse blocks are padded to whole groups of eight prototypes. For 12 prototypes and 2 coarse
    // dims, that is 2*2*8 = 32 floats.
    for (uint64_t k = 0; k < (uint64_t(h.prototypeCount) + 7) / 8 * h.coarseDims * 8; ++k)
        putFloat(l.coarseBlocks + 4 * k, next() * 4);
    // The checksum covers every byte before its own offset, so it must be computed after all other
    // writes.
    const uint64_t sum = glyph::GlyphChecksum(out.data(), size_t(l.checksum));
    std::memcpy(&out[l.checksum], &sum, 8);
    return out;
}

bool Write(const std::string &path, uint8_t mode, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The leading byte is the harness mode: bit 0 set makes the harness recompute the checksum.
    std::fputc(mode, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dictionary_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    // 6 classes with 2 prototypes each, 4 projected dims and 2 axes.
    const std::vector<uint8_t> small = Synthetic(6, 2, 4, 2, 1);
    std::vector<uint8_t> cut = small;
    // Half the bytes is shorter than the declared size, so the harness rejects this input before
    // loading it.
    cut.resize(small.size() / 2);
    std::vector<uint8_t> badSum = small;
    badSum.back() ^= 0x5A;
    // The writes stop at the first failure because of &&.
    const bool ok = Write(dir + "/valid-6-classes", 0, small) && Write(dir + "/valid-no-axes", 0, Synthetic(3, 1, 2, 0, 2)) &&
                    Write(dir + "/resealed", 1, small) && Write(dir + "/truncated", 1, cut) &&
                    Write(dir + "/bad-checksum", 0, badSum);
    if (!ok) std::fprintf(stderr, "make_dictionary_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
