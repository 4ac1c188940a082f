// Image operations on a card-sized scan (1063 x 638) and a camera frame
// (1920 x 1080), both synthesised: paper with a light gradient, a coloured
// logo and rows of dark character strokes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

#include "image/AutoContrast.h"
#include "image/BasicOperations.h"
#include "image/GrayToBinary.h"
#include "image/MedianFilter.h"
#include "image/Morphology.h"
#include "image/QuadWarp.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "image/SkewEstimation.h"
#include "image/TrueColorToGray.h"

namespace {

// Index 0 is the card scan and index 1 the camera frame; the benchmarks pass 0 or 1 as their size
// argument.
const int kSizes[2][2] = {{1063, 638}, {1920, 1080}};

// The generator is seeded with a fixed 7, so every run builds the same image.
CRawImage MakeCardColor(int w, int h) {
    CRawImage img;
    if (!img.Create(w, h, 24, 300)) return img;
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y) {
        uint8_t *row = img.rows[y];
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Noise runs from -3 to 4, so paper stays between 197 and 234, and the channel offsets
            // keep every value in byte range (187 to 239).
            const int noise = static_cast<int>((seed >> 16) & 7) - 3;
            const int paper = 200 + (x + y) * 30 / (w + h) + noise;
            row[3 * x] = static_cast<uint8_t>(paper - 10);
            row[3 * x + 1] = static_cast<uint8_t>(paper);
            row[3 * x + 2] = static_cast<uint8_t>(paper + 5);
        }
    }
    // Text rows: strokes of 2-3 pixels in blocks the size of characters.
    const int charH = h / 25, lineGap = h / 9;
    for (int line = 1; line < 8; ++line) {
        const int top = line * lineGap;
        // Character blocks step by charH plus a third of it, 33 pixels on the card, from a tenth
        // to eight tenths of the width.
        for (int cx = w / 10; cx < w * 8 / 10; cx += charH + charH / 3)
            for (int y = top; y < top + charH && y < h; ++y)
                for (int x = cx; x < cx + charH && x < w; ++x)
                    if ((x - cx) % 5 < 2 || (y - top) % 6 < 2) {
                        uint8_t *p = img.rows[y] + 3 * x;
                        p[0] = p[1] = p[2] = 35;
                    }
    }
    // A red logo block.
    for (int y = h / 20; y < h / 5; ++y)
        for (int x = w * 3 / 4; x < w * 9 / 10; ++x) {
            uint8_t *p = img.rows[y] + 3 * x;
            p[0] = 40;
            p[1] = 40;
            p[2] = 210;
        }
    return img;
}

// Cached per size and depth so setup is not timed.
const CRawImage &Card(int sizeIndex, int bpp) {
    // Entries are keyed by size index and depth; std::map never moves its nodes when new keys are
    // inserted, so references returned earlier stay valid.
    static std::map<std::pair<int, int>, CRawImage> cache;
    auto key = std::make_pair(sizeIndex, bpp);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    CRawImage color = MakeCardColor(kSizes[sizeIndex][0], kSizes[sizeIndex][1]);
    // The slot is inserted before the conversion, so a failure still leaves a cached, empty entry
    // for that key.
    CRawImage &slot = cache[key];
    bool made;
    // Depth 24 keeps the colour card, 8 converts it by luma, and any other depth binarises that
    // gray image with block contrast.
    if (bpp == 24) {
        made = slot.CopyFrom(color);
    } else {
        CRawImage gray;
        made = ColorToGray(color, gray, kGrayLuma) &&
               (bpp == 8 ? slot.CopyFrom(gray) : GrayToBinary(gray, slot, kBinaryBlockContrast));
    }
    // A conversion that fails leaves the slot empty; the benchmarks then time
    // the refusal of an empty image.
    if (!made) slot.Release();
    return slot;
}

void SizeLabel(benchmark::State &state, int sizeIndex) {
    // Labels each result with its image size, such as "1063x638".
    state.SetLabel(std::to_string(kSizes[sizeIndex][0]) + "x" + std::to_string(kSizes[sizeIndex][1]));
}

void BM_ColorToGray(benchmark::State &state) {
    const int method = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    CRawImage src(Card(size, 24)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(ColorToGray(src, dst, static_cast<GrayMethod>(method)));
    SizeLabel(state, size);
}
// Gray methods -1 to 15 on both sizes make 34 runs.
BENCHMARK(BM_ColorToGray)->ArgsProduct({benchmark::CreateDenseRange(-1, 15, 1), {0, 1}})->Unit(benchmark::kMillisecond);

void BM_GrayToBinary(benchmark::State &state) {
    const int method = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    CRawImage src(Card(size, 8)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(GrayToBinary(src, dst, static_cast<BinaryMethod>(method)));
    SizeLabel(state, size);
}
// Binary methods 0 to 10 on both sizes make 22 runs.
BENCHMARK(BM_GrayToBinary)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})->Unit(benchmark::kMillisecond);

