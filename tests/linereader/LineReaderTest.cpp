// The Latin line reader: its model file checks, the network's two sets of
// loops, CTC decoding, hostile line crops, and the build's trained model on
// rendered lines it never saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "image/RawImage.h"
#include "image/TrueColorToGray.h"
#include "platform/KxText.h"
#include "recog/LatinLineReader.h"
#include "recog/LineInkImage.h"
#include "recog/LineNetworkLoops.h"
#include "tests/TestPrerequisites.h"
#include "tests/linereader/ModelBytes.h"

namespace {

// Class 0 is the blank that decoding skips; classes 2 and 3 read as 'a' and 'b'.
const std::vector<uint32_t> kAbAlphabet = {0, 0x3013, 'a', 'b'};

// Eight rows, one frame per column: "a" where the top half holds ink, "b"
// where the bottom half does, blank elsewhere.
ModelBytes TopBottomModel() {
    // Weight 127 with a scale of 1/127 acts as 1, so a column whose four top rows are full ink
    // scores 4 for 'a'.
    const int8_t one = 127;
    std::vector<int8_t> w(4 * 8, 0);
    // Weights are laid out by class times 8 plus row: class 2 sums rows 0 to 3, class 3 sums rows
    // 4 to 7, and classes 0 and 1 keep zero weights, so their scores are only their biases, 0.5
    // and -10.
    for (int r = 0; r < 4; ++r) w[2 * 8 + r] = one;
    for (int r = 4; r < 8; ++r) w[3 * 8 + r] = one;
    ModelBytes model(8, 1, kAbAlphabet);
    model.Columns().Conv1d(8, 4, 1, 1, false, false, w, {1, 1, 1.0f / 127, 1.0f / 127}, {0.5f, -10, 0, 0});
    return model;
}

// A network of the trained kind's shape with random weights.
ModelBytes RandomModel(uint32_t classes, unsigned seed) {
    // A fixed seed gives the same random network in every run; weights are uniform over -127 to
    // 127.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> q(-127, 127);
    const auto weights = [&](size_t n) {
        std::vector<int8_t> w(n);
        for (int8_t &v : w) v = int8_t(q(rng));
        return w;
    };
    const auto filled = [](size_t n, float v) { return std::vector<float>(n, v); };
    std::vector<uint32_t> alphabet = {0};
    // The classes above 1 map to 0x20 + c, so with 40 classes every code point stays below 128 and
    // prints through Text.
    for (uint32_t c = 1; c < classes; ++c) alphabet.push_back(c == 1 ? 0x3013 : 0x20 + c);
    ModelBytes model(32, 4, alphabet);
    // Each weight count is inputs times outputs times kernel, 8 * 9, then 12 * 8 * 9 and 16 * 12 *
    // 9, and the first Conv1d takes 16 * 4 = 64 inputs, so the layers chain.
    model.Conv2d(1, 8, 2, 2, true, weights(8 * 9), filled(8, 0.01f), filled(8, 0.0f))
        .Conv2d(8, 12, 1, 1, true, weights(12 * 8 * 9), filled(12, 0.004f), filled(12, 0.01f))
        .MaxPool(2, 2)
        .Conv2d(12, 16, 1, 1, true, weights(16 * 12 * 9), filled(16, 0.003f), filled(16, 0.0f))
        .MaxPool(2, 1)
        .Columns()
        .Conv1d(16 * 4, 24, 1, 1, true, false, weights(24 * 64), filled(24, 0.004f), filled(24, 0.0f))
        .Conv1d(24, 24, 3, 2, true, true, weights(24 * 24 * 3), filled(24, 0.003f), filled(24, 0.0f))
        .Conv1d(24, classes, 1, 1, false, false, weights(size_t(classes) * 24), filled(classes, 0.01f),
                filled(classes, 0.0f));
    return model;
}

// The reader is returned even when loading failed; the failure shows up as a test error carrying
// the reason.
CLatinLineReader Loaded(const std::vector<uint8_t> &file) {
    CLatinLineReader reader;
    std::string reason;
    EXPECT_TRUE(reader.LoadBytes(file.data(), file.size(), reason)) << reason;
    return reader;
}

std::string Text(const std::vector<LatinChar> &chars) {
    std::string text;
    // Code points from 128 up become '?', so the text compares as plain ASCII.
    for (const LatinChar &c : chars) text += c.codePoint < 128 ? char(c.codePoint) : '?';
    return text;
}

TEST(LineReaderModel, RefusesDamagedFilesWithAReason) {
    const std::vector<uint8_t> good = TopBottomModel().File();
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "too short"});
    // Dropping 7 bytes, or adding a single byte, both count as truncated, so the file length must
    // match exactly.
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 7), "truncated"});
    std::vector<uint8_t> bytes = good;
    bytes.push_back(0);
    cases.push_back({"padded", bytes, "truncated"});
    bytes = good;
    bytes[0] = 'X';
    cases.push_back({"magic", bytes, "bad magic"});
    cases.push_back({"version", TopBottomModel().File(2), "version 2"});
    bytes = good;
    // One flipped bit inside the file must be caught by the checksum.
    bytes[30] ^= 0x40;
    cases.push_back({"flipped bit", bytes, "checksum"});
    // The ones below carry a correct checksum, so the field checks must catch them.
    ModelBytes nanBias(8, 1, kAbAlphabet);
    nanBias.Columns().Conv1d(8, 4, 1, 1, false, false, std::vector<int8_t>(32, 1), {1, 1, 1, 1},
                             {0, NAN, 0, 0});
    cases.push_back({"NaN bias", nanBias.File(), "not a finite number"});
    ModelBytes wrongIn(8, 1, kAbAlphabet);
    // An input size of 7 does not chain to the model's 8 rows.
    wrongIn.Columns().Conv1d(7, 4, 1, 1, false, false, std::vector<int8_t>(28, 1), {1, 1, 1, 1},
                             {0, 0, 0, 0});
    cases.push_back({"layer sizes that do not chain", wrongIn.File(), "bad conv1d"});
    ModelBytes wrongOut(8, 1, kAbAlphabet);
    // Five scores for a four-class alphabet.
    wrongOut.Columns().Conv1d(8, 5, 1, 1, false, false, std::vector<int8_t>(40, 1), {1, 1, 1, 1, 1},
                              {0, 0, 0, 0, 0});
    cases.push_back({"scores for another alphabet", wrongOut.File(), "one score per class"});
    ModelBytes noColumns(8, 1, kAbAlphabet);
    // Without a Columns step the network never reaches per-class scores.
    noColumns.MaxPool(2, 1);
    cases.push_back({"no column step", noColumns.File(), "one score per class"});
    ModelBytes unknown(8, 1, kAbAlphabet);
    unknown.RawU32(9);  // a layer count of 0 followed by junk
    cases.push_back({"no layers", unknown.File(), "layer count"});
    ModelBytes badAlphabet(8, 1, {0, 0x3013, 0x110000});
    cases.push_back({"code point out of range", badAlphabet.File(), "bad alphabet"});
    // A height of 300 is refused by the header check.
    ModelBytes badHeader(300, 1, kAbAlphabet);
    cases.push_back({"height out of range", badHeader.File(), "bad header"});
    // One extra u32 follows the last layer.
    bytes = TopBottomModel().RawU32(0).File();
    cases.push_back({"bytes after the last layer", bytes, "after the last layer"});
    // A conv1d record cut short inside its weights.
    bytes = good;
    // This cuts 12 bytes, writes bytes.size() - 12 little-endian into bytes 8 to 11, adds four
    // bytes back and reseals, so the file passes the length and checksum checks and only the
    // cut-short conv1d record is left for the loader to refuse.
    bytes.resize(bytes.size() - 4 - 8);
    const uint32_t payload = uint32_t(bytes.size() - 12);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = uint8_t(payload >> (8 * i));
    bytes.resize(bytes.size() + 4);
    ModelBytes::Reseal(bytes);
    cases.push_back({"record past the payload", bytes, "past the end"});

    // Each refusal must give a reason containing the expected phrase, leave the reader unloaded,
    // and make a later Read of a 4 x 8 crop fail.
    for (const Case &c : cases) {
        CLatinLineReader reader;
        std::string reason;
        EXPECT_FALSE(reader.LoadBytes(c.bytes.data(), c.bytes.size(), reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_FALSE(reader.IsLoaded()) << c.what;
        std::vector<LatinChar> chars;
        const uint8_t gray[8 * 4] = {0};
        EXPECT_FALSE(reader.Read(gray, 4, 8, 4, chars)) << c.what;
    }
}

TEST(LineReaderModel, MissingFileIsRefused) {
    CLatinLineReader reader;
    std::string reason;
    EXPECT_FALSE(reader.Load(std::string(KARVEX_SOURCE_DIR) + "/no/such/model.kxl", reason));
    EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
}

// The model reads each column on its own: ink in the top four rows scores 'a', ink in the bottom
// four scores 'b'.
TEST(LineReaderDecoding, RunsOfOneClassBecomeCharactersWithColumnsAndCandidates) {
    const CLatinLineReader reader = Loaded(TopBottomModel().File());
    // 12 x 8, white, with ink: top of columns 2-3, bottom of 6, top of 9-10.
    std::vector<uint8_t> gray(12 * 8, 255);
    const auto ink = [&](int x, int firstRow) {
        for (int y = firstRow; y < firstRow + 4; ++y) gray[size_t(y) * 12 + x] = 0;
    };
    // Columns 2 and 3 read as 'a', column 6 as 'b', and columns 9 and 10 as 'a'; the blank columns
    // between them split the runs into three characters.
    ink(2, 0), ink(3, 0), ink(6, 4), ink(9, 0), ink(10, 0);
    std::vector<LatinChar> chars;
    ASSERT_TRUE(reader.Read(gray.data(), 12, 8, 12, chars));
    ASSERT_EQ(Text(chars), "aba");
    // A character's right column is exclusive: the run over columns 2 and 3 gives 2 to 4.
    const int columns[3][2] = {{2, 4}, {6, 7}, {9, 11}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chars[i].left, columns[i][0]) << i;
        EXPECT_EQ(chars[i].right, columns[i][1]) << i;
        EXPECT_FALSE(chars[i].ideograph);
        // Four classes less the blank leave three candidates, and the first candidate repeats the
        // character itself.
        ASSERT_EQ(chars[i].candidateCount, 3);  // every class but the blank
        EXPECT_EQ(chars[i].candidates[0].codePoint, chars[i].codePoint);
        EXPECT_FLOAT_EQ(chars[i].candidates[0].probability, chars[i].probability);
        EXPECT_GT(chars[i].candidates[0].probability, chars[i].candidates[1].probability);
    }
    // Scores 4 against the blank's 0.5 and the other letter's 0.
    EXPECT_NEAR(chars[0].probability, std::exp(4.0) / (std::exp(4.0) + std::exp(0.5) + 1 + std::exp(-10.0)),
                1e-4);

    // A blank line reads as nothing, and is still read.
    std::vector<uint8_t> white(12 * 8, 255);
    // A blank line counts as read, but yields no characters.
    EXPECT_TRUE(reader.Read(white.data(), 12, 8, 12, chars));
    EXPECT_TRUE(chars.empty());
}

