// The field rules alone: a card's printed lines with their true texts, put
// where they are printed on the flat card, go through line assignment and
// the field stage as the recognised lines of a scan would. What the rules
// get wrong here they get wrong whatever the reading; the rest of a card's
// misses are reading errors.
//
//   measure_field_rules DATA_DIR [--trace] < cards.txt > fields.txt
//
// Input, one card after another (tools/measure-field-rules.py writes it
// from the sample cards' truth files):
//   card ID TEMPLATE
//   line LEFT TOP RIGHT BOTTOM TEXT      (card pixels at 300 dpi, UTF-8)
//   end
// Each line is printed onto a light card with real glyphs, sized and spaced
// to its box, and read back without a fault. Output per card: "card ID", then "field INDEX TEXT" per reported value
// (INDEX as ObtainRecogResult numbers the fields), then "end".
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/FieldResult.h"
#include "api/RecognitionPipeline.h"
#include "api/templates/TemplateBuild.h"
#include "fields/address/AddressDictionary.h"
#include "image/BasicOperations.h"
#include "recog/LineRecognizer.h"
#include "fields/base/LineChars.h"
#include "fields/stage/FieldStage.h"
#include "platform/TextConvert.h"
#include "recog/LineReader.h"
#include "recog/RecognizerFacade.h"

namespace {

constexpr const char *kLatinFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char *kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct PrintedLine {
    PixelRect box;
    std::string text;
};

struct TruthCard {
    std::string id;
    int templateId = 1;
    std::vector<PrintedLine> lines;
};

bool IsAsciiPrintable(KXChar c) { return c > 0x20 && c < 0x7F; }

// One printed character: its ink box on the card; a word space has no box
// and no character, but the Latin text keeps it.
struct TruthChar {
    PixelRect box;
    KXChar code;
};

// Draws printed lines onto a card with real glyphs, so that the rules that
// judge a mark by its ink box or look at the pixels see what they would see
// on a scan: Latin text in a sans-serif face, the rest in a CJK face.
class CardPrinter {
public:
    CardPrinter(const std::string &latinFont, const std::string &cjkFont) {
        ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, latinFont.c_str(), 0, &latin_) == 0 &&
              FT_New_Face(lib_, cjkFont.c_str(), 0, &cjk_) == 0;
    }
    ~CardPrinter() {
        if (latin_) FT_Done_Face(latin_);
        if (cjk_) FT_Done_Face(cjk_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    CardPrinter(const CardPrinter &) = delete;
    CardPrinter &operator=(const CardPrinter &) = delete;
    bool Ready() const { return ok_; }

    // Prints `printed` into `card` (8-bit, light ground), the type sized to
    // the line's ink height and the pen spaced to its width; appends the
    // characters with their ink boxes.
    void Print(const PrintedLine &printed, CRawImage &card, std::vector<TruthChar> &chars) {
        const KXString text = Utf8ToUtf16(printed.text);
        const int size = std::max(6, printed.box.Height());
        double advance = 0;
        int ascent = 0;
        for (KXChar c : text) {
            FT_Face face = FaceFor(c, size);
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
            advance += face->glyph->advance.x / 64.0;
            if (c != u' ') ascent = std::max(ascent, static_cast<int>(face->glyph->metrics.horiBearingY / 64));
        }
        if (advance <= 0) return;
        const double scale = printed.box.Width() / advance;
        const int baseline = printed.box.top + ascent;
        double pen = 0;
        for (KXChar c : text) {
            FT_Face face = FaceFor(c, size);
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
            const int x0 = printed.box.left + static_cast<int>(pen * scale) + face->glyph->bitmap_left;
            const int y0 = baseline - face->glyph->bitmap_top;
            pen += face->glyph->advance.x / 64.0;
            if (c == u' ') {
                chars.push_back({PixelRect{x0, printed.box.top, x0 + 1, printed.box.bottom}, c});
                continue;
            }
            const PixelRect ink = Draw(face->glyph->bitmap, x0, y0, card);
            if (ink.IsEmpty()) continue;
            chars.push_back({ink, c});
        }
    }

private:
    FT_Face FaceFor(KXChar c, int size) {
        FT_Face face = c < 0x2E80 && FT_Get_Char_Index(latin_, c) != 0 ? latin_ : cjk_;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        return face;
    }

    // Darkens the card under the glyph; returns the box of its clear ink.
    static PixelRect Draw(const FT_Bitmap &bm, int x0, int y0, CRawImage &card) {
        int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= card.width || y >= card.height) continue;
                const int a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
                const int v = 235 - (235 - 25) * a / 255;
                card.rows[y][x] = static_cast<uint8_t>(std::min<int>(card.rows[y][x], v));
                if (a < 128) continue;
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
            }
        return l < r ? PixelRect{l, t, r, b} : PixelRect{};
    }

