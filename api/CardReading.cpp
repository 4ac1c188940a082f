#include "api/CardReading.h"

#include <algorithm>
#include <utility>

#include "api/templates/TemplateBuild.h"
#include "image/BasicOperations.h"
#include "image/TrueColorToGray.h"
#include "layout/LayoutTextLines.h"
#include "recog/LineRecognizer.h"

bool ReadCard(const TemplateRecord &stored, CLineReader &reader,
              const OrientationJudge *judge, ReadingStage stage, CardReading &out) {
    out.templ = stored;
    out.recognitionImage.Release();
    out.textLines.clear();
    out.lines.clear();
    CRawImage &image = out.card;

    // Step limits are per ten thousand of the image they work on; the rest of
    // the template follows the card as the steps leave it.
    out.templ.steps.ScaleToImage(std::max(image.width, image.height),
                                 std::min(image.width, image.height));
    out.templ.steps.Run(image, judge);
    if (stage == ReadingStage::kPreprocessed) return !image.IsEmpty();

    // Layout reads gray cards; every shipped chain ends in gray already.
    // A conversion that fails leaves the depth as it was, which is refused here.
    if (!image.IsEmpty() && image.bitsPerPixel == 24)
        static_cast<void>(ColorToGrayInPlace(image, kGrayDropRedStamps));
    if (!image.IsEmpty() && image.bitsPerPixel == 1) static_cast<void>(BinaryToGrayInPlace(image));
    if (image.IsEmpty() || image.bitsPerPixel != 8) return false;
    ScaleTemplate(out.templ, std::max(image.width, image.height),
                  std::min(image.width, image.height));

    std::vector<TextLine> columns;  // vertical lines: not read on cards
    LayoutTextLines(columns, image, out.templ.templateId, out.recognitionImage, out.templ.layout,
                    out.textLines);
    if (out.recognitionImage.IsEmpty() && !out.recognitionImage.CopyFrom(image)) return false;
    reader.StartCard(out.recognitionImage);
    if (stage == ReadingStage::kLaidOut) return true;

    out.lines.reserve(out.textLines.size());
    for (const TextLine &textLine : out.textLines) {
        LineResult line(textLine, out.templ.generalLine);
        reader.Read(line);
        out.lines.push_back(std::move(line));
    }
    return true;
}
