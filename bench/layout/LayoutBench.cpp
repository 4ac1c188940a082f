// Text-line layout (normal plus inverted analysis, with the source's
// binarisation steps) on card-sized images: synthetic cards of the two
// reference sizes, real sample cards after their capture chain, and a page
// of tens of thousands of blobs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <memory>
#include <string>

#include "platform/KxText.h"
#include "image/RawImage.h"
#include "image/steps/CaptureChains.h"
#include "layout/LayoutConfig.h"
#include "layout/LayoutTextLines.h"
#include "layout/TextLayout.h"

namespace {

// Paints the half-open rectangle [left, right) x [top, bottom) with one gray value. It is clipped
// to the image, so glyphs near an edge lose only their outside part. Rows are written as bytes, so
// the image must be 8-bit.
void Fill(CRawImage &image, int left, int top, int right, int bottom, int value) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x) image.rows[y][x] = value;
}

void Glyph(CRawImage &image, int x, int y, int size, int ink) {
    // Draws a square glyph outline with a middle bar, using a stroke of at least 2 px. A size of
    // 25 gives a stroke of 3 and a bar from x + 11 to x + 14, three columns centred on the middle.
    const int s = std::max(2, size / 8);
    Fill(image, x, y, x + size, y + s, ink);
    Fill(image, x, y + size - s, x + size, y + size, ink);
    Fill(image, x, y, x + s, y + size, ink);
    Fill(image, x + size - s, y, x + size, y + size, ink);
    Fill(image, x + size / 2 - s / 2, y, x + size / 2 + s / 2 + 1, y + size, ink);
}

// A card of the given size: uneven light ground with noise, a title, body
// rows in two columns and a dark band with light text.
CRawImage SyntheticCard(int width, int height, int noise) {
    // On failure the empty image is returned unpainted.
    CRawImage card;
    if (!card.Create(width, height, 8, 300)) return card;
    // A fixed seed means every run builds the same card, so timings compare.
    std::mt19937 rng(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The ground brightens from 215 at the left towards 240 at the right. Each pixel then
            // moves by a uniform amount in [-noise, noise] and is clamped to 0..255.
            const int shade = 215 + 25 * x / std::max(width, 1);
            card.rows[y][x] = static_cast<uint8_t>(std::clamp(shade + int(rng() % (2 * noise + 1)) - noise, 0, 255));
        }
    const int unit = height / 25;  // body glyph size, about 25 px on a 638-high card
    // The title is eight glyphs of 2·unit - 6 px on a 2·unit pitch; on a 638-high card unit is 25,
    // giving 44 px glyphs every 50 px.
    for (int i = 0; i < 8; ++i) Glyph(card, width / 12 + i * unit * 2, height / 10, unit * 2 - 6, 25);
    // Six body rows sit 1.5 units apart, starting a third of the way down. The left column of 14
    // glyphs at pitch unit + 4 ends before the right column starts at mid-width: on the 1063 card,
    // 88 + 14·29 = 494 against 531.
    for (int row = 0; row < 6; ++row) {
        const int y = height / 3 + row * unit * 3 / 2;
        for (int i = 0; i < 14; ++i) Glyph(card, width / 12 + i * (unit + 4), y, unit, 30);
        for (int i = 0; i < 10; ++i) Glyph(card, width / 2 + i * (unit + 4), y, unit, 30);
    }
    // The bottom 15% becomes a dark band (40) carrying light glyphs (230), so the card also has
    // text lighter than its ground.
    Fill(card, 0, height * 85 / 100, width, height, 40);
    for (int i = 0; i < 20; ++i) Glyph(card, width / 12 + i * (unit + 4), height * 89 / 100, unit, 230);
    return card;
}

