// The Latin line reader alone: a 30-character line at 300-dpi card size,
// with the loops the processor gets and with the portable ones. The model
// is the build's (<build>/data/latin-line-reader.kxl) or KARVEX_LINE_MODEL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "image/TrueColorToGray.h"
#include "platform/ExecutablePath.h"
#include "platform/KxText.h"
#include "recog/LatinLineReader.h"
#include "recog/LineInkImage.h"
#include "recog/LineNetworkLoops.h"
#include "tests/recog/TextLineRenderer.h"

namespace {

// Levenshtein distance using one row of length b.size()+1, where d[j] is the cost of turning the
// first i characters of a into the first j of b. For example, "cat" against "cut" gives 1, and an
// empty a gives b.size().
long long EditDistance(const std::u32string &a, const std::u32string &b) {
    std::vector<long long> d(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) d[j] = static_cast<long long>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds d[j-1] from the previous row; it is saved in up before d[j] is overwritten, so
        // only one row is needed.
        long long diagonal = d[0];
        d[0] = static_cast<long long>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const long long up = d[j];
            // The cheapest of deleting from a, inserting from b, or substituting (free when the
            // two characters match).
            d[j] = std::min({d[j] + 1, d[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return d[b.size()];
}

// The reader and the failure reason are static, so the model is loaded by the lambda only on the
// first call in the process. A failed load is not retried, and every later benchmark skips with
// the same reason.
const CLatinLineReader *Reader(benchmark::State &state) {
    static CLatinLineReader reader;
    static std::string reason = [] {
        const char *env = std::getenv("KARVEX_LINE_MODEL");
        std::string why;
        // A set KARVEX_LINE_MODEL takes precedence over the model file in the build's data folder.
        if (!reader.Load(env ? env : ExecutableFolder() + "../data/" + kLatinLineModelFile, why)) return why;
        return std::string();
    }();
    if (!reader.IsLoaded()) {
        state.SkipWithError(("no line reader model: " + reason).c_str());
        return nullptr;
    }
    return &reader;
}

// Uses the first of the two listed fonts that FindFont returns and renders the 30-character text
// 30 pixels high. The benchmark is skipped when neither font is present or rendering fails.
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

// Times the whole Read: ink preparation and the network. The chars counter is the count from the
// last read, and the label names the loops BestLineNetworkLoops picks for this processor.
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
    // The ink is prepared once, outside the loop, for the network's height, so only network.Run is
    // timed; columns is the width PrepareLineInk returns.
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

// Same as BM_LatinLineNetwork, but PortableLineNetworkLoops is passed explicitly. No label is set
// because the loops are fixed.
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

// The held-out lines of the tests (tests/linereader/lines: rendered in fonts
// kept out of training, with texts on no sample card), each read in turn:
// time per line and character accuracy against the expected texts.
void BM_HeldOutLines(benchmark::State &state) {
    const CLatinLineReader *reader = Reader(state);
    if (!reader) return;
    const std::string folder = std::string(KARVEX_SOURCE_DIR) + "/tests/linereader/lines/";
    std::ifstream list(folder + "expected.tsv");
    std::vector<std::pair<CRawImage, std::u32string>> lines;
    std::string row;
    // Each row of expected.tsv is an image file name, a tab, then the expected text. Empty rows,
    // rows starting with '#', rows without a tab, images that fail to load and 24-bit images whose
    // gray conversion fails are all skipped.
    while (std::getline(list, row)) {
        const size_t tab = row.find('\t');
        if (row.empty() || row[0] == '#' || tab == std::string::npos) continue;
        CRawImage image;
        if (!image.Load(KxFromUtf8(folder + row.substr(0, tab)).c_str())) continue;
        if (image.bitsPerPixel == 24 && !ColorToGrayInPlace(image, kGrayLuma)) continue;
        std::u32string text;
        // Each KXChar unit is widened to one char32_t, so the text can be compared with the
        // reader's code points.
        for (KXChar c : KxFromUtf8(row.substr(tab + 1))) text += char32_t(c);
        lines.emplace_back(std::move(image), std::move(text));
    }
    if (lines.empty()) {
        state.SkipWithError(("no held-out lines in " + folder).c_str());
        return;
    }
    long long errors = 0, chars = 0;
    std::vector<LatinChar> read;
    for (auto _ : state) {
        // Reset each pass, so the counters describe one pass over all lines rather than a sum over
        // iterations.
        errors = chars = 0;
        for (const auto &[image, expected] : lines) {
            reader->Read(image.pixels, image.width, image.height, size_t(image.rowStride), read);
            std::u32string got;
            for (const LatinChar &c : read) got += char32_t(c.codePoint);
            // The edit distance can exceed the expected length when extra characters are read, so
            // accuracy can fall below zero. For example, 3 edits over 150 expected characters
            // gives 0.98.
            errors += EditDistance(got, expected);
            chars += static_cast<long long>(expected.size());
        }
    }
    state.counters["lines"] = double(lines.size());
    // max(chars, 1) keeps an all-empty expected set from dividing by zero.
    state.counters["accuracy"] = 1.0 - double(errors) / double(std::max(chars, 1LL));
    // kIsIterationInvariantRate multiplies the line count by the iteration count and divides by
    // the elapsed time, giving lines per second.
    state.counters["lines_per_s"] = benchmark::Counter(double(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HeldOutLines)->Unit(benchmark::kMillisecond);

}  // namespace
