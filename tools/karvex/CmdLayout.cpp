// layout: runs a capture source's preprocessing chain and the text-line layout
// on one card image and draws the lines it found, coloured by polarity.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/TextConvert.h"
#include "image/RawImage.h"
#include "image/steps/CaptureChains.h"
#include "layout/LayoutConfig.h"
#include "layout/LayoutTextLines.h"
#include "tools/karvex/Cli.h"

namespace {

struct Colour {
    uint8_t blue, green, red;
};

// Dark text blue, light-on-dark text red, merged lines magenta.
Colour PolarityColour(int polarity) {
    switch (polarity) {
    case kPolarityLightOnDark:
        return {0, 0, 230};
    case kPolarityMerged:
        return {200, 0, 200};
    default:
        return {230, 60, 0};
    }
}

void DrawFrame(CRawImage &image, const TextLine &line, Colour c, int thickness) {
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
        uint8_t *p = image.rows[y] + 3 * x;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    };
    for (int k = 0; k < thickness; ++k) {
        for (int x = line.rect.left - k; x <= line.rect.right + k; ++x) {
            put(x, line.rect.top - k);
            put(x, line.rect.bottom + k);
        }
        for (int y = line.rect.top - k; y <= line.rect.bottom + k; ++y) {
            put(line.rect.left - k, y);
            put(line.rect.right + k, y);
        }
    }
}

// 24-bit copy of the processed card to draw on (8-bit gray or 24-bit colour).
bool DrawingCopy(const CRawImage &card, CRawImage &out) {
    if (card.IsEmpty() || (card.bitsPerPixel != 8 && card.bitsPerPixel != 24)) return false;
    if (card.bitsPerPixel == 24) return out.CopyFrom(card) == 1;
    if (out.Create(card.width, card.height, 24, 300) != 1) return false;
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            uint8_t *p = out.rows[y] + 3 * x;
            p[0] = p[1] = p[2] = card.rows[y][x];
        }
    return true;
}

// Steps that crop, turn or resize the card; --keep-geometry leaves them out so
// that line rectangles stay in the coordinates of the input image.
bool ChangesGeometry(int stepType) {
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

bool ParseSides(const std::string &text, int &longSide, int &shortSide) {
    const size_t comma = text.find(',');
    return comma != std::string::npos && cli::ParseInt(text.substr(0, comma), longSide) &&
           cli::ParseInt(text.substr(comma + 1), shortSide) && longSide > 0 && shortSide > 0;
}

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

    CRawImage card;
    if (!card.Load(Utf8ToUtf16(o.args[0]).c_str())) return cli::Fail("cannot read " + o.args[0]);
    ProcessStepList chain;
    if (!BuildSourceChain(source, templateId, chain))
        return cli::Fail("unknown capture source " + std::to_string(source), 2);
    if (keepGeometry)
        chain.erase(std::remove_if(chain.begin(), chain.end(),
                                   [](const ProcessStepEntry &e) { return ChangesGeometry(e.first); }),
                    chain.end());
    chain.ScaleToImage(std::max(card.width, card.height), std::min(card.width, card.height));
    chain.Run(card);
    if ((!card.IsEmpty() && card.bitsPerPixel == 24 && !card.ColorToGray(nullptr, kGrayDropRedStamps)) ||
        card.IsEmpty() || card.bitsPerPixel != 8)
        return cli::Fail("preprocessing left no gray card");

    LayoutConfig config = DefaultLayoutConfig(source, templateId);
    // --scale-sides: scale the line bounds to the card inside a larger frame,
    // as if the chain had cropped it.
    if (longSide <= 0) {
        longSide = std::max(card.width, card.height);
        shortSide = std::min(card.width, card.height);
    }
    ScaleLayoutConfig(config, longSide, shortSide);
    CRawImage recognition;
    std::vector<TextLine> lines, columns;
    LayoutTextLines(columns, card, templateId, recognition, config, lines);

    CRawImage drawing;
    if (!DrawingCopy(card, drawing)) return cli::Fail("cannot draw on the card");
    for (const TextLine &l : lines) DrawFrame(drawing, l, PolarityColour(l.polarity), 2);
    drawing.Save(Utf8ToUtf16(o.args[1]).c_str(), 0);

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