    FT_Library lib_ = nullptr;
    FT_Face latin_ = nullptr, cjk_ = nullptr;
    bool ok_ = false;
};

// A reader that reads every line without a fault: the printed characters
// whose centres lie in the line's rectangle, with their ink boxes, Latin
// letters, digits and marks as the line reader makes them, whatever the
// settings (a perfect reading needs no rule to keep out what cannot be
// there).
class TruthLineReader : public CLineReader {
public:
    TruthLineReader(CRecognizerFacade &recognizers, const CRawImage &card,
                    std::vector<TruthChar> chars)
        : CLineReader(recognizers, false), chars_(std::move(chars)) {
        StartCard(card);
    }

    int Read(LineResult &line) override {
        LineRecognition &rec = line.recognition;
        rec.ClearCharacters();
        rec.readings.clear();
        const CRawImage &card = Image();
        const PixelRect cut = line.rect.Intersection(PixelRect{0, 0, card.width, card.height});
        rec.lineRect = cut;
        if (cut.IsEmpty() || !Crop(card, rec.grayLine, cut)) return kRecogFailed;
        if (!Binarise(rec.grayLine, rec.binaryLine)) return kRecogFailed;
        for (const TruthChar &c : Within(cut)) {
            if (c.code == u' ') continue;
            // A sure reading, as the readers give it: the character far
            // ahead of anything else.
            CharResult r;
            r.codes[0] = static_cast<uint16_t>(c.code);
            r.distances[0] = 100;
            r.codes[1] = kRejectedCode;
            r.distances[1] = 1000;
            PixelRect box = c.box.Intersection(cut);
            box = HeightenBox(PixelRect{box.left - cut.left, box.top - cut.top, box.right - cut.left, box.bottom - cut.top}, cut.Height());
            InsertChar(rec, CharCount(rec), box, r, CharChoice{});
            if (IsAsciiPrintable(c.code)) rec.chars.back().source = CharSource::kLineReader;
        }
        return rec.chars.empty() ? kRecogFailed : kRecogSucceeded;
    }

    KXString LatinText(const LineRecognition &line) override {
        KXString text;
        for (const TruthChar &c : Within(line.lineRect))
            text.push_back(c.code == u' ' || IsAsciiPrintable(c.code) ? c.code : KXChar(0xFFFD));
        return text;
    }

private:
    static bool Binarise(const CRawImage &gray, CRawImage &binary) {
        if (binary.Create(gray.width, gray.height, 1, 300) != 1) return false;
        for (int y = 0; y < gray.height; ++y)
            for (int x = 0; x < gray.width; ++x) binary.SetBit(x, y, gray.rows[y][x] < 128);
        return true;
    }

    std::vector<TruthChar> Within(const PixelRect &rect) const {
        std::vector<TruthChar> found;
        for (const TruthChar &c : chars_) {
            const int cx = (c.box.left + c.box.right) / 2, cy = (c.box.top + c.box.bottom) / 2;
            if (cx >= rect.left && cx < rect.right && cy >= rect.top && cy < rect.bottom)
                found.push_back(c);
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const TruthChar &a, const TruthChar &b) { return a.box.left < b.box.left; });
        return found;
    }

    std::vector<TruthChar> chars_;
};

