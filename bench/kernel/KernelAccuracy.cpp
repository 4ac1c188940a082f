// Accuracy of a dictionary on fonts held out from its training: top-1 and
// top-10 per character group, on clean crops at 20, 32 and 48 px and on
// degraded crops, plus the most frequent confusions.
//   kernel_accuracy DICTIONARY [--fonts LIST] [--family NAME ...] [--stride N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kernel/GlyphClassifier.h"
#include "kernel/train/GlyphRenderer.h"
#include "kernel/train/TrainingInputs.h"
#include "platform/CharClasses.h"

namespace {

// Encodes one UTF-16 code unit as UTF-8 in one, two or three bytes for the confusion list. For
// example, 0x4E00 becomes E4 B8 80: its top four bits, then the next six, then the low six, each
// behind its lead or continuation prefix.
std::string Utf8(uint16_t code) {
    std::string s;
    if (code < 0x80) s += char(code);
    else if (code < 0x800) { s += char(0xC0 | (code >> 6)); s += char(0x80 | (code & 0x3F)); }
    else { s += char(0xE0 | (code >> 12)); s += char(0x80 | ((code >> 6) & 0x3F)); s += char(0x80 | (code & 0x3F)); }
    return s;
}

// Letters and digits whose shapes differ only by size, counted as one.
uint16_t Fold(uint16_t c) {
    // Both the truth and every candidate pass through here, so reading '0' for 'O' scores a hit
    // because both become 'o'. Codes not listed come back unchanged.
    switch (c) {
        case 'O': case '0': return 'o';
        case 'C': return 'c'; case 'S': return 's'; case 'V': return 'v';
        case 'W': return 'w'; case 'X': return 'x'; case 'Z': return 'z';
        case 'l': case 'I': case '|': return '1';
        default: return c;
    }
}

// Punctuation twins a lone crop cannot tell apart: full-width forms and
// their ASCII counterparts, the middle dot and the full stop, the long dash
// and the hanzi for one. Line recognition settles them by the rules of a line.
uint16_t FoldTwin(uint16_t c) {
    // Full-width forms U+FF01..U+FF5E sit a fixed 0xFEE0 above ASCII 0x21..0x7E, so one
    // subtraction maps them; U+FF0C becomes 0x2C, the comma.
    if (c >= 0xFF01 && c <= 0xFF5E) return uint16_t(c - 0xFEE0);
    switch (c) {
        case 0x00B7: return '.';
        case 0x4E00: return 0x2014;
        case 0x2018: case 0x2019: return '\'';
        case 0x201C: case 0x201D: return '"';
        default: return c;
    }
}

// Per-cell counts: samples scored, samples whose first candidate matched, and samples with a match
// anywhere among the first ten. The last includes the top-1 hits, so top10 is never below top1.
struct Tally { long total = 0, top1 = 0, top10 = 0; };

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kernel_accuracy DICTIONARY [--fonts LIST] [--family NAME ...] [--stride N]\n");
        return 2;
    }
    std::string fontList = std::string(KARVEX_SOURCE_DIR) + "/data/fonts-general.txt";
    std::vector<std::string> families;
    int stride = 1;
    // Options are read as flag-value pairs from argv[2]. An unknown flag is ignored along with its
    // value, and a flag left without a value at the end is dropped. A stride below 1, or one that
    // is not a number, becomes 1.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--fonts") fontList = argv[i + 1];
        else if (a == "--family") families.push_back(argv[i + 1]);
        else if (a == "--stride") stride = std::max(1, std::atoi(argv[i + 1]));
    }
    // Used only when no --family was given; any --family replaces the whole default set.
    if (families.empty()) families = {"gbsn00lp", "gkai00mp", "carlito"};

    std::ifstream file(argv[1], std::ios::binary);
    // The whole dictionary is read into memory and handed to the classifier, which reports a
    // refusal through the error string.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    auto classifier = glyph::GlyphClassifier::Create(bytes.data(), &error);
    if (!classifier) {
        std::fprintf(stderr, "kernel_accuracy: %s\n", error.c_str());
        return 1;
    }
    std::vector<glyph::FontSpec> fonts, chosen;
    std::vector<std::string> missing;
    // Fonts are looked up under the system font folder, and only those whose family is in the
    // chosen set are scored.
    glyph::ReadFontList(fontList, "/usr/share/fonts", &fonts, &missing, &error);
    for (auto &f : fonts)
        if (std::find(families.begin(), families.end(), f.family) != families.end()) chosen.push_back(f);

    const std::string dataDir = std::string(KARVEX_SOURCE_DIR) + "/data/";
    struct Group { const char *name; std::vector<uint16_t> codes; };
    std::vector<uint16_t> level1, level2, symbols;
    glyph::ReadCharacterList(dataDir + "gb2312-level1.txt", &level1, &error);
    glyph::ReadCharacterList(dataDir + "gb2312-level2.txt", &level2, &error);
    glyph::ReadCharacterList(dataDir + "symbols.txt", &symbols, &error);
    // The order of these groups is fixed, because later code works by index: 0 and 1 are treated
    // as hanzi, 2 and 3 as Latin for case folding, and 4 gets the extra twin tally.
    std::vector<Group> groups = {{"level-1", {}}, {"level-2", {}}, {"digits", {}}, {"letters", {}}, {"punct", {}}};
    // Only the two hanzi lists are thinned by stride. A stride of 10 keeps indices 0, 10, 20 and
    // so on, one code in ten; symbols are always used whole.
    for (size_t i = 0; i < level1.size(); i += stride) groups[0].codes.push_back(level1[i]);
    for (size_t i = 0; i < level2.size(); i += stride) groups[1].codes.push_back(level2[i]);
    for (uint16_t c : symbols) {
        if (IsDigit(c)) groups[2].codes.push_back(c);
        else if (IsLetter(c)) groups[3].codes.push_back(c);
        else groups[4].codes.push_back(c);
    }
    // Indices 0 to 2 are clean renders at fixed sizes and index 3 is the randomly degraded render;
    // the same order names the table columns.
    const char *conditions[] = {"clean-20", "clean-32", "clean-48", "degraded"};
    std::map<std::string, Tally> tallies;
    // Keyed by (truth, top-1 reading) and counted only when top-1 misses, summed over every font,
    // group and condition.
    std::map<std::pair<uint16_t, uint16_t>, int> confusions;
    uint16_t codes[10], dists[10];
    // Counts every attempt, including those that fail to render, so each sample's seed depends on
    // its place in the font, group, code and condition order.
    long sampleIndex = 0;
    for (const auto &font : chosen) {
        glyph::GlyphRenderer renderer;
        if (!renderer.Open(font.path, font.faceIndex)) continue;
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            const Group &g = groups[gi];
            // Hanzi groups need the font to carry U+4E00 at all. Latin groups compare after Fold,
            // while punctuation compares exact codes here.
            const bool hanzi = gi < 2, latin = gi == 2 || gi == 3;
            // Latin families are scored on Latin groups only.
            if (hanzi && !renderer.HasGlyph(0x4E00)) continue;
            for (uint16_t code : g.codes) {
                // A code the font lacks is skipped, so totals differ by font and group.
                if (!renderer.HasGlyph(code)) continue;
                for (int cond = 0; cond < 4; ++cond) {
                    // A fresh generator per sample, seeded from the running count, keeps the
                    // degraded parameters independent of how many draws earlier samples used.
                    glyph::SampleRandom random(0xACC0000ull + uint64_t(++sampleIndex) * 7919u);
                    glyph::RenderParams p;
                    if (cond < 3) {
                        // Clean crops leave every other render parameter at its default.
                        p.pixelSize = cond == 0 ? 20 : cond == 1 ? 32 : 48;
                    } else {
                        p.pixelSize = int(random.Uniform(20, 48));
                        p.blurSigma = random.Uniform(0.3, 1.2);
                        p.noiseSigma = random.Uniform(3, 12);
                        p.background = int(random.Uniform(150, 230));
                        p.foreground = int(random.Uniform(40, 110));
                        p.rotationDeg = random.Uniform(-2.5, 2.5);
                        // Half the degraded samples get a quantisation level between 6 and 14 and
                        // the rest get none. Each loose edge is set in about three samples of ten.
                        p.jpegLikeQuant = random.Chance(0.5) ? int(random.Uniform(6, 14)) : 0;
                        p.looseRight = random.Chance(0.3);
                        p.looseBottom = random.Chance(0.3);
                    }
                    glyph::GrayCrop crop;
                    // Crops that fail to render or to be recognised are dropped before any count,
                    // so they lower neither rate.
                    if (!renderer.Render(code, p, random, &crop)) continue;
                    if (!classifier->Recognize(crop.pixels.data(), crop.height, crop.width, codes, dists)) continue;
                    auto same = [&](uint16_t got) { return latin ? Fold(got) == Fold(code) : got == code; };
                    // There is one tally per group and condition, keyed for example as
                    // "digits|clean-32"; the report builds the same keys.
                    Tally &t = tallies[std::string(g.name) + "|" + conditions[cond]];
                    ++t.total;
                    if (same(codes[0])) ++t.top1;
                    else ++confusions[{code, codes[0]}];
                    // The scan stops at the first zero code, so a candidate list shorter than ten
                    // ends there. A sample adds at most one top-10 hit.
                    for (int k = 0; k < 10 && codes[k]; ++k)
                        if (same(codes[k])) { ++t.top10; break; }
                    // Punctuation is also scored leniently under its own key, with twins folded;
                    // the strict punct tally above is kept as well.
                    if (gi == 4) {
                        Tally &f = tallies[std::string("punct-twins") + "|" + conditions[cond]];
                        ++f.total;
                        f.top1 += FoldTwin(codes[0]) == FoldTwin(code);
                        for (int k = 0; k < 10 && codes[k]; ++k)
                            if (FoldTwin(codes[k]) == FoldTwin(code)) { ++f.top10; break; }
                    }
                }
            }
        }
    }
    std::printf("fonts:");
    for (const auto &f : chosen) std::printf(" %s", f.path.c_str());
    std::printf("\n%-10s", "group");
    for (const char *c : conditions) std::printf(" %20s", c);
    std::printf("\n");
    for (const Group &g : groups) {
        std::printf("%-10s", g.name);
        for (const char *c : conditions) {
            const Tally &t = tallies[std::string(g.name) + "|" + c];
            // A cell with no samples prints a dash instead of dividing by zero.
            if (t.total == 0) { std::printf(" %20s", "-"); continue; }
            // Rates are percentages of the cell's total: 47 top-1 hits in 50 samples print as
            // 94.00%.
            std::printf("   %6.2f%% %6.2f%% n=%-5ld", 100.0 * t.top1 / t.total, 100.0 * t.top10 / t.total, t.total);
        }
        std::printf("\n");
    }
    std::printf("%-10s", "punct-tw");
    for (const char *c : conditions) {
        const Tally &t = tallies[std::string("punct-twins|") + c];
        if (t.total == 0) { std::printf(" %20s", "-"); continue; }
        std::printf("   %6.2f%% %6.2f%% n=%-5ld", 100.0 * t.top1 / t.total, 100.0 * t.top10 / t.total, t.total);
    }
    std::printf("\n(each cell: top-1, top-10, sample count; digits and letters count o/O c/C s/S v/V w/W x/X z/Z 0/O\n"
                " 1/l/I as one; punct-tw counts full-width/ASCII twins, middle dot/full stop, long dash/hanzi one,\n"
                " and curly/straight quotes as one)\n");
    std::vector<std::pair<int, std::pair<uint16_t, uint16_t>>> ranked;
    for (auto &kv : confusions) ranked.push_back({kv.second, kv.first});
    // Highest count comes first. Equal counts are ordered by truth code, then by the code read, so
    // ties come out in a fixed order.
    std::sort(ranked.begin(), ranked.end(), [](auto &a, auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    std::printf("most frequent confusions (truth -> read: count):\n");
    // Prints at most thirty confusions, five per output line: a newline follows entries 4, 9, 14
    // and so on.
    for (size_t i = 0; i < ranked.size() && i < 30; ++i)
        std::printf("  %s -> %s: %d%s", Utf8(ranked[i].second.first).c_str(), Utf8(ranked[i].second.second).c_str(),
                    ranked[i].first, i % 5 == 4 ? "\n" : "");
    std::printf("\n");
    return 0;
}