TEST(LineReaderNetwork, PortableAndAvx2LoopsAgree) {
    const CLatinLineReader reader = Loaded(RandomModel(40, 7).File());
    // The reader is loaded before the skip, so a broken model still fails on processors without
    // AVX2.
    if (!Avx2LineNetworkLoops()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(3);
    // The widths cover one column, partial groups of four and long lines.
    for (int columns : {1, 3, 4, 17, 64, 301}) {
        std::vector<float> ink(size_t(32) * columns);
        for (float &v : ink) v = float(rng() % 1000) / 1000.0f;
        std::vector<float> portable, avx2;
        const int frames = reader.Network().Run(ink.data(), columns, portable, PortableLineNetworkLoops());
        // Frames are columns divided by 4, rounded up: 17 columns give 5 frames.
        ASSERT_EQ(frames, (columns + 3) / 4);
        ASSERT_EQ(reader.Network().Run(ink.data(), columns, avx2, *Avx2LineNetworkLoops()), frames);
        ASSERT_EQ(portable.size(), avx2.size());
        for (size_t i = 0; i < portable.size(); ++i)
            ASSERT_NEAR(portable[i], avx2[i], 1e-4f * (1 + std::fabs(portable[i]))) << columns << " " << i;
        std::vector<LatinChar> a, b;
        CLatinLineReader::Decode(reader.Network(), portable, frames, a);
        CLatinLineReader::Decode(reader.Network(), avx2, frames, b);
        EXPECT_EQ(Text(a), Text(b)) << columns;
    }
}

TEST(LineReaderNetwork, HostileCropsAreReadOrRefusedQuickly) {
    const CLatinLineReader reader = Loaded(RandomModel(40, 11).File());
    struct Case {
        int width, height;
        uint8_t gray;
        bool read;
    };
    // Crops of 1 x 1 up to 400 x 30, about 427 network columns, are read, while 300 x 1 (9600
    // columns) and 20000 x 30 are refused; 30 x 20000 still gets its single column and is read.
    const Case cases[] = {
        {1, 1, 0, true},        {1, 30, 255, true},  {300, 1, 0, false},  // one row: 9600 columns
        {20000, 30, 0, false},  {20000, 1, 90, false}, {30, 20000, 0, true},
        {400, 30, 0, true},     {400, 30, 255, true},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> gray(size_t(c.width) * c.height, c.gray);
        std::vector<LatinChar> chars;
        EXPECT_EQ(reader.Read(gray.data(), c.width, c.height, size_t(c.width), chars), c.read)
            << c.width << " x " << c.height;
        // Any character returned must span at least one column inside the crop.
        for (const LatinChar &ch : chars) {
            EXPECT_GE(ch.left, 0);
            EXPECT_LE(ch.right, c.width);
            EXPECT_LT(ch.left, ch.right);
        }
    }
    std::vector<LatinChar> chars;
    // Null pixels, zero width and negative height are refused.
    EXPECT_FALSE(reader.Read(nullptr, 10, 10, 10, chars));
    const uint8_t one = 0;
    EXPECT_FALSE(reader.Read(&one, 0, 1, 1, chars));
    EXPECT_FALSE(reader.Read(&one, 1, -1, 1, chars));
}

TEST(LineReaderInk, LevelsAndResizeFollowTheTrainingArithmetic) {
    // A crop already at the network's height keeps its columns, ink 1 on paper 0.
    std::vector<uint8_t> gray(32 * 10, 200);
    for (int y = 0; y < 32; ++y) gray[size_t(y) * 10 + 4] = 20;
    std::vector<float> ink;
    // With only two gray levels, the darker becomes ink 1 and the lighter paper 0.
    ASSERT_EQ(PrepareLineInk(gray.data(), 10, 32, 10, 32, ink), 10);
    EXPECT_FLOAT_EQ(ink[4], 1.0f);
    EXPECT_FLOAT_EQ(ink[3], 0.0f);
    // Half height: twice the columns' share per row, halves rounded up.
    EXPECT_EQ(LineInkColumns(10, 64, 32), 5);
    EXPECT_EQ(LineInkColumns(3, 2, 32), 48);
    EXPECT_EQ(LineInkColumns(1, 3, 32), 11);  // 10.67
    EXPECT_EQ(LineInkColumns(1, 64, 32), 1);  // 0.5 rounds up
    EXPECT_EQ(LineInkColumns(1, 65, 32), 1);  // never below one column
    EXPECT_EQ(LineInkColumns(0, 10, 32), 0);
}

// The build's trained model, and the lines of tests/linereader/lines:
// rendered in fonts kept out of training, with texts on no sample card.
class LineReaderTrainedModel : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string model = testenv::BuildDataFolder() + kLatinLineModelFile;
        // A missing model file is handed to KX_SKIP_UNLESS_CI, and the load is never tried.
        if (!std::ifstream(model).good()) KX_SKIP_UNLESS_CI() << "no " << model;
        std::string reason;
        ASSERT_TRUE(reader.Load(model, reason)) << reason;
    }
    // A test line as an 8-bit image (the Windows codecs hand gray PNGs back
    // as 24-bit; luma keeps the gray values exact).
    static void LoadLine(const std::string &file, CRawImage &image) {
        ASSERT_TRUE(image.Load(KxFromUtf8(kFolder + file).c_str())) << file;
        if (image.bitsPerPixel == 24) {
            ASSERT_TRUE(ColorToGrayInPlace(image, kGrayLuma)) << file;
        }
        ASSERT_EQ(image.bitsPerPixel, 8) << file;
    }
    static inline const std::string kFolder = std::string(KARVEX_SOURCE_DIR) + "/tests/linereader/lines/";
    CLatinLineReader reader;
};

