// Cost of side-line detection on live-preview frames (sample guide cards at
// 1280 x 720 and 1920 x 1080) and of the sharpness test; one core. Skipped
// without the sample cards or the classifier's dictionary.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "image/RawImage.h"
#include "platform/ExecutablePath.h"
#include "sideline/ClarityCheck.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"
#include "sideline/SideLineDetector.h"
#include "sideline/SideLineState.h"

namespace {

struct Sample {
    const char *file;
    int guide[4];
};

// public_0018 is a 1280 x 720 frame, public_0004 a 1920 x 1080 one.
const Sample kSamples[] = {{"public_0018.jpg", {194, 93, 1086, 627}},
                           {"public_0004.jpg", {344, 170, 1576, 910}}};

std::string Data() { return ExecutableFolder() + "../data/"; }

// What an engine holds for the camera road, kept for every benchmark of the
// program: the recognisers load on first use.
struct CameraRoad {
    CRecognizerFacade recognizers{Data()};
    CSideLineDetector detector;
};

CameraRoad &Road() {
    static CameraRoad road;
    return road;
}

bool Prepare(const Sample &sample, CRawImage &frame) {
    if (!std::ifstream(Data() + "pntTVPENPDAKX.lib").good()) return false;
    if (!frame.Load(KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/" + sample.file).c_str()))
        return false;
    SideLineState &state = Road().detector.state;
    state.Reset();
    state.SetRoi(sample.guide[0], sample.guide[1], sample.guide[2], sample.guide[3]);
    return frame.bitsPerPixel == 24;
}

SideLineOutcome Detect(const CRawImage &frame) {
    return Road().detector.Detect(Road().recognizers, frame.pixels, frame.width, frame.height, 24);
}

// A live preview: the same card frame after frame. The card's orientation is
// read on the first frame and kept while the card stays.
void BM_DetectSideLine(benchmark::State &state) {
    const Sample &sample = kSamples[state.range(0)];
    CRawImage frame;
    if (!Prepare(sample, frame)) {
        state.SkipWithError("no dictionary or sample card");
        return;
    }
    // The first frame loads the classifier's dictionary.
    if (!Detect(frame).Found()) {
        state.SkipWithError("the sample card is not found");
        return;
    }
    for (auto _ : state) {
        const SideLineOutcome outcome = Detect(frame);
        benchmark::DoNotOptimize(outcome.code);
    }
    state.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height));
}
BENCHMARK(BM_DetectSideLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every frame a card not seen before: its orientation is read each time.
void BM_DetectSideLineNewCard(benchmark::State &state) {
    const Sample &sample = kSamples[state.range(0)];
    CRawImage frame;
    if (!Prepare(sample, frame)) {
        state.SkipWithError("no dictionary or sample card");
        return;
    }
    if (!Detect(frame).Found()) {
        state.SkipWithError("the sample card is not found");
        return;
    }
    for (auto _ : state) {
        Road().detector.state.cardPrint.clear();
        const SideLineOutcome outcome = Detect(frame);
        benchmark::DoNotOptimize(outcome.code);
    }
    state.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height));
}
BENCHMARK(BM_DetectSideLineNewCard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ClarityScore(benchmark::State &state) {
    const Sample &sample = kSamples[state.range(0)];
    CRawImage frame;
    if (!Prepare(sample, frame)) {
        state.SkipWithError("no dictionary or sample card");
        return;
    }
    const PixelRect card{sample.guide[0] + 40, sample.guide[1] + 40, sample.guide[2] - 40,
                            sample.guide[3] - 40};
    for (auto _ : state)
        benchmark::DoNotOptimize(ClarityScore(frame.pixels, frame.width, frame.height, 24, card));
    state.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height));
}
BENCHMARK(BM_ClarityScore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
