#include "recog/Orientation.h"

#include <algorithm>
#include <cstring>

#include "image/steps/CaptureChains.h"
#include "layout/LayoutConfig.h"
#include "layout/LayoutTextLines.h"
#include "recog/GeneralLineSettings.h"
#include "recog/GeneralRecog.h"
#include "recog/LineRecognizer.h"

namespace {

const char16_t kAmbiguous[] = u"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";

bool IsAmbiguous(uint16_t code) {
    for (const char16_t *p = kAmbiguous; *p; ++p)
        if (*p == code) return true;
    return false;
}

bool IsDigitOrLatin(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsIdeograph(uint16_t c) { return c >= 0x4E00 && c <= 0x9FA5; }

bool ReadBox(RecognizerSetting &setting, const CRawImage &img, const LayoutRect &box,
             CharResult &result) {
    RecogRequest request;
    request.left = box.left;
    request.top = box.top;
    request.right = box.right;
    request.bottom = box.bottom;
    request.rows = img.rows;
    request.bitsPerPixel = img.bitsPerPixel;
    request.width = img.width;
    request.height = img.height;
    ApplyRecognizerSetting(setting);
    return RecognizeCharImage(request, result) == 0 && result.codes[0] != 0 &&
           result.codes[0] != kRejectedCode;
}

// 1 - first distance / second distance: how clearly the reading stands out.
double Margin(const CharResult &r) {
    if (r.codes[1] == 0 || r.distances[1] == 0) return 0.0;
    return 1.0 - static_cast<double>(r.distances[0]) / r.distances[1];
}

}  // namespace

int IsUpsideDown(const CRawImage &normal, const CRawImage &turned,
                 const std::vector<LayoutRect> &boxes, bool &upsideDown, OrientationVote vote) {
    upsideDown = false;
    if (normal.IsEmpty() || turned.IsEmpty() || normal.width != turned.width ||
        normal.height != turned.height || normal.bitsPerPixel != 8 || turned.bitsPerPixel != 8)
        return 1;
    RecognizerSetting setting;
    setting.engineType = 1;
    setting.subtype = 12;
    setting.range = 511;
    setting.flags = 1;
    if (EnsureRecognizerLoaded(setting) != 0) return 1;

    int normalWins = 0, turnedWins = 0, pairs = 0;
    for (const LayoutRect &box : boxes) {
        if (box.Width() <= 0 || box.Height() <= 0) continue;
        LayoutRect mirrored{normal.width - box.right, normal.height - box.bottom,
                            normal.width - box.left, normal.height - box.top};
        CharResult n, t;
        if (!ReadBox(setting, normal, box, n) || !ReadBox(setting, turned, mirrored, t)) continue;
        if (IsAmbiguous(n.codes[0]) || IsAmbiguous(t.codes[0])) continue;
        ++pairs;
        if (vote == OrientationVote::kWeighted) {
            int dn = n.distances[0], dt = t.distances[0];
            if (!(dn < 20001 || dt <= 20000)) continue;
            if (dt < dn && Margin(t) > 0.2)
                turnedWins += IsDigitOrLatin(t.codes[0]) ? 1 : 2;
            else if (dt >= dn && Margin(n) > 0.2)
                normalWins += IsDigitOrLatin(n.codes[0]) ? 1 : 2;
        } else {
            bool nCounts = IsDigitOrLatin(n.codes[0]) || IsIdeograph(n.codes[0]);
            bool tCounts = IsDigitOrLatin(t.codes[0]) || IsIdeograph(t.codes[0]);
            double mn = nCounts ? Margin(n) : 0.0, mt = tCounts ? Margin(t) : 0.0;
            if (mt > mn && mt > 0.2) ++turnedWins;
            else if (mn > mt && mn > 0.2) ++normalWins;
        }
    }
    if (vote == OrientationVote::kWeighted) {
        upsideDown = turnedWins > normalWins;
    } else {
        upsideDown = pairs > 4 && turnedWins > 3 && turnedWins >= 5 * normalWins;
    }
    return 0;
}

namespace {

// Enough characters for a clear vote, few enough to stay quick.
constexpr size_t kVoteBoxes = 60;
constexpr size_t kVoteLines = 6;

CRawImage HalfTurn(const CRawImage &img) {
    CRawImage out;
    if (!out.Create(img.width, img.height, 8, 300)) return out;
    for (int y = 0; y < img.height; ++y) {
        const uint8_t *src = img.rows[y];
        uint8_t *dst = out.rows[img.height - 1 - y];
        for (int x = 0; x < img.width; ++x) dst[img.width - 1 - x] = src[x];
    }
    return out;
}

}  // namespace

bool IsCardUpsideDown(const CRawImage &card) {
    if (card.IsEmpty() || card.width < 16 || card.height < 16) return false;
    CRawImage gray;
    if (card.bitsPerPixel == 24) {
        if (!const_cast<CRawImage &>(card).ColorToGray(&gray, 0)) return false;
    } else if (card.bitsPerPixel == 8) {
        if (!gray.CopyFrom(card)) return false;
    } else {
        return false;
    }
    int longSide = std::max(gray.width, gray.height), shortSide = std::min(gray.width, gray.height);
    LayoutConfig config = DefaultLayoutConfig(kSourceScanner, 1);
    ScaleLayoutConfig(config, longSide, shortSide);
    std::vector<TextLine> lines, columns;
    CRawImage recognitionImage;
    LayoutTextLines(columns, gray, 1, recognitionImage, config, lines);
    if (recognitionImage.IsEmpty() || lines.empty()) return false;
    std::sort(lines.begin(), lines.end(),
              [](const TextLine &a, const TextLine &b) { return a.Width() > b.Width(); });
    // Boxes only: segmentation without the recognition-scored merge.
    LineResult settings;
    BuildGeneralLineSettings(kSourceScanner, 1, settings);
    settings.recognition.ScaleToImage(longSide, shortSide);
    settings.recognition.mergeByRecognition = false;
    std::vector<LayoutRect> boxes;
    for (size_t i = 0; i < lines.size() && i < kVoteLines && boxes.size() < kVoteBoxes; ++i) {
        LineResult line = settings;
        line.AssignLayout(lines[i]);
        LayoutRect cut{std::max(line.left, 0), std::max(line.top, 0),
                       std::min(line.right, recognitionImage.width),
                       std::min(line.bottom, recognitionImage.height)};
        CRawImage lineImage;
        if (cut.Width() <= 0 || cut.Height() <= 0 ||
            !recognitionImage.Crop(&lineImage, cut.left, cut.top, cut.right, cut.bottom))
            continue;
        line.recognition.grayLine.CopyFrom(lineImage);
        if (SegmentLine(lineImage, line.recognition) != 0) continue;
        for (const LayoutRect &b : line.recognition.charBoxes) {
            if (boxes.size() >= kVoteBoxes) break;
            boxes.push_back(LayoutRect{b.left + cut.left, b.top + cut.top, b.right + cut.left,
                                       b.bottom + cut.top});
        }
    }
    if (boxes.empty()) return false;
    CRawImage turned = HalfTurn(recognitionImage);
    bool upsideDown = false;
    if (IsUpsideDown(recognitionImage, turned, boxes, upsideDown) != 0) return false;
    return upsideDown;
}

void RegisterOrientationHooks() {
    OrientationHooks hooks = GetOrientationHooks();
    hooks.isUpsideDown = &IsCardUpsideDown;
    SetOrientationHooks(hooks);
}
