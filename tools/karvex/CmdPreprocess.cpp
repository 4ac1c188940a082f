// Runs a capture source's whole-image preprocessing chain on a picture and
// writes the result, to see what preprocessing does to a card.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "api/CardReading.h"
#include "api/templates/TemplateBuild.h"
#include "image/RawImage.h"
#include "image/steps/CardRegion.h"
#include "platform/FileAccess.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"
#include "tools/karvex/Cli.h"

namespace {

// Source and template are taken as text with default "0" and parsed after ok is checked, so
// template 0 is the default here.
int Preprocess(cli::Options &o) {
    bool ok = true;
    std::string sourceText = "0", templateText = "0";
    cli::TakeOption(o.args, "--source", sourceText, ok);
    cli::TakeOption(o.args, "--template", templateText, ok);
    if (!ok) return 2;
    int source = 0, templateId = 0;
    if (!cli::ParseInt(sourceText, source)) return cli::Fail("--source takes a number", 2);
    if (!cli::ParseInt(templateText, templateId) || templateId < 0 || templateId > 3)
        return cli::Fail("--template takes 0..3", 2);
    // Exactly IMAGE and OUT.png must remain once the options have been taken.
    if (o.args.size() != 2) return cli::Fail("preprocess takes IMAGE and OUT.png", 2);

    TemplateRecord tpl;
    // An unknown source fails when the template for it is built.
    if (!BuildTemplateFor(source, templateId, tpl))
        return cli::Fail("unknown capture source " + sourceText + " (0, 1, 10, 11 or 12)", 2);

    CardReading reading;
    // Image refers to reading.card, so the chain's changes show up in image and it is that result
    // that is saved.
    CRawImage &image = reading.card;
    const KXString input = KxFromUtf8(o.args[0]);
    if (!image.Load(input.c_str())) return cli::Fail("cannot read " + o.args[0]);
    // The input size is kept before ReadCard changes the image.
    const int inWidth = image.width, inHeight = image.height, inBits = image.bitsPerPixel;

    // What the camera chains' card search sees, for the report.
    CardRegionResult region;
    // The card search runs on the unprocessed image and only feeds the report.
    const int regionCode = FindCardRegion(image, region);

    CRecognizerFacade recognizers(cli::DataDir(o));
    const CardOrientationJudge judge(recognizers);
    CLineReader reader(recognizers, !o.glyphsOnly);
    // std::clock measures processor time of the chain, not wall time.
    const std::clock_t start = std::clock();
    const bool done = ReadCard(tpl, reader, &judge, ReadingStage::kPreprocessed, reading);
    const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (!done) return cli::Fail("the chain left an empty image");

    const KXString output = KxFromUtf8(o.args[1]);
    RemoveFileUtf8(o.args[1]);  // so that a failed write shows
    image.Save(output.c_str(), 0);
    // The output counts as written only if the file can be opened again after Save.
    if (FILE *f = OpenFileUtf8(o.args[1], "rb"))
        std::fclose(f);
    else
        return cli::Fail("cannot write " + o.args[1]);

    std::string steps;
    // Step types are listed by number, comma-joined, in chain order.
    for (const ProcessStepEntry &entry : tpl.steps) steps += (steps.empty() ? "" : ",") + std::to_string(entry.first);
    // The first region rectangle is reported, or all zeros when the search found none.
    const PixelRect r = region.rects.empty() ? PixelRect{} : region.rects[0];
    if (o.json) {
        std::printf("{\"input\":{\"width\":%d,\"height\":%d,\"bits\":%d},"
                    "\"output\":{\"width\":%d,\"height\":%d,\"bits\":%d},\"steps\":[%s],"
                    "\"region\":{\"code\":%d,\"rect\":[%d,%d,%d,%d],\"skew\":%.4f,\"layoutFlag\":%d},"
                    "\"cpuMs\":%.1f}\n",
                    inWidth, inHeight, inBits, image.width, image.height, image.bitsPerPixel,
                    steps.c_str(), regionCode, r.left, r.top, r.right, r.bottom, region.skew,
                    region.layoutFlag, ms);
    } else {
        std::printf("input  %d x %d, %d bits\n", inWidth, inHeight, inBits);
        std::printf("steps  %s\n", steps.c_str());
        std::printf("card   code %d, rect (%d, %d, %d, %d), skew %.4f rad, text %s\n", regionCode,
                    r.left, r.top, r.right, r.bottom, region.skew,
                    region.layoutFlag ? "vertical" : "horizontal");
        std::printf("output %d x %d, %d bits -> %s (%.1f ms)\n", image.width, image.height,
                    image.bitsPerPixel, o.args[1].c_str(), ms);
    }
    return 0;
}

KARVEX_COMMAND(preprocessCmd, "preprocess", "[--source N] [--template T] IMAGE OUT.png",
               "run a capture source's whole-image preprocessing chain and write the result",
               Preprocess);

}  // namespace