void BM_GrayToBinaryStrips(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    CRawImage src(Card(size, 8)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(GrayToBinaryStrips(src, dst, 4, kBinaryTwoWindowsCard));
    SizeLabel(state, size);
}
BENCHMARK(BM_GrayToBinaryStrips)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// depth 8 or 24 in range(1)
void BM_AutoContrast(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    CRawImage src(Card(size, bpp)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(AutoContrast(src, dst));
    SizeLabel(state, size);
}
BENCHMARK(BM_AutoContrast)->ArgsProduct({{0, 1}, {8, 24}})->Unit(benchmark::kMillisecond);

void BM_MedianFilter(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    CRawImage src(Card(size, bpp)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(MedianFilter(src, dst));
    SizeLabel(state, size);
}
BENCHMARK(BM_MedianFilter)->ArgsProduct({{0, 1}, {8, 24}})->Unit(benchmark::kMillisecond);

// range(2): 1 = bilinear
void BM_RotateByAngle(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    // The first rotation option is taken from range(2).
    const bool interpolate = state.range(2) != 0;
    CRawImage src(Card(size, bpp)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(
            RotateByAngle(src, dst, 0.05, RotationOptions{interpolate, false, true}));
    SizeLabel(state, size);
}
// Two sizes, three depths and interpolation off or on make 12 runs.
BENCHMARK(BM_RotateByAngle)->ArgsProduct({{0, 1}, {1, 8, 24}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_RotateBySlope(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    CRawImage src(Card(size, bpp)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(RotateBySlope(src, dst, 0.05));
    SizeLabel(state, size);
}
BENCHMARK(BM_RotateBySlope)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

void BM_QuarterTurn(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    CRawImage src(Card(size, bpp)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(QuarterTurn(src, dst, 1));
    SizeLabel(state, size);
}
BENCHMARK(BM_QuarterTurn)->ArgsProduct({{0, 1}, {1, 8, 24}})->Unit(benchmark::kMillisecond);

void BM_WarpPerspective(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    CRawImage src(Card(size, bpp)), dst;
    const float w = static_cast<float>(src.width), h = static_cast<float>(src.height);
    // Four x,y corner pairs, each pulled in by 2 to 10 percent of the size so the quadrilateral is
    // irregular; the result has the source's dimensions.
    const float corners[8] = {w * 0.05f, h * 0.08f, w * 0.93f, h * 0.04f,
                              w * 0.02f, h * 0.95f, w * 0.97f, h * 0.9f};
    for (auto _ : state)
        benchmark::DoNotOptimize(WarpPerspective(src, dst, corners, src.width, src.height));
    SizeLabel(state, size);
}
BENCHMARK(BM_WarpPerspective)->ArgsProduct({{0, 1}, {8, 24}})->Unit(benchmark::kMillisecond);

void BM_Shrink2(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0)), bpp = static_cast<int>(state.range(1));
    CRawImage src(Card(size, bpp)), dst;
    for (auto _ : state) benchmark::DoNotOptimize(Shrink(src, dst, 2));
    SizeLabel(state, size);
}
BENCHMARK(BM_Shrink2)->ArgsProduct({{0, 1}, {1, 8, 24}})->Unit(benchmark::kMillisecond);

void BM_Enlarge2(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    // The enlargement works in place, so each iteration copies the cached 8-bit card first, and
    // that copy is timed with it.
    const CRawImage &src = Card(size, 8);
    for (auto _ : state) {
        CRawImage work(src);
        benchmark::DoNotOptimize(EnlargeInPlace(work, 2.0));
    }
    SizeLabel(state, size);
}
BENCHMARK(BM_Enlarge2)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_CloseBoth(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    const CRawImage &src = Card(size, 1);
    CRawImage work;
    for (auto _ : state) {
        // The copy is done with timing paused; without it each closing would act on the image the
        // previous iteration had already closed.
        state.PauseTiming();
        if (!work.CopyFrom(src)) state.SkipWithError("no memory for the copy");
        state.ResumeTiming();
        benchmark::DoNotOptimize(CloseInPlace(work, kMorphologyBoth, 5));
    }
    SizeLabel(state, size);
}
BENCHMARK(BM_CloseBoth)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_EstimateSkew(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    // Skew is estimated on the binarised card.
    CRawImage src(Card(size, 1));
    for (auto _ : state) benchmark::DoNotOptimize(EstimateSkew(src));
    SizeLabel(state, size);
}
BENCHMARK(BM_EstimateSkew)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
