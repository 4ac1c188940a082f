// Decoding speed of the file formats cards arrive in: a 12-megapixel phone
// photo as JPEG, and a 300-dpi card (1063 x 638) as JPEG and PNG. The images
// are generated here: smooth shading with text-like strokes, so that the
// encoders see data of realistic entropy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "image/RawImage.h"
#include "image/codec/AnyFormatCodec.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Builds the test card from a linear congruential generator seeded with 1, so every run encodes
// the same pixels; if Create fails the image is returned empty.
CRawImage MakeCardLike(int width, int height) {
    CRawImage image;
    if (!image.Create(width, height, 24, 300)) return image;
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = image.rows[y];
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits of the generator give 0..15, so jitter runs from -8 to 7.
            int jitter = static_cast<int>(noise >> 28) - 8;
            // Background brightens by up to 40 from left to right and darkens by up to 30 from top
            // to bottom: at the top-left corner it is 200 plus jitter, at the bottom-right about
            // 210 plus jitter.
            int base = 200 + (x * 40) / width - (y * 30) / height + jitter;
            // Dark strokes on a grid of "characters".
            bool ink = ((x / 3) % 11 < 2 || (y / 3) % 13 < 1) && (y / 40) % 2 == 0 &&
                       (x / 25) % 5 != 4;
            int v = ink ? 40 + jitter : base;
            // The three channels are offset by -10, 0 and +8 so the image is tinted rather than
            // gray; the clamp keeps the values in byte range, for example ink of 40 with jitter -8
            // gives 22 in the first channel.
            row[3 * x] = static_cast<uint8_t>(std::clamp(v - 10, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(v + 8, 0, 255));
        }
    }
    return image;
}

std::vector<uint8_t> Encode(const CRawImage &image, bool png) {
    std::vector<uint8_t> bytes;
    // A failed encode returns no bytes rather than a partial buffer.
    if (!(png ? EncodePng(image, bytes) : EncodeJpeg(image, 90, bytes))) bytes.clear();
    return bytes;
}

void DecodeLoop(benchmark::State &state, const std::vector<uint8_t> &bytes, int64_t pixels) {
    CAnyFormatCodec codec;
    for (auto _ : state) {
        CRawImage image;
        // Only a return of 1 counts as a decoded image; anything else ends the run with an error,
        // so no timing is reported for a failing decode.
        if (codec.ReadMemory(image, bytes.data(), bytes.size(), 0) != 1) {
            state.SkipWithError("decode failed");
            break;
        }
        // Keeps the compiler from dropping the decode whose result is otherwise unused.
        benchmark::DoNotOptimize(image.pixels);
    }
    // An iteration-invariant rate multiplies the value by the iteration count and divides by the
    // elapsed time: a 12-megapixel photo decoded 10 times in one second reports 120 MPix/s.
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
    // Compressed size in KiB, so the formats can be compared by size as well as by speed.
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}

void BM_DecodeJpegPhoto4000x3000(benchmark::State &state) {
    // Being static, the image is generated and encoded once, on the first call, and that work
    // stays outside the timed loop.
    static const std::vector<uint8_t> bytes = Encode(MakeCardLike(4000, 3000), false);
    DecodeLoop(state, bytes, 4000LL * 3000);
}

void BM_DecodeJpegCard1063x638(benchmark::State &state) {
    static const std::vector<uint8_t> bytes = Encode(MakeCardLike(1063, 638), false);
    DecodeLoop(state, bytes, 1063LL * 638);
}

void BM_DecodePngCard1063x638(benchmark::State &state) {
    static const std::vector<uint8_t> bytes = Encode(MakeCardLike(1063, 638), true);
    DecodeLoop(state, bytes, 1063LL * 638);
}

// Results are reported in milliseconds per decode.
BENCHMARK(BM_DecodeJpegPhoto4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegCard1063x638)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngCard1063x638)->Unit(benchmark::kMillisecond);

}  // namespace
