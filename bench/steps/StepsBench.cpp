// Each preprocessing step and each capture source's whole chain on a scanned
// card (1063 x 638) and a camera frame (1920 x 1080). The sample cards are
// used when they can be read, synthetic ones otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "image/BasicOperations.h"
#include "image/GrayToBinary.h"
#include "image/TrueColorToGray.h"
#include "image/steps/CaptureChains.h"
#include "image/steps/CardRegion.h"
#include "image/steps/ProcessStep.h"
#include "tests/steps/SyntheticCard.h"

namespace {

// Input and Depth index Prepared's cache[2][4], so their order and counts must match its
// dimensions.
enum Input { kScanCard, kCameraFrame };
enum Depth { kColour, kGray, kBinary, kLine };

// Both images are made once per process. The scan is a 1063 x 638 crop of public_0013 at (63,
// 118), which needs a 24-bit image of at least 1126 x 756 (63 + 1063, 118 + 638). The frame needs
// 24 bits and a width of 1920; its height is not checked. Anything else falls back to a synthetic
// card.
const CRawImage &Source(Input input) {
    static CRawImage scan, frame;
    static bool ready = false;
    if (!ready) {
        ready = true;
        const KXString scanPath = KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/public_0013.png");
        CRawImage loaded;
        if (!loaded.Load(scanPath.c_str()) || loaded.bitsPerPixel != 24 || loaded.width < 1126 ||
            loaded.height < 756 || !Crop(loaded, scan, PixelRect{63, 118, 63 + 1063, 118 + 638}))
            synth::MakeFrame(scan, 1063, 638, synth::CardPlacement{531, 319, 1063, 638, 0.0});
        const KXString framePath = KxFromUtf8(std::string(KARVEX_CARDS_DIR) + "/public_0023.jpg");
        if (!frame.Load(framePath.c_str()) || frame.bitsPerPixel != 24 || frame.width != 1920)
            synth::MakeFrame(frame, 1920, 1080, synth::CardPlacement{960, 540, 1000, 600, 0.1});
    }
    return input == kScanCard ? scan : frame;
}

// The image a step is normally given: colour, gray, binary, or a text line.
const CRawImage &Prepared(Input input, Depth depth) {
    // Filled on first request for each input and depth, then reused by every later benchmark.
    static CRawImage cache[2][4];
    CRawImage &slot = cache[input][depth];
    if (slot.IsEmpty()) {
        CRawImage gray;
        const CRawImage &colour = Source(input);
        // A conversion that fails leaves the slot empty: the step then times
        // its refusal of an empty image.
        bool made = ColorToGray(colour, gray, kGrayDropRedStamps);
        switch (depth) {
        case kColour: made = slot.CopyFrom(colour); break;
        case kGray: made = made && slot.CopyFrom(gray); break;
        case kBinary: made = made && GrayToBinary(gray, slot, kBinaryBlockContrast); break;
        // A 600 x 22 strip of the gray image, from (100, 100) to (700, 122).
        case kLine: made = made && Crop(gray, slot, PixelRect{100, 100, 700, 122}); break;
        }
        if (!made) slot.Release();
    }
    return slot;
}

// name and id form the registered name, depth picks the prepared input, and make builds a fresh
// step.
struct StepCase {
    const char *name;
    int id;
    Depth depth;
    std::function<std::unique_ptr<CKXProcessImgBase>()> make;
};

template <class T, class... A>
std::function<std::unique_ptr<CKXProcessImgBase>()> Make(A... args) {
    // The arguments are captured by value, so each call of the returned function builds a new T
    // with the same arguments.
    return [=] { return std::unique_ptr<CKXProcessImgBase>(new T(args...)); };
}

const StepCase kSteps[] = {
    {"TrueColorToGray0", 1, kColour, Make<CKXTrueColorToGrayEx>(0)},
    {"TrueColorToGray15", 1, kColour, Make<CKXTrueColorToGrayEx>(15)},
    {"GrayToBinary6", 2, kGray, [] { return std::unique_ptr<CKXProcessImgBase>(new CKXGrayToBinaryEx({{6, 1}})); }},
    {"GrayToBinaryAuto", 2, kGray, [] { return std::unique_ptr<CKXProcessImgBase>(new CKXGrayToBinaryEx({{100, 1}})); }},
    {"EraseBlackBorder", 3, kGray, Make<CKXEraseBlackBorderEx>(1000, 1000, 9000, 9000)},
    {"MedianFilter", 6, kGray, Make<CKXMedianFilter>()},
    {"TiltCorrection", 8, kGray, Make<CKXTiltCorrection>(false, 1, 0.006, 0.3)},
    {"AutoCrop", 9, kColour, Make<CKXAutoCropImage>()},
    {"RotateImageSideTest", 11, kColour, Make<CKXRotateImage>(1)},
    {"Canny", 13, kGray, Make<CKXCanny>()},
    {"AutoContrast", 14, kGray, Make<CKXAutoContrast>()},
    {"ReSize", 15, kColour, Make<CKXReSizeImage>(1400, 800)},
    {"AutoRegionInvert", 16, kColour, Make<CKXAutoRegionInvert>(0, 0, 10000, 10000)},
    {"Clahe", 18, kGray, Make<CKXClahe>(1.2f, 8, 8)},
    {"EvaluateBinary", 20, kGray, Make<CKXEvaluateBinary>(10, 6, 1, 1)},
    {"AutoProcess", 21, kColour, Make<CKXAutoProcess>(0, false, 1, 0.006, 0.3)},
    {"ScaleRegion", 22, kLine, Make<CScaleRegion>(25, 35)},
    {"Morphology", 23, kBinary, Make<CKXMorphology>(3, 2, 5, 0)},
};

// The step is made and scaled once to the source's sides. Each iteration copies the cached source
// into work with timing paused, so only Process is timed and every run starts from the same input.
void RunStep(benchmark::State &state, const StepCase &c, Input input) {
    const CRawImage &source = Prepared(input, c.depth);
    auto step = c.make();
    step->ScaleToImage(std::max(source.width, source.height), std::min(source.width, source.height));
    CRawImage work;
    for (auto _ : state) {
        state.PauseTiming();
        if (!work.CopyFrom(source)) state.SkipWithError("no memory for the copy");
        state.ResumeTiming();
        step->Process(work);
        benchmark::DoNotOptimize(work.pixels);
    }
}

// The template chain for the source type is built once in mode 0. The copy and the image copy are
// untimed, while scaling and running are timed, so each run scales a fresh copy rather than one
// already scaled.
void RunChain(benchmark::State &state, int sourceType, Input input) {
    const CRawImage &source = Source(input);
    ProcessStepList chain;
    BuildSourceChain(sourceType, 0, chain);
    CRawImage work;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessStepList copy(chain);  // a run scales its own copy of the template
        if (!work.CopyFrom(source)) state.SkipWithError("no memory for the copy");
        state.ResumeTiming();
        copy.ScaleToImage(std::max(work.width, work.height), std::min(work.width, work.height));
        copy.Run(work, nullptr);
        benchmark::DoNotOptimize(work.pixels);
    }
}

