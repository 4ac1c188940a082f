// glyphtrain: builds one GlyphCore dictionary from character and font lists.
//   glyphtrain --out FILE --chars LIST [--chars LIST ...] --fonts LIST
//              [--font-root DIR] [--exclude FAMILY ...] [--limit N]
//              [--variants-scale X] [--dims N] [--prototypes N] [--quiet]
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kernel/train/DictionaryTrainer.h"

namespace {

// Shared exit for any malformed command line. It prints the accepted options and returns status 2.
int Usage() {
    std::cerr << "usage: glyphtrain --out FILE --chars LIST [--chars LIST ...] --fonts LIST [--fonts LIST ...]\n"
                 "                  [--font-root DIR] [--exclude FAMILY ...] [--limit N] [--variants-scale X]\n"
                 "                  [--dims N] [--prototypes N] [--axes N] [--minor X] [--quiet]\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    // Font list entries are resolved against fontRoot, which --font-root replaces.
    std::string out, fontRoot = "/usr/share/fonts", error;
    std::vector<std::string> charLists, fontLists, excluded;
    size_t limit = 0;
    double variantsScale = 1.0;
    bool quiet = false;
    glyph::TrainOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option except --quiet takes one value, which value() consumes. A trailing option
        // without a value ends in Usage, and so does an unknown option, after consuming its value.
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        const char *v = nullptr;
        if (arg == "--quiet") { quiet = true; continue; }
        if (!(v = value())) return Usage();
        // Numbers are parsed with atoi, atof and strtoul, so non-numeric text reads as 0. Train
        // rejects a zero projected dimension, and BuildPrototypes raises a prototype count below 1
        // to 1.
        if (arg == "--out") out = v;
        else if (arg == "--chars") charLists.push_back(v);
        else if (arg == "--fonts") fontLists.push_back(v);
        else if (arg == "--font-root") fontRoot = v;
        else if (arg == "--exclude") excluded.push_back(v);
        else if (arg == "--limit") limit = std::strtoul(v, nullptr, 10);
        else if (arg == "--variants-scale") variantsScale = std::atof(v);
        else if (arg == "--dims") options.projectedDims = std::atoi(v);
        else if (arg == "--prototypes") options.prototypesPerClass = std::atoi(v);
        else if (arg == "--axes") options.mqdfAxes = std::atoi(v);
        else if (arg == "--minor") options.minorVarianceFactor = std::atof(v);
        else return Usage();
    }
    if (out.empty() || charLists.empty() || fontLists.empty()) return Usage();

    for (const std::string &list : charLists)
        if (!glyph::ReadCharacterList(list, &options.classes, &error)) {
            std::cerr << "glyphtrain: " << error << "\n";
            return 1;
        }
    // Keeps the first N classes in list order. A limit of 0 means no limit.
    if (limit > 0 && options.classes.size() > limit) options.classes.resize(limit);
    std::vector<std::string> missing;
    std::vector<glyph::FontSpec> fonts;
    for (const std::string &list : fontLists)
        if (!glyph::ReadFontList(list, fontRoot, &fonts, &missing, &error)) {
            std::cerr << "glyphtrain: " << error << "\n";
            return 1;
        }
    // Missing fonts are only reported. Training goes on with the fonts that were found.
    for (const std::string &m : missing) std::cerr << "glyphtrain: font not installed, skipped: " << m << "\n";
    for (glyph::FontSpec &font : fonts) {
        bool skip = false;
        // A font is excluded only when its family exactly equals one of the --exclude names.
        for (const std::string &family : excluded) skip |= font.family == family;
        if (skip) continue;
        // Variants are scaled, rounded and kept at least 1. For example, 6 variants at scale 0.3
        // give 1.8 + 0.5, which truncates to 2.
        font.variants = std::max(1, int(font.variants * variantsScale + 0.5));
        options.fonts.push_back(font);
    }

    glyph::DictionaryTrainer trainer(options);
    std::vector<uint8_t> bytes;
    // Progress goes to stderr unless --quiet is given.
    if (!trainer.Train(&bytes, &error, quiet ? nullptr : &std::cerr)) {
        std::cerr << "glyphtrain: " << error << "\n";
        return 1;
    }
    // Writing to a .tmp file and renaming it means out is replaced only after the bytes are fully
    // written.
    const std::string temp = out + ".tmp";
    {
        // The inner scope closes the stream before the rename. The check after write catches a
        // failed write.
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!file) {
            std::cerr << "glyphtrain: cannot write " << temp << "\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::cerr << "glyphtrain: cannot rename " << temp << "\n";
        return 1;
    }
    if (!quiet) std::cerr << "glyphtrain: wrote " << out << " (" << bytes.size() << " bytes)\n";
    return 0;
}
