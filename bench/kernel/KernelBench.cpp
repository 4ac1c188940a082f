/*
 * Times the recognition kernel's C interface in two ways: recognising single crops, and bringing a
 * dictionary up by mapping the file, by reading it into memory, or by initialising from bytes
 * already in memory. Crops are rendered once per alphabet and cached. Dictionaries come from a
 * data folder that an environment variable can override. Each benchmark function keeps its own
 * static workspace, and must initialise the kernel on it before use and end it afterwards. The
 * recognise benchmark also sets the range between those two calls.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/GlyphCore.h"
#include "kernel/GlyphDictionaryFormat.h"
#include "kernel/train/GlyphRenderer.h"
#include "kernel/train/TrainingInputs.h"
#include "platform/MappedFile.h"

namespace {

std::string DataDir() {
    // A variable that is set but empty counts as unset, falling back to the built-in folder.
    const char *env = std::getenv("KARVEX_DATA");
    return env && *env ? env : KARVEX_DATA_DIR;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    // The file is opened at its end so tellg gives the size. An unreadable or short-read file
    // yields an empty vector, which callers take as missing.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
    return in ? bytes : std::vector<uint8_t>();
}

// Card-sized crops (16-40 px) of level-1 hanzi or of ASCII letters and digits.
const std::vector<glyph::GrayCrop> &Crops(bool latin) {
    // Index 0 caches hanzi crops and index 1 Latin ones. A filled cache is returned as it is,
    // while an empty one is rebuilt on the next call.
    static std::vector<glyph::GrayCrop> crops[2];
    std::vector<glyph::GrayCrop> &out = crops[latin];
    if (!out.empty()) return out;
    std::vector<uint16_t> codes;
    std::string error;
    if (latin) {
        // The span '0'..'z' filtered by isalnum leaves the 62 ASCII digits and letters.
        for (char c = '0'; c <= 'z'; ++c)
            if (std::isalnum(static_cast<unsigned char>(c))) codes.push_back(uint16_t(c));
    } else {
        glyph::ReadCharacterList(std::string(KARVEX_SOURCE_DIR) + "/data/gb2312-level1.txt", &codes, &error);
    }
    glyph::GlyphRenderer renderer;
    // The second font is tried only when the first will not open. With neither, the cache stays
    // empty and callers skip.
    if (!renderer.Open("/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", 0) &&
        !renderer.Open("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0))
        return out;
    glyph::SampleRandom random(7);
    // Hanzi take every fourth code, up to 1000 crops; Latin takes every code.
    for (size_t i = 0; i < codes.size() && out.size() < 1000; i += latin ? 1 : 4) {
        glyph::RenderParams p;
        // Sizes cycle from 16 to 40 px with the code index: index 24 gives 40 and index 25 wraps
        // to 16. Hanzi indices 0, 4 and 8 give 16, 20 and 24.
        p.pixelSize = 16 + int(i % 25);
        p.blurSigma = 0.4;
        glyph::GrayCrop crop;
        if (renderer.Render(codes[i], p, random, &crop)) out.push_back(crop);
    }
    return out;
}

void Recognise(benchmark::State &state, const char *file, int range, bool latin) {
    const std::vector<uint8_t> dict = ReadFile(DataDir() + "/" + file);
    const std::vector<glyph::GrayCrop> &crops = Crops(latin);
    // Static so the buffer sits outside the stack; it is initialised afresh on every call.
    alignas(8) static uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
    if (dict.empty() || crops.empty() || ZYRAX_KernelInit(workspace, sizeof workspace, dict.data()) != 0 ||
        ZYRAX_SetRange(range, workspace) != 0) {
        state.SkipWithError("dictionary or fonts missing (run tools/build-data.sh)");
        return;
    }
    uint16_t codes[10], distances[10];
    size_t i = 0;
    // Crops are used round-robin, so a run longer than the cache repeats them.
    for (auto _ : state) {
        const glyph::GrayCrop &c = crops[i++ % crops.size()];
        benchmark::DoNotOptimize(ZYRAX_Recognize(c.pixels.data(), c.height, c.width, codes, distances, workspace));
    }
    // A rate counter divides iterations by elapsed time, giving recognitions per second.
    state.counters["chars_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    ZYRAX_KernelEnd(workspace);
}

void BM_RecogniseHanziGeneral(benchmark::State &state) { Recognise(state, "pntTVPENPDAKX.lib", 1, false); }
void BM_RecogniseLatinEnglishRange(benchmark::State &state) { Recognise(state, "pntTVPENPDAKX.lib", 256, true); }
void BM_RecogniseHanziNames(benchmark::State &state) { Recognise(state, "talvrenxingkai.lib", 1, false); }

// Mapping the file and initialising the kernel, as the recogniser does
// (warm page cache: every run after the first finds the file there).
void BM_LoadDictionary(benchmark::State &state, const char *file) {
    const std::string path = DataDir() + "/" + file;
    alignas(8) static uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
    size_t bytes = 0;
    for (auto _ : state) {
        CMappedFile dict;
        // The mapping limit is 256 << 20 bytes, 256 MiB. Each iteration times opening,
        // initialising and ending together.
        if (!dict.Open(path, size_t(256) << 20) || ZYRAX_KernelInit(workspace, sizeof workspace, dict.Data()) != 0) {
            state.SkipWithError("dictionary missing or refused (run tools/build-data.sh)");
            return;
        }
        bytes = dict.Size();
        ZYRAX_KernelEnd(workspace);
    }
    // Decimal megabytes of the last mapped file: 12,500,000 bytes show as 12.5.
    state.counters["file_MB"] = double(bytes) / 1e6;
}

// The same with the file read into memory: the path where no mapping exists.
void BM_ReadDictionary(benchmark::State &state, const char *file) {
    const std::string path = DataDir() + "/" + file;
    alignas(8) static uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
    for (auto _ : state) {
        CMappedFile dict;
        // Read loads the file rather than mapping it, under the same 256 MiB cap.
        if (!dict.Read(path, size_t(256) << 20) || ZYRAX_KernelInit(workspace, sizeof workspace, dict.Data()) != 0) {
            state.SkipWithError("dictionary missing or refused (run tools/build-data.sh)");
            return;
        }
        ZYRAX_KernelEnd(workspace);
    }
}

// The kernel's own part of loading: validation and set-up on bytes in memory.
void BM_KernelInit(benchmark::State &state, const char *file) {
    // The file is read once before timing, so only the kernel's init and end fall inside the loop.
    const std::vector<uint8_t> dict = ReadFile(DataDir() + "/" + file);
    alignas(8) static uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
    for (auto _ : state) {
        if (dict.empty() || ZYRAX_KernelInit(workspace, sizeof workspace, dict.data()) != 0) {
            state.SkipWithError("dictionary missing or refused (run tools/build-data.sh)");
            return;
        }
        ZYRAX_KernelEnd(workspace);
    }
}

}  // namespace

BENCHMARK(BM_RecogniseHanziGeneral);
BENCHMARK(BM_RecogniseLatinEnglishRange);
BENCHMARK(BM_RecogniseHanziNames);
// The loading benchmarks report in milliseconds, while the recognition benchmarks keep the default
// unit.
BENCHMARK_CAPTURE(BM_LoadDictionary, general, "pntTVPENPDAKX.lib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadDictionary, names, "talvrenxingkai.lib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadDictionary, company, "KXCompany.lib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadDictionary, general, "pntTVPENPDAKX.lib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KernelInit, general, "pntTVPENPDAKX.lib")->Unit(benchmark::kMillisecond);
