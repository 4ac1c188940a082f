/*
 * Builds the shared test material: the fonts found at three fixed system paths, the small class
 * list, dictionaries trained from them, and single rendered crops. SmallDictionary trains at most
 * once per process. It reuses bytes cached in a temp file named after the executable's size and
 * modification time, so a rebuilt executable trains afresh.
 */
#include "TestDictionary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "kernel/train/DictionaryTrainer.h"

namespace glyphtest {
namespace {

// Only paths that stat finds are kept, in the order listed, so a font index points to a different
// font when an earlier one is absent; the family is the path itself.
std::vector<glyph::FontSpec> TestFonts(int variants) {
    const char *paths[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/arphic/uming.ttc"};
    std::vector<glyph::FontSpec> fonts;
    for (const char *p : paths) {
        struct stat st;
        if (stat(p, &st) != 0) continue;
        glyph::FontSpec f;
        f.path = p;
        f.variants = variants;
        f.family = p;
        fonts.push_back(f);
    }
    return fonts;
}

}  // namespace

const std::vector<uint16_t> &SmallClassList() {
    static const std::vector<uint16_t> classes = [] {
        std::vector<uint16_t> c;
        for (char ch = '0'; ch <= '9'; ++ch) c.push_back(uint16_t(ch));
        for (char ch = 'A'; ch <= 'Z'; ++ch) c.push_back(uint16_t(ch));
        for (char ch = 'a'; ch <= 'z'; ++ch) c.push_back(uint16_t(ch));
        // Both ASCII and full-width forms of the marks are included.
        for (char16_t ch : std::u16string(u"@.-:()/,，。：（）—")) c.push_back(uint16_t(ch));
        for (char16_t ch : std::u16string(u"一二三王李张公司电话地址有限科技北京上海")) c.push_back(uint16_t(ch));
        return c;
    }();
    return classes;
}

std::vector<uint8_t> TrainSmall(const std::vector<uint16_t> &classes, int variants) {
    glyph::TrainOptions options;
    options.classes = classes;
    options.fonts = TestFonts(variants);
    options.projectedDims = 48;
    options.coarseDims = 16;
    options.mqdfAxes = 4;
    std::vector<uint8_t> bytes;
    std::string error;
    // Returns empty bytes when no font was found or training failed, so callers test only for
    // emptiness.
    if (options.fonts.empty() || !glyph::DictionaryTrainer(options).Train(&bytes, &error, nullptr)) bytes.clear();
    return bytes;
}

// Every test runs in its own process; the trained bytes are kept in a file
// named after this executable's build so that each process need not retrain.
const std::vector<uint8_t> &SmallDictionary() {
    static const std::vector<uint8_t> bytes = [] {
        struct stat self;
        std::string cache;
        // When /proc/self/exe cannot be read, there is no cache name and each process trains for
        // itself.
        if (stat("/proc/self/exe", &self) == 0)
            cache = "/tmp/karvex-kernel-test-" + std::to_string(self.st_size) + "-" +
                    std::to_string(self.st_mtime) + ".lib";
        if (!cache.empty()) {
            std::ifstream in(cache, std::ios::binary);
            std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A missing or empty cache file falls through to training.
            if (!kept.empty()) return kept;
        }
        std::vector<uint8_t> trained = TrainSmall(SmallClassList(), 5);
        if (!cache.empty() && !trained.empty()) {
            // The file is written under a name suffixed with the process id and then renamed into
            // place, so test processes running side by side never read a half-written cache; a
            // failed write removes the temporary file.
            const std::string temp = cache + "." + std::to_string(getpid());
            std::ofstream out(temp, std::ios::binary);
            out.write(reinterpret_cast<const char *>(trained.data()), std::streamsize(trained.size()));
            out.close();
            if (out) std::rename(temp.c_str(), cache.c_str());
            else std::remove(temp.c_str());
        }
        return trained;
    }();
    return bytes;
}

bool RenderCrop(uint16_t code, int pixelSize, glyph::GrayCrop *crop, int fontIndex) {
    // The variant count plays no part in which fonts are listed.
    const std::vector<glyph::FontSpec> fonts = TestFonts(1);
    if (fontIndex >= int(fonts.size())) return false;
    glyph::GlyphRenderer renderer;
    if (!renderer.Open(fonts[fontIndex].path, fonts[fontIndex].faceIndex)) return false;
    // The seed depends only on code and size, so each call renders the same crop; 'A' (65) at 30
    // pixels gives 65 * 31 + 30 = 2045.
    glyph::SampleRandom random(code * 31u + pixelSize);
    glyph::RenderParams params;
    params.pixelSize = pixelSize;
    return renderer.Render(code, params, random, crop);
}

}  // namespace glyphtest
