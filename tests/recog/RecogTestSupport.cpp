/*
 * Sets up the recognition tests: a scratch folder per process under the temp folder, dictionary
 * files whose header may declare a size other than the bytes written, and a facade pointed at the
 * fake kernel folder and that data folder. It also draws white images with black boxes, thresholds
 * them to 1 bit, and builds lenient line settings. UseFakeRecognizers writes its folder once per
 * process and reuses it on later calls.
 */
#include "RecogTestSupport.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kernel/GlyphDictionaryFormat.h"

namespace recogtest {

std::string MakeScratchFolder(const std::string &tag) {
    std::filesystem::path base = std::filesystem::temp_directory_path() /
                                 ("karvex-recog-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    // The trailing '/' lets callers append a file name directly.
    return base.string() + "/";
}

void WriteDictionary(const std::string &path, uint32_t declaredSize, uint32_t actualSize) {
    // At least one byte, so data() is valid when actualSize is 0; the header copy is cut to the
    // buffer, so a file shorter than the header holds only its first bytes.
    std::vector<uint8_t> bytes(std::max<uint32_t>(actualSize, 1), 0);
    glyph::GlyphDictionaryHeader h{};
    std::memcpy(h.magic, glyph::kDictionaryMagic, sizeof h.magic);
    h.version = glyph::kDictionaryVersion;
    h.headerSize = glyph::kDictionaryHeaderSize;
    h.totalSize = declaredSize;
    std::memcpy(bytes.data(), &h, std::min<size_t>(sizeof h, bytes.size()));
    std::FILE *f = std::fopen(path.c_str(), "wb");
    // A file that cannot be created stops the whole test process.
    if (!f) std::abort();
    // Writes actualSize bytes, not the buffer size: 0 gives an empty file.
    std::fwrite(bytes.data(), 1, actualSize, f);
    std::fclose(f);
}

std::string UseFakeRecognizers(CRecognizerFacade &recognizers) {
    // Static, so the dictionaries are written only on the first call.
    static std::string folder;
    if (folder.empty()) {
        folder = MakeScratchFolder("data");
        for (const char *name : {"pntTVPENPDAKX.lib", "talvrenxingkai.lib", "KXCompany.lib"})
            WriteDictionary(folder + name, 4096, 4096);
    }
    // Whatever the recognisers loaded before is let go first.
    recognizers.FreeAll();
    recognizers.SetKernelModuleFolder(RECOG_FAKE_KERNEL_DIR);
    recognizers.SetDataFolder(folder);
    return folder;
}

CRawImage DrawBoxes(int width, int height, const std::vector<PixelRect> &ink) {
    CRawImage img;
    if (!img.Create(width, height, 8, 300)) return img;
    for (int y = 0; y < height; ++y) std::memset(img.rows[y], 255, static_cast<size_t>(width));
    // Rectangles are half-open and clipped to the image: {30, 2, 40, 12} blackens x 30..39 and y
    // 2..11.
    for (const PixelRect &r : ink)
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, width); ++x) img.rows[y][x] = 0;
    return img;
}

int CThresholdStep::Process(CRawImage &image) {
    // Other inputs return 0 and leave the image as it was.
    if (image.IsEmpty() || image.bitsPerPixel != 8) return 0;
    CRawImage out;
    if (!out.Create(image.width, image.height, 1, 300)) return 0;
    for (int y = 0; y < image.height; ++y) {
        // The whole stride is cleared, so padding bits past the width stay 0.
        std::memset(out.rows[y], 0, static_cast<size_t>(out.rowStride));
        // Value 127 becomes a set bit; 128 does not.
        for (int x = 0; x < image.width; ++x)
            if (image.rows[y][x] < 128) out.SetBit(x, y, true);
    }
    image.TakePixels(out);
    return 1;
}

// Wide limits, so nearly any drawn box passes the size checks.
LineSettings TestLineSettings(int range, std::vector<CandidateRule> rules) {
    LineSettings s;
    s.minChars = 1;
    s.maxChars = 150;
    s.minCharWidth = 1;
    s.maxCharWidth = 200;
    s.minCharHeight = 1;
    s.maxCharHeight = 200;
    s.maxGapSum = 20;
    s.minAspect = 5;
    s.maxAspect = 180;
    s.splitAspect = 160;
    s.shapeAspect = 180;
    s.mergeByRecognition = true;
    SegmentStrategy strategy;
    strategy.method = SegmentMethod::kComponents;
    strategy.steps.emplace_back(kStepGrayToBinary, std::make_unique<CThresholdStep>());
    s.strategies.push_back(std::move(strategy));
    RecognizerSetting setting;
    setting.subtype = 12;
    setting.range = range;
    setting.rules = std::move(rules);
    s.recognizerSettings = {setting};
    return s;
}

void SetUpTestLine(LineRecognition &rec, int range, std::vector<CandidateRule> rules) {
    rec.settings = Share(TestLineSettings(range, std::move(rules)));
}

}  // namespace recogtest
