// layout: runs a capture source's preprocessing chain and the text-line layout
// on one card image and draws the lines it found, coloured by polarity.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/TextConvert.h"
#include "api/CardReading.h"
#include "api/templates/TemplateBuild.h"
#include "image/Overlay.h"
#include "image/RawImage.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"
#include "tools/karvex/Cli.h"

namespace {

// Dark text blue, light-on-dark text red, merged lines magenta.
OverlayColour PolarityColour(int polarity) {
    // Any polarity other than the two named cases gets the dark-text colour.
    switch (polarity) {
    case kPolarityLightOnDark:
        return {0, 0, 230};
    case kPolarityMerged:
        return {200, 0, 200};
    default:
        return {230, 60, 0};
    }
}

// Steps that crop, turn or resize the card; --keep-geometry leaves them out so
// that line rectangles stay in the coordinates of the input image.
bool ChangesGeometry(int stepType) {
    // Steps not listed here leave the card's size and placement unchanged and are kept.
    switch (stepType) {
    case kStepEraseBlackBorder:
    case kStepTiltCorrection:
    case kStepAutoCrop:
    case kStepAutoCropAlt:
    case kStepRotateImage:
    case kStepRotateImageKeep:
    case kStepReSize:
    case kStepAutoProcess:
        return true;
    default:
        return false;
    }
}

// Splits at the first comma and needs two positive numbers: "856,540" gives 856 and 540, while
// "856" or "0,540" fail.
bool ParseSides(const std::string &text, int &longSide, int &shortSide) {
    const size_t comma = text.find(',');
    return comma != std::string::npos && cli::ParseInt(text.substr(0, comma), longSide) &&
           cli::ParseInt(text.substr(comma + 1), shortSide) && longSide > 0 && shortSide > 0;
}

// Defaults are capture source 0 and template 1; once the options are taken, exactly IMAGE and
// OUT.png must remain.
int Layout(cli::Options &o) {
    bool ok = true;
    std::string value;
    int source = 0, templateId = 1, longSide = 0, shortSide = 0;
    if (cli::TakeOption(o.args, "--source", value, ok) && !cli::ParseInt(value, source))
        return cli::Fail("--source needs a number", 2);
    if (cli::TakeOption(o.args, "--template", value, ok) &&
        (!cli::ParseInt(value, templateId) || templateId < 0 || templateId > 3))
        return cli::Fail("--template needs 0..3", 2);
    if (cli::TakeOption(o.args, "--scale-sides", value, ok) && !ParseSides(value, longSide, shortSide))
        return cli::Fail("--scale-sides needs LONG,SHORT", 2);
    const bool keepGeometry = cli::TakeFlag(o.args, "--keep-geometry");
    if (!ok || o.args.size() != 2) return cli::Fail("layout takes IMAGE and OUT.png", 2);

    TemplateRecord tpl;
    // The steps and settings come from the template for this source and template id, and an
    // unknown source fails here.
    if (!BuildTemplateFor(source, templateId, tpl))
        return cli::Fail("unknown capture source " + std::to_string(source), 2);
    // Remove-erase keeps the order of the remaining steps; e.first is the step type.
    if (keepGeometry)
        tpl.steps.erase(std::remove_if(tpl.steps.begin(), tpl.steps.end(),
                                       [](const ProcessStepEntry &e) { return ChangesGeometry(e.first); }),
                        tpl.steps.end());
    CardReading reading;
    // The image is loaded into reading.card, which ReadCard then processes in place.
    if (!reading.card.Load(Utf8ToUtf16(o.args[0]).c_str()))
        return cli::Fail("cannot read " + o.args[0]);
    // --scale-sides: scale the line bounds to the card inside a larger frame,
    // as if the chain had cropped it (a scaled template is not scaled again).
    if (longSide > 0) ScaleTemplate(tpl, longSide, shortSide);
    // The orientation judge and the line reader share one recognizer set loaded from the data
    // folder; the reader is given the inverse of o.glyphsOnly.
    CRecognizerFacade recognizers(cli::DataDir(o));
    const CardOrientationJudge judge(recognizers);
    CLineReader reader(recognizers, !o.glyphsOnly);
    // Reading stops after layout, so reading.textLines is filled but no text is recognised.
    if (!ReadCard(tpl, reader, &judge, ReadingStage::kLaidOut, reading))
        return cli::Fail("preprocessing left no gray card");
    // Line rectangles are in the coordinates of this processed card, which is the input image
    // itself only with --keep-geometry.
    const CRawImage &card = reading.card;
    const std::vector<TextLine> &lines = reading.textLines;

    CRawImage drawing;
    // Outlines go on a colour copy so that the processed card itself is not drawn on.
    if (!ColourCopyForDrawing(card, drawing)) return cli::Fail("cannot draw on the card");
    for (const TextLine &l : lines)
        DrawRectOutline(drawing, l.rect.left, l.rect.top, l.rect.right, l.rect.bottom, PolarityColour(l.polarity), 2);
    // The result of Save is not checked, and the listing is printed either way.
    drawing.Save(Utf8ToUtf16(o.args[1]).c_str(), 0);

    // The JSON object is built as one string and printed on a single line.
    if (o.json) {
        std::string json = "{\"width\":" + std::to_string(card.width) +
                           ",\"height\":" + std::to_string(card.height) + ",\"lines\":[";
        for (size_t i = 0; i < lines.size(); ++i) {
            const TextLine &l = lines[i];
            json += std::string(i ? "," : "") + "{\"rect\":[" + std::to_string(l.rect.left) + "," +
                    std::to_string(l.rect.top) + "," + std::to_string(l.rect.right) + "," +
                    std::to_string(l.rect.bottom) + "],\"polarity\":" + std::to_string(l.polarity) +
                    "}";
        }
        std::printf("%s]}\n", json.c_str());
    } else {
        // Text output prints the card size and line count, then one line per rectangle.
        std::printf("%dx%d card, %zu lines\n", card.width, card.height, lines.size());
        for (const TextLine &l : lines)
            std::printf("%d %d %d %d polarity %d\n", l.rect.left, l.rect.top, l.rect.right,
                        l.rect.bottom, l.polarity);
    }
    return 0;
}

KARVEX_COMMAND(layoutCmd, "layout",
               "[--source N] [--template T] [--keep-geometry] [--scale-sides L,S] IMAGE OUT.png",
               "run preprocessing and text-line layout, draw the lines found", Layout);

}  // namespace
