// Reads images of single text lines with the Latin line reader alone, to see
// what the network makes of a line and to check it against the reference
// decoder of tools/linereader.
#include <cstdio>
#include <string>

#include "image/RawImage.h"
#include "image/TrueColorToGray.h"
#include "platform/TextConvert.h"
#include "recog/LatinLineReader.h"
#include "tools/karvex/Cli.h"

namespace {

// One code point as UTF-8, through a one-unit engine string.
std::string CodePointUtf8(uint32_t cp) { return Utf16ToUtf8(KXString(1, KXChar(cp))); }

// The model defaults to the Latin line model file in the data folder; --model replaces the whole
// path.
int ReadLines(cli::Options &o) {
    bool ok = true;
    std::string model = cli::DataDir(o) + kLatinLineModelFile;
    cli::TakeOption(o.args, "--model", model, ok);
    if (!ok) return 2;
    if (o.args.empty()) return cli::Fail("read-line takes one or more LINE images", 2);
    CLatinLineReader reader;
    std::string reason;
    // Load fills reason when it fails, and the command stops before reading any line.
    if (!reader.Load(model, reason)) return cli::Fail("cannot use " + model + ": " + reason);

    // Images that cannot be used are counted, and any such image makes the exit code 1 while the
    // rest are still read.
    int failures = 0;
    for (const std::string &path : o.args) {
        CRawImage image;
        bool loaded = image.Load(KxFromUtf8(path).c_str());
        // Colour lines (and gray PNGs the Windows codecs widen to 24 bits) are read by their luma.
        if (loaded && image.bitsPerPixel == 24) loaded = ColorToGrayInPlace(image, kGrayLuma);
        // After conversion only 8-bit images are read; anything else counts as a failure.
        if (!loaded || image.bitsPerPixel != 8) {
            std::fprintf(stderr, "karvex: %s is not a gray or colour image\n", path.c_str());
            ++failures;
            continue;
        }
        std::vector<LatinChar> chars;
        // The row stride is passed so rows with padding are read correctly.
        const bool read = reader.Read(image.pixels, image.width, image.height, size_t(image.rowStride), chars);
        std::string text;
        // The line's text is the characters' code points in order, empty when nothing was read.
        for (const LatinChar &c : chars) text += CodePointUtf8(c.codePoint);
        if (!o.json) {
            // Text output prints "(not read)" when Read returns false, even if some characters
            // came back.
            std::printf("%s\t%s\n", path.c_str(), read ? text.c_str() : "(not read)");
            continue;
        }
        std::string json = "{\"image\":" + cli::JsonString(path) + ",\"read\":" + (read ? "true" : "false") +
                           ",\"text\":" + cli::JsonString(text) + ",\"chars\":[";
        for (size_t i = 0; i < chars.size(); ++i) {
            const LatinChar &c = chars[i];
            // The fixed part after the character: its column span, its probability, and the
            // opening of the candidate list.
            char numbers[96];
            std::snprintf(numbers, sizeof numbers, ",\"columns\":[%d,%d],\"p\":%.4f,\"candidates\":[", c.left,
                          c.right, c.probability);
            json += std::string(i ? "," : "") + "{\"char\":" + cli::JsonString(CodePointUtf8(c.codePoint)) +
                    ",\"ideograph\":" + (c.ideograph ? "true" : "false") + numbers;
            // Each candidate is a [character, probability] pair; the bracket that closes it is
            // part of the formatted number.
            for (int k = 0; k < c.candidateCount; ++k) {
                char p[32];
                std::snprintf(p, sizeof p, ",%.4f]", c.candidates[k].probability);
                json += std::string(k ? "," : "") + "[" + cli::JsonString(CodePointUtf8(c.candidates[k].codePoint)) + p;
            }
            // Closes the candidate list and the character object.
            json += "]}";
        }
        // Closes the chars array and the line's object, one JSON line per image.
        std::printf("%s]}\n", json.c_str());
    }
    return failures ? 1 : 0;
}

KARVEX_COMMAND(readLineCmd, "read-line", "[--model FILE] LINE.png...",
               "read images of single text lines with the Latin line reader alone", ReadLines);

}  // namespace
