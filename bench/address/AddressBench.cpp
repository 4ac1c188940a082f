// The address dictionary: loading the built "Address.txt", and correcting
// real addresses of the sample cards, read correctly and with misread
// characters, with the full dictionary and with larger ones.
//
//   build/bin/address_bench [--benchmark_filter=...]
// The dictionary is read from data/ beside the program's folder
// (KARVEX_DATA_DIR overrides it); the addresses from ../shared/cards.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <iterator>

#include "bench/address/AddressSamples.h"

namespace {

std::vector<uint8_t> FileBytes() {
    std::ifstream in(addresssamples::DataFolder() + CAddressDictionary::kFileName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Entries(const CAddressDictionary &d) {
    return d.Regions().size() + d.Cities().size() + d.Districts().size() + d.Streets().size();
}

void BM_LoadAddressDictionary(benchmark::State &state) {
    const KXString folder = KxFromUtf8(addresssamples::DataFolder());
    CAddressDictionary d;
    for (auto _ : state) {
        if (!d.ReadFromFolder(folder.c_str()) || d.Empty()) {
            state.SkipWithError("no Address.txt in the data folder (tools/build-data.sh builds it)");
            return;
        }
        benchmark::DoNotOptimize(d.Regions().data());
    }
    state.counters["entries"] = double(Entries(d));
    state.counters["MB_held"] = double(d.MemoryBytes()) / (1 << 20);
    state.counters["file_MB"] = double(FileBytes().size()) / (1 << 20);
}
BENCHMARK(BM_LoadAddressDictionary)->Unit(benchmark::kMillisecond);

// The dictionary file with `copies` - 1 more copies of every division under
// names of private-use characters: a dictionary that many times larger whose
// extra entries the addresses never match.
const CAddressDictionary &Scaled(int copies) {
    static std::vector<std::unique_ptr<CAddressDictionary>> cache(17);
    if (!cache[size_t(copies)]) {
        std::vector<uint8_t> bytes = FileBytes();
        const size_t units = bytes.size() / 2;
        for (int copy = 1; copy < copies; ++copy) {
            for (size_t i = 1; i < units; ++i) {  // after the byte-order mark
                KXChar c = KXChar(bytes[2 * i] | (bytes[2 * i + 1] << 8));
                if (c > 0x2000) c = KXChar(0xE000 + (c + 131 * copy) % 0x1800);
                bytes.push_back(uint8_t(c));
                bytes.push_back(uint8_t(c >> 8));
            }
        }
        cache[size_t(copies)] = std::make_unique<CAddressDictionary>();
        cache[size_t(copies)]->Parse(bytes.data(), bytes.size());
    }
    return *cache[size_t(copies)];
}

// Every sample address, misread in `misread` characters (seed 0..4).
const std::vector<std::vector<AddressChar>> &Samples(int misread) {
    static std::vector<std::vector<std::vector<AddressChar>>> cache(4);
    auto &set = cache[size_t(misread)];
    if (set.empty()) {
        for (const KXString &text : addresssamples::LoadChineseAddresses(KARVEX_CARDS_DIR)) {
            if (misread == 0) {
                set.push_back(addresssamples::AsRead(text));
                continue;
            }
            for (uint32_t seed = 0; seed < 5; ++seed) set.push_back(addresssamples::Misread(text, misread, seed));
        }
    }
    return set;
}

// Args: misread characters, dictionary copies.
void BM_CorrectAddress(benchmark::State &state) {
    const CAddressDictionary &dict = Scaled(int(state.range(1)));
    const auto &samples = Samples(int(state.range(0)));
    if (dict.Empty() || samples.empty()) {
        state.SkipWithError("no Address.txt or no sample addresses");
        return;
    }
    size_t next = 0, chars = 0;
    for (auto _ : state) {
        std::vector<AddressChar> address = samples[next];
        next = (next + 1) % samples.size();
        chars += address.size();
        CorrectAddressChars(dict, address);
        benchmark::DoNotOptimize(address.data());
    }
    state.counters["entries"] = double(Entries(dict));
    state.counters["chars"] = double(chars) / double(state.iterations());
}
BENCHMARK(BM_CorrectAddress)
    ->ArgNames({"misread", "copies"})
    ->ArgsProduct({{0, 1, 2, 3}, {1}})
    ->ArgsProduct({{2}, {2, 4, 8, 16}})
    ->Unit(benchmark::kMicrosecond);

// The worst case of matching: a text no region matches, so every city of
// every region is tried.
void BM_CorrectUnmatchedText(benchmark::State &state) {
    const CAddressDictionary &dict = Scaled(int(state.range(0)));
    const std::vector<AddressChar> base =
        addresssamples::AsRead(KxFromUtf8("某某某某某某某某路1202号天宝中心A栋32楼"));
    for (auto _ : state) {
        std::vector<AddressChar> address = base;
        CorrectAddressChars(dict, address);
        benchmark::DoNotOptimize(address.data());
    }
    state.counters["entries"] = double(Entries(dict));
}
BENCHMARK(BM_CorrectUnmatchedText)->ArgName("copies")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