TEST_F(LineReaderTrainedModel, ReadsRenderedLines) {
    // Each entry is a file name, a tab and the expected text; empty lines, lines starting with '#'
    // and lines without a tab are skipped.
    std::ifstream list(kFolder + "expected.tsv");
    ASSERT_TRUE(list.good());
    std::string line;
    int lines = 0, exact = 0;
    long long chars = 0, errors = 0;
    while (std::getline(list, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        const std::string file = line.substr(0, tab), expected = line.substr(tab + 1);
        CRawImage image;
        ASSERT_NO_FATAL_FAILURE(LoadLine(file, image));
        std::vector<LatinChar> read;
        ASSERT_TRUE(reader.Read(image.pixels, image.width, image.height, size_t(image.rowStride), read));
        std::u32string got, want;
        for (const LatinChar &c : read) got += char32_t(c.codePoint);
        // The expected UTF-8 text becomes code points, so it compares with the reader's output one
        // character at a time.
        for (KXChar c : KxFromUtf8(expected)) want += char32_t(c);
        // Edit distance against the expected text.
        std::vector<int> d(got.size() + 1);
        for (size_t j = 0; j <= got.size(); ++j) d[j] = int(j);
        for (size_t i = 1; i <= want.size(); ++i) {
            int diagonal = d[0];
            d[0] = int(i);
            for (size_t j = 1; j <= got.size(); ++j) {
                const int up = d[j];
                d[j] = std::min({d[j] + 1, d[j - 1] + 1, diagonal + (want[i - 1] == got[j - 1] ? 0 : 1)});
                diagonal = up;
            }
        }
        ++lines;
        exact += d[got.size()] == 0;
        errors += d[got.size()];
        chars += static_cast<long long>(want.size());
    }
    ASSERT_GT(lines, 0);
    // Accuracy pools errors over all characters, so 3 errors in 60 characters gives exactly the
    // 0.95 that passes.
    const double accuracy = 1.0 - double(errors) / double(chars);
    // RecordProperty attaches the figure to the test's result output.
    RecordProperty("accuracy", std::to_string(accuracy));
    EXPECT_GE(accuracy, 0.95) << exact << " of " << lines << " lines exact";
}

// A line read in place on a larger image: columns from the line's left edge,
// nothing from beyond its ends, refusals for what is no 8-bit line.
TEST_F(LineReaderTrainedModel, ReadsALineInPlaceOnItsImage) {
    CRawImage line;
    ASSERT_NO_FATAL_FAILURE(LoadLine("line00.png", line));
    // The line on white paper, 60 columns in.
    CRawImage page;
    // The page is 120 columns wider than the line; the line is copied 60 columns in, and every
    // other pixel is white.
    ASSERT_TRUE(page.Create(line.width + 120, line.height, 8, 300));
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            page.pixels[size_t(y) * size_t(page.rowStride) + size_t(x)] =
                x >= 60 && x < 60 + line.width ? line.pixels[size_t(y) * size_t(line.rowStride) + size_t(x - 60)] : 255;

    std::vector<LatinChar> whole, half;
    // Columns are counted from the rect's left edge, not the page's, so character spans stay
    // within 0 to line.width.
    ASSERT_TRUE(reader.ReadWithin(page, PixelRect{60, 0, 60 + line.width, line.height}, whole));
    ASSERT_TRUE(reader.ReadWithin(page, PixelRect{60, 0, 60 + line.width / 2, line.height}, half));
    ASSERT_GT(whole.size(), 4u);
    EXPECT_LT(half.size(), whole.size());
    for (const LatinChar &c : whole) {
        EXPECT_GE(c.left, 0);
        EXPECT_LE(c.right, line.width);
    }
    // Reading half the line returns nothing beyond that half.
    for (const LatinChar &c : half) EXPECT_LE(c.right, line.width / 2);

    std::vector<LatinChar> none;
    // A rect wholly right of the page, an empty image and a 1-bit image are all refused, and none
    // stays empty.
    EXPECT_FALSE(reader.ReadWithin(page, PixelRect{page.width, 0, page.width + 50, line.height}, none));
    EXPECT_FALSE(reader.ReadWithin(CRawImage(), PixelRect{0, 0, 10, 10}, none));
    CRawImage binary;
    ASSERT_TRUE(binary.Create(50, 20, 1, 300));
    EXPECT_FALSE(reader.ReadWithin(binary, PixelRect{0, 0, 50, 20}, none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
