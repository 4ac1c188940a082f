// ocr: preprocessing, layout and general-line recognition of one card image,
// printing every line with its character boxes and confidences.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/TextConvert.h"
#include "image/RawImage.h"
#include "api/templates/TemplateBuild.h"
#include "layout/LayoutTextLines.h"
#include "recog/CandidateScoring.h"
#include "recog/GeneralRecog.h"
#include "recog/LineRecognizer.h"
#include "sideline/OrientationDetector.h"
#include "tools/karvex/Cli.h"

namespace {

std::string Utf8(const KXString &text) { return Utf16ToUtf8(text); }

std::string RectJson(const PixelRect &r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

void DrawRect(CRawImage &img, const PixelRect &rect, uint8_t blue, uint8_t green, uint8_t red) {
    const int l = std::max(rect.left, 0);
    const int t = std::max(rect.top, 0);
    const int r = std::min(rect.right, img.width) - 1;
    const int b = std::min(rect.bottom, img.height) - 1;
    if (l > r || t > b) return;
    auto put = [&](int x, int y) {
        uint8_t *p = img.rows[y] + 3 * x;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    };
    for (int x = l; x <= r; ++x) {
        put(x, t);
        put(x, b);
    }
    for (int y = t; y <= b; ++y) {
        put(l, y);
        put(r, y);
    }
}

// 24-bit copy of an 8-bit image for drawing on.
bool ColourCopy(const CRawImage &gray, CRawImage &out) {
    if (gray.IsEmpty() || gray.bitsPerPixel != 8 || !out.Create(gray.width, gray.height, 24, 300))
        return false;
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            uint8_t v = gray.rows[y][x];
            uint8_t *p = out.rows[y] + 3 * x;
            p[0] = p[1] = p[2] = v;
        }
    return true;
}

int Ocr(cli::Options &o) {
    bool ok = true;
    std::string value, overlay;
    int source = 0, templateId = 1;
    if (cli::TakeOption(o.args, "--source", value, ok) && !cli::ParseInt(value, source))
        return cli::Fail("--source needs a number", 2);
    if (cli::TakeOption(o.args, "--template", value, ok) &&
        (!cli::ParseInt(value, templateId) || templateId < 0 || templateId > 3))
        return cli::Fail("--template needs 0..3", 2);
    cli::TakeOption(o.args, "--overlay", overlay, ok);
    if (!ok || o.args.size() != 1) return cli::Fail("ocr takes one IMAGE argument", 2);

    SetRecognizerDataFolder(cli::DataDir(o));
    // Camera chains turn the card by reading it.
    RegisterOrientationHooks(cli::DataDir(o));
    CRawImage card;
    if (!card.Load(Utf8ToUtf16(o.args[0]).c_str())) return cli::Fail("cannot read " + o.args[0]);
    // Settings come from the template the engine would use for this source
    // and template id.
    TemplateRecord tpl;
    if (!BuildTemplateFor(source, templateId, tpl))
        return cli::Fail("unknown capture source " + std::to_string(source) +
                             " (use 0, 1, 10, 11 or 12)",
                         2);
    tpl.steps.ScaleToImage(std::max(card.width, card.height), std::min(card.width, card.height));
    tpl.steps.Run(card);
    if ((card.bitsPerPixel == 24 && !card.ColorToGray(nullptr, kGrayDropRedStamps)) ||
        (card.bitsPerPixel == 1 && !card.BinaryToGray(nullptr)) || card.IsEmpty() ||
        card.bitsPerPixel != 8)
        return cli::Fail("preprocessing left no image");

    ScaleTemplate(tpl, std::max(card.width, card.height), std::min(card.width, card.height));
    std::vector<TextLine> lines, columns;
    CRawImage recognitionImage;
    LayoutTextLines(columns, card, templateId, recognitionImage, tpl.layout, lines);
    if (recognitionImage.IsEmpty() && !recognitionImage.CopyFrom(card))
        return cli::Fail("no memory for the recognition image");
    const LineResult &general = tpl.generalLine;

    CRawImage drawing;
    bool draw = !overlay.empty() && ColourCopy(recognitionImage, drawing);
    std::string json = "{\"width\":" + std::to_string(card.width) +
                       ",\"height\":" + std::to_string(card.height) + ",\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i) {
        LineResult line = general;
        line.AssignLayout(lines[i]);
        RecognizeLine(line, recognitionImage);
        const LineRecognition &rec = line.recognition;
        std::string text = Utf8(line.Text());
        std::string chars;
        for (size_t k = 0; k < rec.charBoxes.size() && k < rec.charResults.size(); ++k) {
            const PixelRect &b = rec.charBoxes[k];
            const CharResult &r = rec.charResults[k];
            const PixelRect onCard = b.Shifted(rec.lineRect.left, rec.lineRect.top);
            std::string c = (r.codes[0] && r.codes[0] != kRejectedCode)
                                ? Utf8(KXString(1, static_cast<KXChar>(r.codes[0])))
                                : std::string();
            chars += std::string(k ? "," : "") + "{\"text\":" + cli::JsonString(c) +
                     ",\"box\":" + RectJson(onCard) +
                     ",\"confidence\":" + std::to_string(CandidateConfidence(r, 0)) + "}";
            if (draw) DrawRect(drawing, onCard, 0, 0, 255);
        }
        if (draw) DrawRect(drawing, line.rect, 255, 0, 0);
        if (o.json) {
            json += std::string(i ? "," : "") + "{\"text\":" + cli::JsonString(text) +
                    ",\"rect\":" + RectJson(line.rect) +
                    ",\"polarity\":" + std::to_string(line.polarity) + ",\"chars\":[" + chars +
                    "]}";
        } else {
            std::printf("%d,%d,%d,%d\t%s\n", line.rect.left, line.rect.top, line.rect.right,
                        line.rect.bottom, text.c_str());
        }
    }
    if (o.json) std::printf("%s]}\n", json.c_str());
    FreeRecognizers();
    if (draw) drawing.Save(Utf8ToUtf16(overlay).c_str(), 0);
    return 0;
}

KARVEX_COMMAND(ocrCmd, "ocr", "[--source N] [--template T] [--overlay OUT.png] IMAGE",
               "recognise every text line of a card image", Ocr);

}  // namespace