void RunLayout(benchmark::State &state, const CRawImage &card, int source) {
    // Builds the configuration for the given source, scaled to the card's long and short sides
    // before timing.
    LayoutConfig config = DefaultLayoutConfig(source, 1);
    ScaleLayoutConfig(config, std::max(card.width, card.height), std::min(card.width, card.height));
    CRawImage recognition;
    std::vector<TextLine> lines, columns;
    for (auto _ : state) {
        LayoutTextLines(columns, card, 1, recognition, config, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    // Lines from the last iteration, so the report shows how many lines layout found.
    state.counters["lines"] = static_cast<double>(lines.size());
}

// A plain threshold in place of the binarisation methods, to time layout's
// own share (copies, both analyses, reconciliation, pasting).
class ThresholdStep : public CKXProcessImgBase {
public:
    // Pixels darker than 128 become set bits in a 1-bit image, whose pixels then replace the
    // input's.
    int Process(CRawImage &image) override {
        CRawImage binary;
        if (!binary.Create(image.width, image.height, 1, 300)) return 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.rows[y][x] < 128) binary.SetBit(x, y, true);
        image.TakePixels(binary);
        return 0;
    }
};

void RunLayoutOwnWork(benchmark::State &state, const CRawImage &card) {
    LayoutConfig config = DefaultLayoutConfig(kSourceScanner, 1);
    ScaleLayoutConfig(config, std::max(card.width, card.height), std::min(card.width, card.height));
    // Keeps just the first method and puts the threshold in both its normal and inverted step
    // lists, so binarisation costs almost nothing.
    config.methods.resize(1);
    for (ProcessStepList *steps : {&config.methods[0].normalSteps, &config.methods[0].invertedSteps}) {
        steps->clear();
        steps->emplace_back(kStepGrayToBinary, std::make_unique<ThresholdStep>());
    }
    CRawImage recognition;
    std::vector<TextLine> lines, columns;
    for (auto _ : state) {
        LayoutTextLines(columns, card, 1, recognition, config, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_LayoutOwnWorkScanCard1063x638(benchmark::State &state) {
    // Built on the first call and kept for later runs, outside the timed loop.
    static const CRawImage card = SyntheticCard(1063, 638, 6);
    RunLayoutOwnWork(state, card);
}
BENCHMARK(BM_LayoutOwnWorkScanCard1063x638)->Unit(benchmark::kMillisecond);

void BM_LayoutOwnWorkCameraCard1400x840(benchmark::State &state) {
    // Camera cards get more than twice the scanner's noise amplitude (14 against 6).
    static const CRawImage card = SyntheticCard(1400, 840, 14);
    RunLayoutOwnWork(state, card);
}
BENCHMARK(BM_LayoutOwnWorkCameraCard1400x840)->Unit(benchmark::kMillisecond);

void BM_LayoutScanCard1063x638(benchmark::State &state) {
    static const CRawImage card = SyntheticCard(1063, 638, 6);
    RunLayout(state, card, kSourceScanner);
}
BENCHMARK(BM_LayoutScanCard1063x638)->Unit(benchmark::kMillisecond);

void BM_LayoutCameraCard1400x840(benchmark::State &state) {
    static const CRawImage card = SyntheticCard(1400, 840, 14);
    RunLayout(state, card, kSourcePhoneCamera);
}
BENCHMARK(BM_LayoutCameraCard1400x840)->Unit(benchmark::kMillisecond);

// Only the component-to-line analysis of one binary image (no binarisation).
void BM_AnalyzeBinaryScanCard(benchmark::State &state) {
    // The card is thresholded once at 128 like ThresholdStep, outside the loop, so only analysis
    // is timed.
    CRawImage card = SyntheticCard(1063, 638, 6);
    CRawImage binary;
    if (!binary.Create(card.width, card.height, 1, 300)) {
        state.SkipWithError("no memory for the card");
        return;
    }
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x)
            if (card.rows[y][x] < 128) binary.SetBit(x, y, true);
    LayoutConfig config = DefaultLayoutConfig(kSourceScanner, 1);
    ScaleLayoutConfig(config, card.width, card.height);
    std::vector<TextLine> lines, columns;
    for (auto _ : state) {
        // A new layout is made each iteration, so its construction counts in the time.
        CTextLayout layout(config, 1);
        layout.Analyze(lines, 1, binary, columns);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_AnalyzeBinaryScanCard)->Unit(benchmark::kMillisecond);

// Tens of thousands of small blobs: the work must stay near linear.
void BM_AnalyzeManyBlobs(benchmark::State &state) {
    // The argument is the height and the width is 8/5 of it, so 750 gives 1200 x 750.
    const int side = static_cast<int>(state.range(0));
    CRawImage binary;
    if (!binary.Create(side * 8 / 5, side, 1, 300)) {
        state.SkipWithError("no memory for the image");
        return;
    }
    // Solid 6 x 6 squares on a 9 px pitch leave 3 px gaps, so each square is its own blob. At 750
    // that is 83 rows by 133 columns, 11,039 blobs.
    for (int y = 0; y + 6 <= binary.height; y += 9)
        for (int x = 0; x + 6 <= binary.width; x += 9)
            for (int dy = 0; dy < 6; ++dy)
                for (int dx = 0; dx < 6; ++dx) binary.SetBit(x + dx, y + dy, true);
    LayoutConfig config = DefaultLayoutConfig(kSourceScanner, 1);
    ScaleLayoutConfig(config, binary.width, binary.height);
    std::vector<TextLine> lines, columns;
    for (auto _ : state) {
        CTextLayout layout(config, 1);
        layout.Analyze(lines, 1, binary, columns);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["blobs"] = static_cast<double>((binary.width / 9) * (binary.height / 9));
}
// Two sizes, the second with about four times the blobs, let the times show whether work grows
// near linearly.
BENCHMARK(BM_AnalyzeManyBlobs)->Arg(750)->Arg(1500)->Unit(benchmark::kMillisecond);

// Real sample cards after their capture source's chain.
void BM_LayoutSampleCard(benchmark::State &state, const char *file, int source) {
    CRawImage card;
    const std::string path = std::string(KARVEX_CARDS_DIR) + "/" + file;
    if (!card.Load(KxFromUtf8(path).c_str())) {
        state.SkipWithError("sample card not readable");
        return;
    }
    ProcessStepList chain;
    // Builds the source's chain, scales it to the card and runs it without an orientation judge.
    BuildSourceChain(source, 1, chain);
    chain.ScaleToImage(std::max(card.width, card.height), std::min(card.width, card.height));
    chain.Run(card, nullptr);
    // Layout here takes an 8-bit gray image, so any other chain result is skipped.
    if (card.IsEmpty() || card.bitsPerPixel != 8) {
        state.SkipWithError("chain left no gray card");
        return;
    }
    // The label shows the card's size after the chain, which may differ from the file's.
    state.SetLabel(std::to_string(card.width) + "x" + std::to_string(card.height));
    RunLayout(state, card, source);
}
BENCHMARK_CAPTURE(BM_LayoutSampleCard, scan_band, "public_0015.jpg", kSourceScanner)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutSampleCard, camera_band, "public_0036.jpg", kSourcePhoneCamera)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutSampleCard, guide_two_column, "public_0018.jpg", kSourceGuideFrame)
    ->Unit(benchmark::kMillisecond);

}  // namespace
