// The Latin line reader alone: a 30-character line at 300-dpi card size,
// with the loops the processor gets and with the portable ones. The model
// is the build's (<build>/data/latin-line-reader.kxl) or KARVEX_LINE_MODEL.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ExecutablePath.h"
#include "recog/LatinLineReader.h"
#include "recog/LineInkImage.h"
#include "recog/LineNetworkLoops.h"
#include "tests/recog/TextLineRenderer.h"

namespace {

const CLatinLineReader *Reader(benchmark::State &state) {
    static CLatinLineReader reader;
    static std::string reason = [] {
        const char *env = std::getenv("KARVEX_LINE_MODEL");
        std::string why;
        if (!reader.Load(env ? env : ExecutableFolder() + "../data/" + kLatinLineModelFile, why)) return why;
        return std::string();
    }();
    if (!reader.IsLoaded()) {
        state.SkipWithError(("no line reader model: " + reason).c_str());
        return nullptr;
    }
    return &reader;
}

bool ThirtyCharacterLine(benchmark::State &state, CRawImage &line) {
    const std::string font = FindFont({"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    // About 10-point text on a 300-dpi scan: 30 pixels a line.
    if (font.empty() || !RenderTextLine(font, "Tel: +86 10 6234 5678 ext. 901", 30, 4, line)) {
        state.SkipWithError("no Latin font to draw the line");
        return false;
    }
    return true;
}

void BM_LatinLine(benchmark::State &state) {
    const CLatinLineReader *reader = Reader(state);
    CRawImage line;
    if (!reader || !ThirtyCharacterLine(state, line)) return;
    std::vector<LatinChar> chars;
    for (auto _ : state) {
        reader->Read(line.pixels, line.width, line.height, size_t(line.rowStride), chars);
        benchmark::DoNotOptimize(chars.data());
    }
    state.counters["chars"] = double(chars.size());
    state.SetLabel(BestLineNetworkLoops().name);
}
BENCHMARK(BM_LatinLine)->Unit(benchmark::kMillisecond);

// The network alone on the same line, with the loops the processor gets and
// with the portable ones.
void BM_LatinLineNetwork(benchmark::State &state) {
    const CLatinLineReader *reader = Reader(state);
    CRawImage line;
    if (!reader || !ThirtyCharacterLine(state, line)) return;
    const CLineNetwork &network = reader->Network();
    std::vector<float> ink, scores;
    const int columns = PrepareLineInk(line.pixels, line.width, line.height, size_t(line.rowStride),
                                       network.Height(), ink);
    for (auto _ : state) {
        network.Run(ink.data(), columns, scores);
        benchmark::DoNotOptimize(scores.data());
    }
    state.counters["columns"] = columns;
    state.SetLabel(BestLineNetworkLoops().name);
}
BENCHMARK(BM_LatinLineNetwork)->Unit(benchmark::kMillisecond);

void BM_LatinLinePortableNetwork(benchmark::State &state) {
    const CLatinLineReader *reader = Reader(state);
    CRawImage line;
    if (!reader || !ThirtyCharacterLine(state, line)) return;
    const CLineNetwork &network = reader->Network();
    std::vector<float> ink, scores;
    const int columns = PrepareLineInk(line.pixels, line.width, line.height, size_t(line.rowStride),
                                       network.Height(), ink);
    for (auto _ : state) {
        network.Run(ink.data(), columns, scores, PortableLineNetworkLoops());
        benchmark::DoNotOptimize(scores.data());
    }
    state.counters["columns"] = columns;
}
BENCHMARK(BM_LatinLinePortableNetwork)->Unit(benchmark::kMillisecond);

}  // namespace
