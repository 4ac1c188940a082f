// RecogMemory on small random images, then every Obtain export on what the
// run stored. The first five bytes choose width, height, depth and template
// id; the rest are pixels (missing rows are zero). No dictionaries are
// loaded, so the run covers preprocessing, layout, line assignment and the
// result store.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "karvex.h"

namespace {

bool Started() {
    static const bool started = InitKarvex(KX_SOURCE_SCANNER, u"/nonexistent-karvex-data/") == 0;
    return started;
}

void ReadEverything() {
    KXChar text[500];
    for (int f = -1; f <= 12; ++f) {
        const int count = ObtainResultCount(f);
        ObtainFieldName(f, text, 500);
        for (int i = -1; i <= count; ++i) {
            ObtainRecogResult(f, i, text, 500);
            int l, r, t, b;
            ObtainResultPosition(f, i, &l, &r, &t, &b);
            const int chars = ObtainCharCount(f, i);
            for (int k = -1; k <= chars; ++k) ObtainCharPosition(f, i, k, &l, &r, &t, &b);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || !Started()) return 0;
    const int width = 1 + data[0] % 160;
    const int height = 1 + data[1] % 100;
    const int depth = (data[2] & 1) ? 24 : 8;
    const int templateId = static_cast<int>(data[3] % 5) - (data[3] >= 250 ? 7 : 0);
    const size_t stride = (static_cast<size_t>(width) * depth / 8 + 3) / 4 * 4;
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height), 0);
    const size_t available = size - 5;
    std::memcpy(pixels.data(), data + 5, available < pixels.size() ? available : pixels.size());
    RecogMemory(pixels.data(), width, height, depth, templateId);
    ReadEverything();
    return 0;
}
