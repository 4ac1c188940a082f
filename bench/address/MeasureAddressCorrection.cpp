// What the dictionary correction does to real addresses: every Chinese
// address of the sample cards as read correctly (it must stay as it is) and
// misread in one to three characters (seeds 0..9), against the truth.
//
//   measure_address_correction [CARDS_DIR] [--data DIR] [--show N]
//
// Prints, per number of misread characters, how many texts the correction
// changed, how many it made exactly right, how many it brought closer to the
// truth and how many it made worse (edit distance), and the first N worse
// ones.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/address/AddressSamples.h"

namespace {

int EditDistance(const KXString &a, const KXString &b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diag = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

struct Tally {
    int texts = 0, changed = 0, exact = 0, closer = 0, worse = 0;
    int errorsBefore = 0, errorsAfter = 0;
};

}  // namespace

int main(int argc, char **argv) {
    std::string cards = KARVEX_CARDS_DIR, data = addresssamples::DataFolder();
    int show = 10;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
            data = argv[++i];
            if (data.back() != '/') data.push_back('/');
        } else if (!std::strcmp(argv[i], "--show") && i + 1 < argc) {
            show = std::atoi(argv[++i]);
        } else {
            cards = argv[i];
        }
    }
    CAddressDictionary dict;
    if (!dict.ReadFromFolder(KxFromUtf8(data).c_str()) || dict.Empty()) {
        std::fprintf(stderr, "no address dictionary in %s\n", data.c_str());
        return 1;
    }
    const std::vector<KXString> addresses = addresssamples::LoadChineseAddresses(cards);
    if (addresses.empty()) {
        std::fprintf(stderr, "no Chinese addresses in %s\n", cards.c_str());
        return 1;
    }
    std::printf("%zu Chinese addresses; dictionary %zu regions, %zu cities, %zu districts, %zu streets\n",
                addresses.size(), dict.Regions().size(), dict.Cities().size(), dict.Districts().size(),
                dict.Streets().size());
    std::printf("%-10s %6s %8s %7s %7s %6s %14s\n", "misread", "texts", "changed", "exact", "closer", "worse",
                "errors b->a");
    int shown = 0;
    for (int misread = 0; misread <= 3; ++misread) {
        Tally t;
        const int seeds = misread == 0 ? 1 : 10;
        for (const KXString &truth : addresses) {
            for (int seed = 0; seed < seeds; ++seed) {
                std::vector<AddressChar> chars = misread == 0
                                                     ? addresssamples::AsRead(truth)
                                                     : addresssamples::Misread(truth, misread, uint32_t(seed));
                const KXString before = addresssamples::CodesOf(chars);
                CorrectAddressChars(dict, chars);
                const KXString after = addresssamples::CodesOf(chars);
                const int db = EditDistance(before, truth), da = EditDistance(after, truth);
                ++t.texts;
                t.errorsBefore += db;
                t.errorsAfter += da;
                if (after == before) continue;
                ++t.changed;
                t.exact += after == truth;
                t.closer += da < db;
                t.worse += da > db;
                if (da > db && shown < show) {
                    ++shown;
                    std::printf("  worse: %s\n      read %s\n     wrote %s\n", KxToUtf8(truth).c_str(),
                                KxToUtf8(before).c_str(), KxToUtf8(after).c_str());
                }
            }
        }
        std::printf("%-10d %6d %8d %7d %7d %6d %6d -> %-6d\n", misread, t.texts, t.changed, t.exact, t.closer,
                    t.worse, t.errorsBefore, t.errorsAfter);
    }
    return 0;
}
