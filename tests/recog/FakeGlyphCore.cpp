// A stand-in classifier module for tests: it reads a box by its shape only,
// so that line recognition can be checked without a trained dictionary.
// Classes: 口 (square), 一 (flat), 1 (narrow), - (flat, Latin), o (square,
// Latin). Range 256 keeps the Latin classes; range 0x4000 is refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kernel/GlyphCore.h"
#include "kernel/GlyphDictionaryFormat.h"

namespace {

struct FakeState {
    uint32_t magic;
    int range;
    const void *dictionary;
};
constexpr uint32_t kStateMagic = 0x46414B45;

struct FakeClass {
    uint16_t code;
    int aspect;
    bool latin;
};
const FakeClass kClasses[] = {
    {0x53E3, 100, false}, {0x4E00, 400, false}, {'1', 20, true}, {'-', 400, true}, {'o', 100, true}};

FakeState *State(void *workspace) {
    auto *s = static_cast<FakeState *>(workspace);
    return (s && s->magic == kStateMagic) ? s : nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ZYRAX_KernelInit(void *workspace, int size,
                                                            const void *dictionary) {
    if (!workspace || size < static_cast<int>(sizeof(FakeState)) || !dictionary) return 1;
    if (glyph::DeclaredDictionarySize(dictionary, glyph::kDictionaryHeaderSize) == 0) return 2;
    auto *s = static_cast<FakeState *>(workspace);
    s->magic = kStateMagic;
    s->range = 255;
    s->dictionary = dictionary;
    return 0;
}

__attribute__((visibility("default"))) int ZYRAX_SetRange(int range, void *workspace) {
    FakeState *s = State(workspace);
    if (!s || range == 0x4000) return 1;
    s->range = range;
    return 0;
}

__attribute__((visibility("default"))) int ZYRAX_Recognize(const uint8_t *image, int height,
                                                           int width, uint16_t *codes,
                                                           uint16_t *distances, void *workspace) {
    FakeState *s = State(workspace);
    if (!s || !image || width <= 0 || height <= 0 || width > 255 || height > 255) return 1;
    std::memset(codes, 0, 10 * sizeof(uint16_t));
    std::memset(distances, 0, 10 * sizeof(uint16_t));
    // Ink box of the crop: the shape the classes are told apart by.
    int l = width, r = -1, t = height, b = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image[y * width + x] < 128) {
                if (x < l) l = x;
                if (x > r) r = x;
                if (y < t) t = y;
                if (y > b) b = y;
            }
    if (r < 0) {
        codes[0] = ZYRAX_REJECT_CODE;
        distances[0] = 60000;
        return 0;
    }
    int aspect = 100 * (r - l + 1) / (b - t + 1);
    struct Cand { uint16_t code; long d; } c[7];
    int n = 0;
    for (const FakeClass &k : kClasses) {
        if (s->range == 256 && !k.latin) continue;
        long d = 1000 + 200L * std::abs(aspect - k.aspect);
        c[n++] = Cand{k.code, d > 60000 ? 60000 : d};
    }
    c[n++] = Cand{'x', 8000};
    c[n++] = Cand{'y', 8000};
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && c[j].d < c[j - 1].d; --j) std::swap(c[j], c[j - 1]);
    for (int i = 0; i < n && i < 8; ++i) {
        codes[i] = c[i].code;
        distances[i] = static_cast<uint16_t>(c[i].d);
    }
    // The size of the crop the kernel saw, for tests of the 255 cap.
    distances[8] = static_cast<uint16_t>(width);
    distances[9] = static_cast<uint16_t>(height);
    return 0;
}

__attribute__((visibility("default"))) int ZYRAX_KernelEnd(void *workspace) {
    FakeState *s = State(workspace);
    if (s) s->magic = 0;
    return 0;
}

}  // extern "C"
