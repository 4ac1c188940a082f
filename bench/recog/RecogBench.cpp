// Line recognition speed with the shipped dictionaries: one Chinese line of
// 20 characters, one Latin line of 30, and every line of a scanned card.
// Counters give characters per line and classifier calls per character.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ExecutablePath.h"
#include "platform/TextConvert.h"
#include "image/steps/CaptureChains.h"
#include "layout/LayoutConfig.h"
#include "layout/LayoutTextLines.h"
#include "api/templates/TemplateBuild.h"
#include "recog/RecognizerFacade.h"
#include "recog/LineRecognizer.h"
#include "tests/recog/TextLineRenderer.h"

namespace {

std::string ShippedData() { return ExecutableFolder() + "../data/"; }

// Loaded on first use and kept for every benchmark of the program.
CRecognizerFacade &Recognizers() {
    // Built on the first call with the data folder and shared by every benchmark, so dictionaries
    // loaded by one benchmark stay loaded for the next.
    static CRecognizerFacade recognizers(ShippedData());
    return recognizers;
}

// The presence of this one library file is taken as the sign that the dictionaries were built.
bool UseShippedDictionaries(benchmark::State &state) {
    if (!std::ifstream(ShippedData() + "pntTVPENPDAKX.lib").good()) {
        state.SkipWithError("no dictionary in <build>/data: run tools/build-data.sh");
        return false;
    }
    return true;
}

// Mode 0 is treated as mode 1 when building the template. The result has an empty TextLine and the
// template's general line settings scaled to a 1063 x 638 card; callers set the rect themselves.
LineResult GeneralLine(int source, int mode) {
    TemplateRecord tpl;
    BuildTemplateFor(source, mode == 0 ? 1 : mode, tpl);
    // Scaled for a 300-dpi card.
    return LineResult(TextLine(),
                      Edited(tpl.generalLine, [](LineSettings &s) { s.ScaleToImage(1063, 638); }));
}

void RunLine(benchmark::State &state, const std::string &font, const std::string &text,
             int pixels, int mode) {
    if (!UseShippedDictionaries(state)) return;
    CRawImage image;
    if (font.empty() || !RenderTextLine(font, text, pixels, 6, image)) {
        state.SkipWithError("font missing");
        return;
    }
    LineResult line = GeneralLine(0, mode);
    line.rect = PixelRect{0, 0, image.width, image.height};
    CRecognizerFacade &recognizers = Recognizers();
    // A warm-up call outside the timed loop. The call count is reset after it, so calls_per_char
    // covers only the timed calls.
    RecognizeLine(recognizers, line, image);  // loads the recogniser
    recognizers.ResetRecognitionCallCount();
    size_t chars = 0;
    for (auto _ : state) {
        RecognizeLine(recognizers, line, image);
        // Summed over all iterations to match the call count, which also accumulates. For example,
        // 20 characters over 50 iterations gives 1000, and with 3000 calls that is 3 calls per
        // character.
        chars += line.recognition.chars.size();
    }
    // Characters per line, taken from the last run alone.
    state.counters["chars"] = static_cast<double>(line.recognition.chars.size());
    state.counters["calls_per_char"] = static_cast<double>(recognizers.RecognitionCallCount()) /
                                       static_cast<double>(std::max<size_t>(chars, 1));
    state.SetItemsProcessed(static_cast<int64_t>(chars));
    state.SetLabel(Utf16ToUtf8(line.Text()));
}

void BM_ChineseLine20(benchmark::State &state) {
    RunLine(state,
            FindFont({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}),
            "北京市海淀区中关村大街二十七号科技大厦五层", 40, 1);
}
BENCHMARK(BM_ChineseLine20)->Unit(benchmark::kMillisecond);

void BM_LatinLine30(benchmark::State &state) {
    RunLine(state,
            FindFont({"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}),
            "Email:sophie.r@riverbend.io/02", 32, 3);
}
BENCHMARK(BM_LatinLine30)->Unit(benchmark::kMillisecond);

// All lines of the first scanned Chinese sample card, laid out once.
void BM_ScannedCardLines(benchmark::State &state) {
    if (!UseShippedDictionaries(state)) return;
    std::string path = std::string(KARVEX_CARDS_DIR) + "/public_0002.jpg";
    CRawImage card;
    if (!card.Load(Utf8ToUtf16(path).c_str())) {
        state.SkipWithError("sample card missing");
        return;
    }
    // The scanner chain (source 0, mode 1) is scaled to the loaded card's sides and then run in
    // place on card.
    ProcessStepList chain;
    BuildSourceChain(0, 1, chain);
    chain.ScaleToImage(std::max(card.width, card.height), std::min(card.width, card.height));
    chain.Run(card, nullptr);
    // Read after the chain ran, so these are the sides of the processed card.
    int longSide = std::max(card.width, card.height), shortSide = std::min(card.width, card.height);
    LayoutConfig config = DefaultLayoutConfig(0, 1);
    ScaleLayoutConfig(config, longSide, shortSide);
    std::vector<TextLine> lines, columns;
    CRawImage recognitionImage;
    // LayoutTextLines fills lines and recognitionImage; the lines are recognised on
    // recognitionImage, not on card.
    LayoutTextLines(columns, card, 1, recognitionImage, config, lines);
    TemplateRecord tpl;
    BuildTemplateFor(0, 1, tpl);
    // One set of general settings, scaled like the layout config, is shared by every LineResult in
    // work.
    const SharedLineSettings general = Edited(
        tpl.generalLine, [&](LineSettings &s) { s.ScaleToImage(longSide, shortSide); });
    std::vector<LineResult> work;
    for (const TextLine &line : lines) work.emplace_back(line, general);
    CRecognizerFacade &recognizers = Recognizers();
    // The untimed first pass loads the recognisers before the call count is reset.
    for (LineResult &l : work) RecognizeLine(recognizers, l, recognitionImage);
    recognizers.ResetRecognitionCallCount();
    size_t chars = 0;
    for (auto _ : state)
        for (LineResult &l : work) {
            RecognizeLine(recognizers, l, recognitionImage);
            chars += l.recognition.chars.size();
        }
    state.counters["lines"] = static_cast<double>(work.size());
    state.counters["calls_per_char"] = static_cast<double>(recognizers.RecognitionCallCount()) /
                                       static_cast<double>(std::max<size_t>(chars, 1));
    state.SetItemsProcessed(static_cast<int64_t>(chars));
}
BENCHMARK(BM_ScannedCardLines)->Unit(benchmark::kMillisecond);

}  // namespace
