// Dictionary loading and recognition on arbitrary dictionary bytes. The first
// input byte selects whether the checksum is recomputed first, so that the
// fuzzer also reaches the checks behind the checksum.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/GlyphCore.h"
#include "kernel/GlyphDictionaryFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const bool reseal = data[0] & 1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    // As the loader does: the file must hold the size its header declares.
    const uint32_t declared = glyph::DeclaredDictionarySize(bytes.data(), bytes.size());
    if (declared == 0 || declared > bytes.size()) return 0;
    bytes.resize(declared);
    if (reseal) {
        glyph::GlyphDictionaryHeader header;
        std::memcpy(&header, bytes.data(), sizeof header);
        const glyph::GlyphDictionaryLayout layout = glyph::ComputeLayout(header);
        if (layout.total == declared) {
            const uint64_t sum = glyph::GlyphChecksum(bytes.data(), size_t(layout.checksum));
            std::memcpy(&bytes[layout.checksum], &sum, 8);
        }
    }
    alignas(8) uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
    if (ZYRAX_KernelInit(workspace, sizeof workspace, bytes.data()) == 0) {
        uint8_t image[24 * 16];
        for (size_t i = 0; i < sizeof image; ++i) image[i] = uint8_t((i * 37) ^ (i >> 3) * 91);
        uint16_t codes[10], distances[10];
        for (int range : {255, 256, 1, 0x40, 0x20}) {
            if (ZYRAX_SetRange(range, workspace) != 0) continue;
            ZYRAX_Recognize(image, 24, 16, codes, distances, workspace);
            ZYRAX_Recognize(image, 1, 7, codes, distances, workspace);
        }
    }
    ZYRAX_KernelEnd(workspace);
    return 0;
}
