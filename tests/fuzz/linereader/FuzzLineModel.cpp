// The line reader's model loader on arbitrary bytes, and a line read with
// whatever it accepts. The first input byte selects whether the checksum is
// recomputed first, so that the fuzzer also reaches the checks behind it.
#include <cstdint>
#include <string>
#include <vector>

#include "recog/LatinLineReader.h"
#include "tests/linereader/ModelBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) ModelBytes::Reseal(bytes);
    CLatinLineReader reader;
    std::string reason;
    if (!reader.LoadBytes(bytes.data(), bytes.size(), reason)) return 0;
    // A small line whose size the second byte picks, so shapes vary.
    const int width = 1 + (size > 1 ? data[1] % 97 : 5), height = 1 + (size > 2 ? data[2] % 61 : 9);
    std::vector<uint8_t> gray(size_t(width) * height);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t((i * 37) ^ ((i >> 3) * 91));
    std::vector<LatinChar> chars;
    reader.Read(gray.data(), width, height, size_t(width), chars);
    return 0;
}
