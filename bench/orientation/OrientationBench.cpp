// Cost of the orientation tests on a sample camera card (skipped without the
// classifier and its dictionary in the build).
#include <benchmark/benchmark.h>

#include <fstream>

#include "image/BasicOperations.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "platform/ExecutablePath.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"

namespace {

const std::string &DataFolder() {
    // Resolved once, relative to the executable's folder.
    static const std::string data = ExecutableFolder() + "../data/";
    return data;
}

// Loaded on first use and kept for every benchmark of the program.
CRecognizerFacade &Recognizers() {
    // Built on the first call and kept, so every benchmark shares one loaded facade.
    static CRecognizerFacade recognizers(DataFolder());
    return recognizers;
}

bool LoadCard(CRawImage &card) {
    // The dictionary is only checked to open; without it every benchmark skips.
    if (!std::ifstream(DataFolder() + "pntTVPENPDAKX.lib").good()) return false;
    if (!card.Load(KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/public_0002.jpg").c_str()))
        return false;
    const int longSide = std::max(card.width, card.height);
    // Cards longer than 1400 px are shrunk by the rounded-up ratio, so 2800 px gives a factor of
    // 2.
    return longSide <= 1400 || ShrinkInPlace(card, (longSide + 1399) / 1400);
}

void BM_DetectOrientationUnknown(benchmark::State &state) {
    CRawImage card;
    if (!LoadCard(card)) {
        state.SkipWithError("no dictionary or sample card");
        return;
    }
    // The argument (0, 1 or 2) is passed as the quarter-turn count before timing.
    if (!QuarterTurnInPlace(card, static_cast<int>(state.range(0)))) {
        state.SkipWithError("cannot turn the card");
        return;
    }
    for (auto _ : state) {
        int code = 0;
        benchmark::DoNotOptimize(DetectOrientation(Recognizers(), card, kOrientationUnknown, code));
    }
}
BENCHMARK(BM_DetectOrientationUnknown)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TextRunsVertically(benchmark::State &state) {
    CRawImage card;
    if (!LoadCard(card)) {
        state.SkipWithError("no dictionary or sample card");
        return;
    }
    // Runs on the card as loaded, without a turn.
    for (auto _ : state) benchmark::DoNotOptimize(TextRunsVertically(card));
}
BENCHMARK(BM_TextRunsVertically)->Unit(benchmark::kMillisecond);

}  // namespace