// FindCardRegion gets the cached source directly, with no copy, and a fresh result on each
// iteration.
void FindRegion(benchmark::State &state, Input input) {
    const CRawImage &source = Source(input);
    for (auto _ : state) {
        CardRegionResult found;
        benchmark::DoNotOptimize(FindCardRegion(source, found));
    }
}

// Registers, for each of the 2 inputs, 18 steps, 5 chains and 1 FindCardRegion run: 24 per input
// and 48 in all. Every registration measures the CPU time of the whole process.
int Register() {
    const std::pair<Input, const char *> inputs[] = {{kScanCard, "scan1063x638"},
                                                     {kCameraFrame, "frame1920x1080"}};
    for (const auto &[input, label] : inputs) {
        for (const StepCase &c : kSteps)
            benchmark::RegisterBenchmark(
                (std::string("Step/") + std::to_string(c.id) + "_" + c.name + "/" + label).c_str(),
                [&c, input = input](benchmark::State &s) { RunStep(s, c, input); })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        const std::pair<int, const char *> sources[] = {{kSourceScanner, "scanner"},
                                                        {kSourceDesktopCamera, "desktopCamera"},
                                                        {kSourcePhoneCamera, "phoneCamera"},
                                                        {kSourceGuideFrame, "guideFrame"},
                                                        {kSourceServer, "server"}};
        for (const auto &[type, name] : sources)
            benchmark::RegisterBenchmark((std::string("Chain/") + name + "/" + label).c_str(),
                                         [type = type, input = input](benchmark::State &s) {
                                             RunChain(s, type, input);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("FindCardRegion/") + label).c_str(),
                                     [input = input](benchmark::State &s) { FindRegion(s, input); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    return 0;
}

// Initialising this namespace-scope constant runs Register during static initialisation, before
// the benchmark main starts.
const int kRegistered = Register();

}  // namespace
