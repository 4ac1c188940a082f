#include "TestDictionary.h"

#include <sys/stat.h>

#include "kernel/train/DictionaryTrainer.h"

namespace glyphtest {
namespace {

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
    if (options.fonts.empty() || !glyph::DictionaryTrainer(options).Train(&bytes, &error, nullptr)) bytes.clear();
    return bytes;
}

const std::vector<uint8_t> &SmallDictionary() {
    static const std::vector<uint8_t> bytes = TrainSmall(SmallClassList(), 5);
    return bytes;
}

bool RenderCrop(uint16_t code, int pixelSize, glyph::GrayCrop *crop, int fontIndex) {
    const std::vector<glyph::FontSpec> fonts = TestFonts(1);
    if (fontIndex >= int(fonts.size())) return false;
    glyph::GlyphRenderer renderer;
    if (!renderer.Open(fonts[fontIndex].path, fonts[fontIndex].faceIndex)) return false;
    glyph::SampleRandom random(code * 31u + pixelSize);
    glyph::RenderParams params;
    params.pixelSize = pixelSize;
    return renderer.Render(code, params, random, crop);
}

}  // namespace glyphtest
