// One whole recognition run on a scanned and on a camera sample card, and the
// same run stopped after each stage, so that the stage costs are the
// differences: preprocessing, + layout, + line recognition, + field analysis
// (the whole run); and InitKarvex.
//   build/bin/pipeline_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "api/CardReading.h"
#include "api/RecognitionPipeline.h"
#include "karvex.h"
#include "platform/ExecutablePath.h"
#include "platform/TextConvert.h"

namespace {

struct Sample {
    const char *file;
    int source;
};
// public_0002: a Chinese scan; public_0011: a Chinese camera photo.
const Sample kSamples[] = {{"public_0002.jpg", 0}, {"public_0011.jpg", 10}};

std::string DataDir() { return ExecutableFolder() + "../data/"; }

// The engine of a source, initialised once per process and source.
CRecogEngine *EngineFor(int source) {
    static CRecogEngine engines[2];
    CRecogEngine &e = engines[source == 0 ? 0 : 1];
    if (!e.initialised && e.Init(source, Utf8ToUtf16(DataDir()).c_str()) != 0) return nullptr;
    return &e;
}

bool Load(const Sample &s, CRawImage &card, benchmark::State &state) {
    if (!std::ifstream(DataDir() + "pntTVPENPDAKX.lib").good()) {
        state.SkipWithError("no dictionaries in <build>/data");
        return false;
    }
    if (!card.Load(Utf8ToUtf16(std::string(KARVEX_CARDS_DIR) + "/" + s.file).c_str())) {
        state.SkipWithError("sample card missing");
        return false;
    }
    return true;
}

void BM_Stage(benchmark::State &state) {
    const Sample &s = kSamples[state.range(0)];
    const auto stage = static_cast<ReadingStage>(state.range(1));
    CRawImage input;
    CRecogEngine *engine = EngineFor(s.source);
    if (!engine || !Load(s, input, state)) return;
    const TemplateRecord &templ = engine->templates[1];
    size_t lines = 0;
    for (auto _ : state) {
        CardReading reading;
        reading.card = input;
        CLineReader reader(engine->recognizers);
        benchmark::DoNotOptimize(ReadCard(templ, reader, engine->orientationJudge.get(), stage, reading));
        lines = reading.textLines.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_WholeCard(benchmark::State &state) {
    const Sample &s = kSamples[state.range(0)];
    CRawImage input;
    CRecogEngine *engine = EngineFor(s.source);
    if (!engine || !Load(s, input, state)) return;
    // Second argument: 1 with the Latin line reader, 0 the glyph classifier alone.
    engine->recognizers.EnableLatinReader(state.range(1) != 0);
    for (auto _ : state) {
        CRawImage card(input);
        benchmark::DoNotOptimize(RecognizeCard(*engine, card, 1));
    }
    engine->recognizers.EnableLatinReader(true);
    int stored = 0;
    for (const FieldResult &r : engine->results) stored += static_cast<int>(r.rects.size());
    state.counters["fields"] = stored;
}

// InitKarvex with every template of a capture source, then FreeKarvex;
// dictionaries load on first use, so none is read here.
void BM_InitKarvex(benchmark::State &state) {
    const auto dir = Utf8ToUtf16(DataDir());
    for (auto _ : state) {
        if (InitKarvex(static_cast<int>(state.range(0)), dir.c_str()) != 0) {
            state.SkipWithError("InitKarvex refused the data folder");
            return;
        }
        FreeKarvex();
    }
}

// Arguments: sample (0 scan, 1 camera), stage (0 preprocessed, 1 laid out,
// 2 lines recognised).
BENCHMARK(BM_Stage)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"camera", "stage"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCard)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"camera", "linereader"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitKarvex)->Arg(0)->Arg(10)->ArgName("source")->Unit(benchmark::kMillisecond);

}  // namespace
