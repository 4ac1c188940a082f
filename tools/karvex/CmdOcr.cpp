// ocr: preprocessing, layout and general-line recognition of one card image,
// printing every line with its character boxes and confidences.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/TextConvert.h"
#include "api/CardReading.h"
#include "api/templates/TemplateBuild.h"
#include "image/Overlay.h"
#include "image/RawImage.h"
#include "recog/CandidateScoring.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"
#include "tools/karvex/Cli.h"

namespace {

// Converts engine text to UTF-8 for printing.
std::string Utf8(const KXString &text) { return Utf16ToUtf8(text); }

// A rectangle as a JSON array in left, top, right, bottom order.
std::string RectJson(const PixelRect &r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

// Defaults are capture source 0 and template 1; exactly one image must remain after the options
// are taken.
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

    // Settings come from the template the engine would use for this source
    // and template id; camera chains turn the card by reading it.
    TemplateRecord tpl;
    // The source is only checked here, by whether a template can be built for it.
    if (!BuildTemplateFor(source, templateId, tpl))
        return cli::Fail("unknown capture source " + std::to_string(source) +
                             " (use 0, 1, 10, 11 or 12)",
                         2);
    CardReading reading;
    if (!reading.card.Load(Utf8ToUtf16(o.args[0]).c_str()))
        return cli::Fail("cannot read " + o.args[0]);
    CRecognizerFacade recognizers(cli::DataDir(o));
    const CardOrientationJudge judge(recognizers);
    CLineReader reader(recognizers, !o.glyphsOnly);
    // Reading runs through recognition, which fills recognitionImage and lines on top of the
    // processed card.
    if (!ReadCard(tpl, reader, &judge, ReadingStage::kRecognised, reading))
        return cli::Fail("preprocessing left no image");
    const CRawImage &card = reading.card;
    // Character boxes are drawn on this image, so the overlay shows the image the recogniser read.
    const CRawImage &recognitionImage = reading.recognitionImage;
    const std::vector<LineResult> &lines = reading.lines;

    CRawImage drawing;
    // Drawing stays off when no overlay is asked for or the colour copy fails, and then nothing is
    // saved.
    bool draw = !overlay.empty() && ColourCopyForDrawing(recognitionImage, drawing);
    // The JSON text is built even for text output but printed only with --json.
    std::string json = "{\"width\":" + std::to_string(card.width) +
                       ",\"height\":" + std::to_string(card.height) + ",\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineResult &line = lines[i];
        const LineRecognition &rec = line.recognition;
        std::string text = Utf8(line.Text());
        std::string chars;
        for (size_t k = 0; k < rec.chars.size(); ++k) {
            const CharResult &r = rec.chars[k].candidates;
            // Character boxes are relative to the line, so they are shifted by the line's origin;
            // e.g. a box at left 3 in a line starting at x 120 lands at 123.
            const PixelRect onCard = rec.chars[k].box.Shifted(rec.lineRect.left, rec.lineRect.top);
            // The top candidate gives the character; a zero code or the rejected code gives empty
            // text.
            std::string c = (r.codes[0] && r.codes[0] != kRejectedCode)
                                ? Utf8(KXString(1, static_cast<KXChar>(r.codes[0])))
                                : std::string();
            chars += std::string(k ? "," : "") + "{\"text\":" + cli::JsonString(c) +
                     ",\"box\":" + RectJson(onCard) +
                     ",\"confidence\":" + std::to_string(CandidateConfidence(r, 0)) + "}";
            if (draw) DrawRectOutline(drawing, onCard.left, onCard.top, onCard.right, onCard.bottom, OverlayColour{0, 0, 255});
        }
        if (draw)
            DrawRectOutline(drawing, line.rect.left, line.rect.top, line.rect.right, line.rect.bottom,
                            OverlayColour{255, 0, 0});
        // Each line goes either into the JSON array or onto stdout as its rectangle and text,
        // separated by a tab.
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
    // The overlay is saved once, after every line and character has been drawn, and the save
    // result is not checked.
    if (draw) drawing.Save(Utf8ToUtf16(overlay).c_str(), 0);
    return 0;
}

KARVEX_COMMAND(ocrCmd, "ocr", "[--source N] [--template T] [--overlay OUT.png] IMAGE",
               "recognise every text line of a card image", Ocr);

}  // namespace