bool ReadCard(std::istream &in, TruthCard &card) {
    std::string row;
    card = TruthCard{};
    while (std::getline(in, row)) {
        std::istringstream words(row);
        std::string kind;
        words >> kind;
        if (kind == "card") {
            words >> card.id >> card.templateId;
        } else if (kind == "line") {
            PrintedLine l;
            words >> l.box.left >> l.box.top >> l.box.right >> l.box.bottom;
            std::getline(words >> std::ws, l.text);
            if (!l.text.empty() && l.box.Width() > 0 && l.box.Height() > 0) card.lines.push_back(l);
        } else if (kind == "end") {
            return !card.id.empty();
        }
    }
    return false;
}

std::vector<FieldResult> EmptyResults(const TemplateRecord &templ) {
    std::vector<FieldResult> results;
    const size_t n = std::min(static_cast<size_t>(std::max(templ.maxResultFields, 0)),
                              templ.fieldRecords.size());
    for (size_t i = 0; i < n; ++i) {
        FieldResult r;
        r.fieldType = templ.fieldRecords[i].fieldType;
        results.push_back(std::move(r));
    }
    return results;
}

}  // namespace

int main(int argc, char **argv) {
    const bool trace = argc == 3 && std::string(argv[2]) == "--trace";
    if (argc != 2 && !trace) {
        std::fprintf(stderr, "usage: measure_field_rules DATA_DIR [--trace] < cards.txt\n");
        return 2;
    }
    std::string dataDir = argv[1];
    if (dataDir.empty() || dataDir.back() != '/') dataDir.push_back('/');
    CAddressDictionary addresses;
    if (!addresses.ReadFromFolder(Utf8ToUtf16(dataDir).c_str()))
        std::fprintf(stderr, "measure_field_rules: no address dictionary in %s\n", dataDir.c_str());
    // No dictionaries: a line read again keeps what it holds.
    CRecognizerFacade recognizers;

    CardPrinter printer(kLatinFont, kCjkFont);
    if (!printer.Ready()) {
        std::fprintf(stderr, "measure_field_rules: cannot open %s or %s\n", kLatinFont, kCjkFont);
        return 1;
    }
    TruthCard card;
    while (ReadCard(std::cin, card)) {
        TemplateRecord templ;
        std::printf("card %s\n", card.id.c_str());
        if (BuildTemplateFor(0, card.templateId, templ)) {
            // The card the lines are printed on, large enough for all of them.
            int width = 1063, height = 638;
            for (const PrintedLine &p : card.lines) {
                width = std::max(width, p.box.right + 20);
                height = std::max(height, p.box.bottom + 20);
            }
            CRawImage printedCard;
            if (printedCard.Create(width, height, 8, 300) != 1) return 1;
            for (int y = 0; y < height; ++y) std::memset(printedCard.rows[y], 235, printedCard.rowStride);
            std::vector<LineResult> lines;
            std::vector<TruthChar> chars;
            for (const PrintedLine &p : card.lines) {
                printer.Print(p, printedCard, chars);
                LineResult line;
                line.rect = p.box;
                lines.push_back(line);
            }
            TruthLineReader reader(recognizers, printedCard, std::move(chars));
            for (LineResult &line : lines) (void)reader.Read(line);
            AssignmentSettings settings;
            settings.fieldRecords = &templ.fieldRecords;
            if (templ.hasSecondaryGeneral) settings.secondaryGeneral = templ.secondaryGeneralLine;
            settings.templateId = templ.templateId;
            std::vector<FieldResult> results = EmptyResults(templ);
            StoreFields(ReadFields(reader, addresses, lines, settings), results);
            // --trace: what line assignment made of every line.
            for (const LineResult &l : lines)
                if (trace)
                    std::fprintf(stderr, "%s field %2d score %4d [%d,%d,%d,%d] %s\n", card.id.c_str(),
                                 l.assignedField, l.fieldScore, l.rect.left, l.rect.top, l.rect.right,
                                 l.rect.bottom, Utf16ToUtf8(l.Text()).c_str());
            for (size_t f = 0; f < results.size(); ++f)
                for (const KXString &t : results[f].texts)
                    std::printf("field %zu %s\n", f, Utf16ToUtf8(t).c_str());
        }
        std::printf("end\n");
    }
    return 0;
}
