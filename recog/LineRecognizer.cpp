#include "recog/LineRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/BasicOperations.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"
#include "recog/RecognizerFacade.h"
#include "recog/LineComponents.h"
#include "recog/TouchingLetters.h"

namespace {

// Too many components for any card line: refuse before the quadratic passes.
constexpr int kUnlimitedBoxCap = 140;
// Groups of at most this many boxes are tried as one character.
constexpr int kMaxGroup = 5;
// How clearly a wide box must read as one character to stay whole.
constexpr double kOneCharacterMargin = 0.1;

int Aspect(int w, int h) { return static_cast<int>(100LL * w / std::max(h, 1)); }
int Aspect(const PixelRect &r) { return Aspect(r.Width(), r.Height()); }

void SortByLeft(std::vector<PixelRect> &boxes) {
    std::stable_sort(boxes.begin(), boxes.end(), [](const PixelRect &a, const PixelRect &b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
}

int MedianHeight(const std::vector<PixelRect> &boxes) {
    if (boxes.empty()) return 0;
    std::vector<int> h;
    h.reserve(boxes.size());
    for (const PixelRect &b : boxes) h.push_back(b.Height());
    std::nth_element(h.begin(), h.begin() + h.size() / 2, h.end());
    return h[h.size() / 2];
}

// Image the line's boxes live in (for bounds); the gray line is cut first.
const CRawImage &LineImageOf(const LineRecognition &rec) {
    return rec.grayLine.IsEmpty() ? rec.workImage : rec.grayLine;
}

void RemoveNoiseBoxes(const LineRecognition &rec, std::vector<PixelRect> &boxes) {
    const LineSettings &settings = *rec.settings;
    int wLimit = settings.maxNoiseWidth, hLimit = settings.maxNoiseHeight;
    if (settings.noiseCapFive) {
        wLimit = std::min(wLimit, 5);
        hLimit = std::min(hLimit, 5);
    }
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [&](const PixelRect &b) {
                                   return b.Width() <= wLimit && b.Height() <= hLimit;
                               }),
                boxes.end());
}

// Keeps the characters marked in `keep` (one mark per character).
void KeepChars(LineRecognition &rec, const std::vector<bool> &keep) {
    size_t out = 0;
    for (size_t i = 0; i < rec.chars.size(); ++i) {
        if (!keep[i]) continue;
        if (out != i) rec.chars[out] = rec.chars[i];
        ++out;
    }
    rec.chars.resize(out);
}

int InkInColumn(const CRawImage &img, int x, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) n += img.GetBit(x, y) ? 1 : 0;
    return n;
}

// Shrinks a box to the black pixels inside it; unchanged when it has none.
PixelRect TightenToInk(const CRawImage &img, PixelRect box) {
    if (img.IsEmpty() || img.bitsPerPixel != 1) return box;
    const PixelRect ink = InkBoxWithin(img, box);
    return ink.IsEmpty() ? box : ink;
}

PixelRect ClipTo(const PixelRect &box, int width, int height) {
    PixelRect r = box;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r;
}

// Column at which to cut a box that holds more than one character.
int FindCut(const LineRecognition &rec, const PixelRect &box) {
    const LineSettings &settings = *rec.settings;
    const CRawImage &img = rec.workImage;
    int w = box.Width(), h = box.Height();
    int from = box.left + 2 * w / 7, to = box.left + 5 * w / 7, target = box.left + w / 2;
    if (settings.splitWideAlt) {
        // Characters of one line are about as wide as high: cut at the first
        // character pitch, where a run of touching square glyphs meets.
        int pieces = std::max(2, (w + h / 2) / std::max(h, 1));
        target = box.left + w / pieces;
        from = std::max(box.left + w / 7, target - h / 4);
        to = std::min(box.left + 6 * w / 7, target + h / 4);
    }
    from = std::max(from, box.left + 1);
    to = std::min(to, box.right - 1);
    if (from > to) return -1;
    int best = -1, bestInk = 0;
    for (int x = from; x <= to; ++x) {
        int ink = InkInColumn(img, x, box.top, box.bottom);
        if (best < 0 || ink < bestInk ||
            (ink == bestInk && std::abs(x - target) < std::abs(best - target))) {
            best = x;
            bestInk = ink;
        }
    }
    return best;
}

bool GroupGeometryOk(const LineRecognition &rec, const std::vector<PixelRect> &boxes, int i, int j,
                     PixelRect &u, bool &scorable) {
    const LineSettings &settings = *rec.settings;
    u = boxes[i];
    int gapSum = 0, gapMax = 0;
    for (int k = i + 1; k <= j; ++k) {
        int gap = std::max(0, boxes[k].left - std::max(u.right, boxes[k - 1].right));
        gapSum += gap;
        gapMax = std::max(gapMax, gap);
        u.Unite(boxes[k]);
    }
    int gaps = (j - i == 1) ? gapMax : gapSum;
    scorable = false;
    if (u.Width() > settings.maxCharWidth || u.Height() > settings.maxCharHeight ||
        Aspect(u) > settings.maxAspect || gaps > settings.maxGapSum)
        return false;
    if (Aspect(u) < settings.minAspect || u.Width() < settings.minCharWidth ||
        u.Height() < settings.minCharHeight)
        return false;
    scorable = true;
    return true;
}

// Shape-only score of a candidate character: near-square boxes of the
// line's typical height whose parts nearly touch look like one character.
int ShapeScore(const LineRecognition &rec, const PixelRect &u, int typicalHeight, int parts) {
    const LineSettings &settings = *rec.settings;
    if (parts == 1 && Aspect(u) >= settings.shapeAspect) return 100;
    int a = Aspect(u);
    int aspectPenalty = std::abs(std::min(a, 100) - 100) / 2;
    int heightPenalty =
        typicalHeight > 0 ? std::abs(u.Height() - typicalHeight) * 50 / typicalHeight : 0;
    return std::max(0, 100 - aspectPenalty - heightPenalty);
}

// The first candidate and its distance when the line's settings read a box;
// false when nothing reads it.
bool ReadBox(LineRecognition &rec, const PixelRect &box, CharResult &result) {
    const LineSettings &settings = *rec.settings;
    int imageHeight = LineImageOf(rec).height;
    if (settings.recognizerSettings.empty() || imageHeight <= 0) return false;
    CharChoice choice;
    return RecognizeBoxWithSettings(rec, choice, HeightenBox(box, imageHeight), result) &&
           result.codes[0] != 0 && result.codes[0] != kRejectedCode;
}

bool IsAlnumOrIdeograph(uint16_t c) { return IsLetterOrDigit(c) || IsIdeograph(c); }

// Marks that separate the parts of an address, an e-mail or website, or a
// company name.
bool IsSeparatorMark(uint16_t c) {
    return c == '-' || c == '_' || c == '.' || c == ',' || c == '@' || c == '/' || c == ':';
}

// Lines read without recognition-scored merging still meet letters that
// binarisation broke in two (the hairlines of serif o, n, e): neighbours that
// nearly touch are joined when the whole reads as one letter, better than
// either piece does.
void JoinBrokenLetters(LineRecognition &rec, std::vector<PixelRect> &boxes) {
    const LineSettings &settings = *rec.settings;
    if (boxes.size() < 2 || settings.recognizerSettings.empty()) return;
    int typical = MedianHeight(boxes);
    int nearGap = std::max(1, typical / 8);
    int wideLimit = 2 * std::max(settings.maxAspect, 100);
    for (size_t i = 0; i + 1 < boxes.size();) {
        const PixelRect &a = boxes[i], &b = boxes[i + 1];
        PixelRect u = UnionOf(a, b);
        bool candidate = b.left - a.right <= nearGap && u.Width() <= settings.maxCharWidth &&
                         u.Height() <= settings.maxCharHeight && Aspect(u) <= wideLimit &&
                         2 * u.Height() >= typical;
        CharResult ra, rb, ru;
        // A dot, dash or '@' beside a letter is a character of its own, not
        // a broken stroke: "e." joined reads 'e', and the stops of "Pte." and
        // "Co.," and the separators of addresses were lost.
        if (candidate && ReadBox(rec, u, ru) && IsAlnumOrIdeograph(ru.codes[0]) &&
            ReadBox(rec, a, ra) && ReadBox(rec, b, rb) && !IsSeparatorMark(ra.codes[0]) &&
            !IsSeparatorMark(rb.codes[0]) &&
            ru.distances[0] < std::min(ra.distances[0], rb.distances[0])) {
            boxes[i] = u;
            boxes.erase(boxes.begin() + static_cast<long>(i) + 1);
            continue;  // the joined box may take its next neighbour too
        }
        ++i;
    }
}

bool IsSmallMark(uint16_t c) {
    switch (c) {
        case '"': case '\'': case '`': case '.': case ',': case 0x00B7: case 0x2018:
        case 0x2019: case 0x201C: case 0x201D: case 0x3001: case 0x3002: case 0xFF0C:
        case 0xFF0E:
            return true;
        default:
            return false;
    }
}

// A full stop or comma tucked under the overhang of the letter before it
// ("b." in a serif face) shares its columns but is a character of its own:
// tiny, on the letter's baseline, in its right half.
bool IsTrailingStop(const PixelRect &letter, const PixelRect &mark, int typical) {
    bool tiny = 4 * std::max(mark.Width(), mark.Height()) <= typical;
    bool onBaseline = mark.bottom >= letter.bottom - std::max(1, typical / 10);
    bool rightHalf = 2 * (mark.left - letter.left) >= letter.Width();
    return tiny && onBaseline && rightHalf && mark.Height() < letter.Height();
}

// Whether the recogniser reads a box confidently as one character of the
// line's rules: such a box is neither cut nor dropped for being wide (m, w,
// M, W and n are wider than many line settings allow a character to be).
bool ReadsAsOneCharacter(LineRecognition &rec, const PixelRect &box) {
    const LineSettings &settings = *rec.settings;
    // Two or more glyphs run together are far wider than any one letter.
    if (settings.recognizerSettings.empty() || Aspect(box) > 2 * std::max(settings.maxAspect, 100))
        return false;
    int imageHeight = LineImageOf(rec).height;
    if (imageHeight <= 0) return false;
    CharChoice choice;
    CharResult result;
    if (!RecognizeBoxWithSettings(rec, choice, HeightenBox(box, imageHeight), result) ||
        choice.rule < 0)
        return false;
    uint16_t first = result.codes[0];
    bool alnum = IsLetterOrDigit(first);
    // An '@' is as wide as an 'm' and must not be cut either: its halves
    // read as "C?" or "(`" and the e-mail is lost.
    if (!alnum && first != '@' && !IsIdeograph(first)) return false;
    // The nearest reading that is really another character (case aside).
    int other = -1;
    for (int i = 1; i < kCandidateCount && result.codes[i]; ++i)
        if ((result.codes[i] | 0x20) != (first | 0x20)) {
            other = i;
            break;
        }
    if (other < 0 || result.distances[other] == 0) return false;
    double margin = 1.0 - static_cast<double>(result.distances[0]) / result.distances[other];
    return margin >= kOneCharacterMargin;
}

// Runs the strategy's steps on a copy of the line image, keeping the last gray
// and binary results as the line's images. False when a copy could not be
// made (no memory): the strategy cannot be judged.
bool RunStrategySteps(const SegmentStrategy &strategy, const CRawImage &lineImage,
                      LineRecognition &rec) {
    if (!rec.workImage.CopyFrom(lineImage)) return false;
    for (const ProcessStepEntry &step : strategy.steps) {
        if (!step.second) continue;
        step.second->Process(rec.workImage);
        if (rec.workImage.IsEmpty()) {
            // A step that leaves nothing: go on from the last binary line.
            if (rec.binaryLine.IsEmpty() || rec.binaryLine.bitsPerPixel != 1) break;
            if (!rec.workImage.CopyFrom(rec.binaryLine)) return false;
        } else if (rec.workImage.bitsPerPixel == 8) {
            rec.readings.clear();
            if (!rec.grayLine.CopyFrom(rec.workImage)) return false;
        } else if (rec.workImage.bitsPerPixel == 1) {
            if (!rec.binaryLine.CopyFrom(rec.workImage)) return false;
        }
    }
    return true;
}

}  // namespace

PixelRect InkBoxWithin(const CRawImage &binary, const PixelRect &box) {
    int l = box.right, r = box.left, t = box.bottom, b = box.top;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (binary.GetBit(x, y)) {
                l = std::min(l, x);
                r = std::max(r, x + 1);
                t = std::min(t, y);
                b = std::max(b, y + 1);
            }
    if (l >= r || t >= b) return PixelRect{};
    return PixelRect{l, t, r, b};
}

PixelRect HeightenBox(const PixelRect &box, int imageHeight) {
    PixelRect r = box;
    if (r.Height() > 10) {
        r.bottom = std::min(r.bottom + 2, imageHeight);
        r.top = std::max(r.top - 1, 0);
    }
    return r;
}

int RecognizeLine(CRecognizerFacade &recognizers, LineResult &line,
                  const CRawImage &recognitionImage) {
    LineRecognition &rec = line.recognition;
    rec.ClearCharacters();
    rec.readings.clear();
    rec.recognizers = &recognizers;
    rec.lineRect = line.rect;
    if (recognitionImage.IsEmpty()) return kRecogFailed;
    PixelRect cut = ClipTo(line.rect, recognitionImage.width, recognitionImage.height);
    if (cut.Width() <= 0 || cut.Height() <= 0) return kRecogFailed;
    // Boxes are kept relative to the part of the line that lies on the image.
    rec.lineRect = cut;
    CRawImage lineImage;
    if (!recognitionImage.IsEmpty() && !Crop(recognitionImage, lineImage, cut))
        return kRecogFailed;
    // Images of another line are of no use to strategies that reuse them.
    if (rec.binaryLine.width != lineImage.width || rec.binaryLine.height != lineImage.height)
        rec.binaryLine.Release();
    // Without the gray line nothing could be read.
    if (lineImage.bitsPerPixel == 8 && !rec.grayLine.CopyFrom(lineImage)) return kRecogFailed;
    int rc = SegmentLine(lineImage, rec);
    std::vector<PixelRect> inkBoxes = rec.CharBoxes();
    for (CharReading &c : rec.chars) c.box = HeightenBox(c.box, lineImage.height);
    RecognizeChars(rec);
    SplitTouchingLetters(rec, inkBoxes);
    ApplyLineContext(rec, inkBoxes);
    return rc;
}

int SegmentLine(const CRawImage &lineImage, LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    if (lineImage.IsEmpty()) {
        rec.ClearCharacters();
        return kRecogFailed;
    }
    for (const SegmentStrategy &strategy : settings.strategies) {
        if (!RunStrategySteps(strategy, lineImage, rec)) continue;
        switch (strategy.method) {
            case SegmentMethod::kComponents:
                if (!SegmentByComponents(rec)) continue;
                break;
            case SegmentMethod::kKeepBoxes:
                break;
            case SegmentMethod::kWholeLine:
                // Every setting of the card road reads box by box only.
                continue;
        }
        if (!CheckBoxes(rec)) continue;
        int n = static_cast<int>(rec.chars.size());
        const bool withinMax = settings.maxChars == -1 || n <= settings.maxChars;
        bool done = settings.exactCount ? (n == settings.minChars || n == settings.maxChars)
                                        : (n >= settings.minChars && withinMax);
        if (done) return kRecogSucceeded;
    }
    int n = static_cast<int>(rec.chars.size());
    if (settings.maxChars == -1 || n <= settings.maxChars || n - settings.maxChars >= 4) {
        rec.ClearCharacters();
        return kRecogFailed;
    }
    std::vector<bool> keep(static_cast<size_t>(n), true);
    int excess = n - settings.maxChars;
    for (int k = 0; k < excess; ++k) keep[settings.trimFromFront ? k : n - 1 - k] = false;
    KeepChars(rec, keep);
    return kRecogSucceeded;
}

bool SegmentByComponents(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    rec.ClearCharacters();
    if (rec.workImage.IsEmpty() || rec.workImage.bitsPerPixel != 1) return false;
    bool noiseFirst = settings.removeNoise && settings.removeNoiseFirst;
    ComponentLimits limits;
    int c = noiseFirst ? std::max(settings.maxNoiseWidth, settings.maxNoiseHeight) : 1;
    limits.minSide = c / 2;
    limits.minArea = noiseFirst ? settings.maxNoiseWidth * settings.maxNoiseHeight / 2 : 0;
    // Lines without character size limits have no oversized components.
    const int maxSide = 2 * std::max(settings.maxCharWidth, settings.maxCharHeight);
    limits.maxSide = maxSide > 0 ? maxSide : ComponentLimits::kNoSideLimit;
    limits.maxLabels = ComponentLimits::kNoLabelCap;
    std::vector<PixelRect> boxes, oversized;
    const bool extracted = ExtractLineComponents(rec.workImage, limits, boxes, oversized);
    rec.SetUnreadChars(boxes);
    if (!extracted) return false;
    int cap = settings.maxChars == -1 ? kUnlimitedBoxCap : 4 * settings.maxChars;
    bool flatRule = oversized.size() == 1 && oversized[0].Width() > 5 * oversized[0].Height() &&
                    oversized[0].Height() < 20;
    if (static_cast<int>(boxes.size()) > cap || oversized.size() >= 2 ||
        (oversized.size() == 1 && !flatRule)) {
        rec.ClearCharacters();
        return false;
    }
    if (noiseFirst) {
        RemoveNoiseBoxes(rec, boxes);
        rec.SetUnreadChars(boxes);
    }
    if (!RefineBoxes(rec)) {
        rec.ClearCharacters();
        return false;
    }
    if (settings.removeNoise && !settings.removeNoiseFirst) {
        boxes = rec.CharBoxes();
        RemoveNoiseBoxes(rec, boxes);
        rec.SetUnreadChars(boxes);
    }
    return true;
}

bool RefineBoxes(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    int n = static_cast<int>(rec.chars.size());
    if (n == 0 || (n < settings.minChars / 2 && settings.minChars - n > 15)) return false;
    MergeFragments(rec);
    n = static_cast<int>(rec.chars.size());
    int limit = settings.maxChars == -1 ? 70
                                   : std::max({70, settings.maxChars + 20, 2 * settings.maxChars});
    if (n >= limit) return false;
    int before = n;
    SplitWideBoxes(rec);
    n = static_cast<int>(rec.chars.size());
    if (!settings.mergeByRecognition) {
        if (HasSecondTextLine(rec.CharBoxes())) return false;
        if (before < 6 && n >= std::max(before + 4, static_cast<int>(1.8 * before))) return false;
    }
    if ((settings.mergeByRecognition || settings.mergeByShape) && n > settings.minChars)
        BestPathMerge(rec);
    return true;
}

namespace {

void MergeFragmentBoxes(LineRecognition &rec, std::vector<PixelRect> &boxes) {
    const LineSettings &settings = *rec.settings;
    // Hairline boxes are noise, except the full-height strokes that light
    // type binarises to one pixel: l, i, I, 1.
    int typical = MedianHeight(boxes);
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [typical](const PixelRect &b) {
                                   bool stroke = 2 * b.Height() >= typical && b.Height() > 5;
                                   return (b.Width() < 2 && !stroke) ||
                                          (b.Height() <= 5 && b.top <= 1);
                               }),
                boxes.end());
    SortByLeft(boxes);
    // Pieces that share most of their columns belong to one character: the
    // strokes of 二 or 旦, the dot of i, the two dots of a colon. Pieces side
    // by side are left to the recognition-scored merge, which can tell a
    // split radical from two narrow characters.
    auto fits = [&](const PixelRect &u) {
        return u.Width() <= settings.maxCharWidth && u.Height() <= settings.maxCharHeight &&
               Aspect(u) <= settings.maxAspect;
    };
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size() && boxes[j].left < boxes[i].right; ++j) {
                int overlap = boxes[i].HorizontalOverlap(boxes[j]);
                int narrow = std::min(boxes[i].Width(), boxes[j].Width());
                if (2 * overlap < narrow) continue;
                if (IsTrailingStop(boxes[i], boxes[j], typical) ||
                    IsTrailingStop(boxes[j], boxes[i], typical))
                    continue;
                PixelRect u = UnionOf(boxes[i], boxes[j]);
                if (!fits(u)) continue;
                boxes[i] = u;
                boxes.erase(boxes.begin() + static_cast<long>(j));
                merged = true;
                --j;
            }
        }
    }
    if (!settings.mergeByRecognition && !settings.mergeByShape) JoinBrokenLetters(rec, boxes);
    if (!settings.noiseCapFive || boxes.size() < 3) return;
    // Small fragments (broken strokes of thin type) join the neighbour they
    // nearly touch, judged by the line's own height and spacing.
    typical = MedianHeight(boxes);
    std::vector<int> gaps;
    for (size_t i = 1; i < boxes.size(); ++i)
        gaps.push_back(std::max(0, boxes[i].left - boxes[i - 1].right));
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    int typicalGap = gaps[gaps.size() / 2];
    for (size_t i = 0; i < boxes.size() && boxes.size() > 1; ++i) {
        const PixelRect &b = boxes[i];
        if (2 * b.Height() >= typical || 2 * b.Width() >= typical) continue;
        int gl = i > 0 ? b.left - boxes[i - 1].right : 1 << 30;
        int gr = i + 1 < boxes.size() ? boxes[i + 1].left - b.right : 1 << 30;
        size_t other = gl <= gr ? i - 1 : i + 1;
        int gap = std::min(gl, gr);
        if (gap > std::max(1, typicalGap / 2)) continue;
        PixelRect u = UnionOf(b, boxes[other]);
        if (!fits(u)) continue;
        size_t keep = std::min(i, other);
        boxes[keep] = u;
        boxes.erase(boxes.begin() + static_cast<long>(std::max(i, other)));
        i = keep;
    }
}

}  // namespace

void MergeFragments(LineRecognition &rec) {
    std::vector<PixelRect> boxes = rec.CharBoxes();
    MergeFragmentBoxes(rec, boxes);
    rec.SetUnreadChars(boxes);
}

void SplitWideBoxes(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    std::vector<PixelRect> boxes = rec.CharBoxes();
    if (boxes.empty() || rec.workImage.IsEmpty() || rec.workImage.bitsPerPixel != 1) return;
    long sumH = 0, count = 0;
    for (const PixelRect &b : boxes)
        if (Aspect(b) < 200) {
            sumH += b.Height();
            ++count;
        }
    int hm = count ? static_cast<int>(sumH / count) : MedianHeight(boxes);
    int lowest = std::min(hm / 3, settings.minCharHeight + 15);
    int aspectLimit = std::min(settings.splitAspect, settings.maxAspect);
    PixelRect bounds{0, 0, rec.workImage.width, rec.workImage.height};
    std::vector<PixelRect> out, pending(boxes.rbegin(), boxes.rend());
    // Every cut makes the pieces narrower, so this ends; the cap guards
    // against pathological images all the same.
    size_t budget = 4 * boxes.size() + 64;
    while (!pending.empty()) {
        PixelRect b = ClipTo(pending.back(), bounds.right, bounds.bottom);
        pending.pop_back();
        int w = b.Width(), h = b.Height(), a = Aspect(b);
        bool cut = w >= 2 && h > 0 && w >= settings.minCharWidth && h >= lowest &&
                   (w > settings.maxCharWidth || (a > aspectLimit && a <= 4 * settings.maxAspect &&
                                                  w >= 2 * settings.minCharWidth));
        if (cut && w <= settings.maxCharWidth && ReadsAsOneCharacter(rec, b)) cut = false;
        int x = (cut && budget > 0) ? FindCut(rec, b) : -1;
        if (x <= b.left || x >= b.right) {
            out.push_back(b);
            continue;
        }
        --budget;
        PixelRect right = TightenToInk(rec.workImage, PixelRect{x, b.top, b.right, b.bottom});
        PixelRect left = TightenToInk(rec.workImage, PixelRect{b.left, b.top, x, b.bottom});
        pending.push_back(right);
        pending.push_back(left);
    }
    rec.SetUnreadChars(out);
}

bool HasSecondTextLine(const std::vector<PixelRect> &boxes) {
    int n = static_cast<int>(boxes.size());
    int pairs = 0;
    for (int i = 0; i < n; ++i) {
        const PixelRect &a = boxes[i];
        if (a.Height() <= 6) continue;
        int seen = 0;
        for (int j = i + 1; j < n && seen < 4; ++j) {
            const PixelRect &b = boxes[j];
            if (b.Height() <= 6) continue;
            ++seen;
            bool apart = b.bottom <= a.top || b.top >= a.bottom;
            if (apart && b.Height() < 2 * a.Height() && a.Height() < 2 * b.Height()) ++pairs;
        }
    }
    return pairs > 0 && pairs >= std::max(n / 10, 2);
}

void BestPathMerge(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    const std::vector<PixelRect> boxes = rec.CharBoxes();
    int n = static_cast<int>(boxes.size());
    if (n < 2) return;
    int imageHeight = LineImageOf(rec).height;
    bool byRecognition = settings.mergeByRecognition;
    int typical = MedianHeight(boxes);

    // Scores of single boxes and of groups i..i+len-1 (len 2..5).
    std::vector<int> single(n, 0);
    std::vector<CharChoice> singleChoice(n);
    std::vector<bool> singleRead(n, false);
    std::vector<uint16_t> singleCode(n, 0);
    for (int i = 0; i < n; ++i) {
        const PixelRect &b = boxes[i];
        bool ok = b.Width() >= settings.minCharWidth && b.Height() >= settings.minCharHeight &&
                  Aspect(b) >= settings.minAspect;
        if (ok && settings.mergeGap > 0 && i > 0 && b.left - boxes[i - 1].right < settings.mergeGap)
            ok = false;
        single[i] = ok ? (byRecognition ? 100 : ShapeScore(rec, b, typical, 1)) : 0;
    }
    // A full stop or comma beside a letter (the dots of "www.x.com") reads
    // as part of it, and the letter alone reads no worse: the merge would
    // swallow the mark. Marks on the baseline at a group's edge stay apart
    // from a Latin letter or digit (the pieces of an ideograph may join).
    std::vector<int> bottoms;
    for (const PixelRect &b : boxes) bottoms.push_back(b.bottom);
    std::nth_element(bottoms.begin(), bottoms.begin() + n / 2, bottoms.end());
    const int baseline = bottoms[static_cast<size_t>(n / 2)];
    auto isStop = [&](int k) {
        const PixelRect &b = boxes[k];
        return 4 * std::max(b.Width(), b.Height()) <= typical &&
               b.bottom >= baseline - std::max(1, typical / 10) && 2 * b.top > baseline;
    };
    std::vector<int> group(static_cast<size_t>(n) * (kMaxGroup + 1), 0);
    std::vector<CharChoice> groupChoice(static_cast<size_t>(n) * (kMaxGroup + 1));
    auto at = [](int i, int len) { return static_cast<size_t>(i) * (kMaxGroup + 1) + len; };
    std::vector<bool> zeroSingle(n, false);
    for (int i = 0; i < n; ++i) {
        for (int len = 2; len <= kMaxGroup && i + len <= n; ++len) {
            int j = i + len - 1;
            PixelRect u;
            bool scorable = false;
            GroupGeometryOk(rec, boxes, i, j, u, scorable);
            if (!scorable) continue;
            if (!byRecognition) {
                group[at(i, len)] = ShapeScore(rec, u, typical, len);
                continue;
            }
            CharChoice choice;
            CharResult result;
            const bool read =
                RecognizeBoxWithSettings(rec, choice, HeightenBox(u, imageHeight), result);
            group[at(i, len)] = read ? choice.score : 0;
            // The reader sees no size: two strokes of "ll" look like a
            // quotation mark to it. A group as tall as the line's characters
            // is no small mark.
            if (IsSmallMark(result.codes[0]) && 5 * u.Height() >= 3 * typical)
                group[at(i, len)] = 0;
            groupChoice[at(i, len)] = choice;
            for (int k = i; k <= j; ++k) {
                if (singleRead[k]) continue;
                singleRead[k] = true;
                CharChoice sc;
                CharResult sr;
                const bool readSingle =
                    RecognizeBoxWithSettings(rec, sc, HeightenBox(boxes[k], imageHeight), sr);
                singleChoice[k] = sc;
                single[k] = readSingle ? sc.score : 0;
                singleCode[k] = readSingle ? sr.codes[0] : 0;
            }
            if ((isStop(i) && boxes[i].right <= boxes[i + 1].left + 1 && IsLetterOrDigit(singleCode[i + 1])) ||
                (isStop(j) && boxes[j].left >= boxes[j - 1].right - 1 && IsLetterOrDigit(singleCode[j - 1])))
                group[at(i, len)] = 0;
            int lastGap = boxes[j].left - boxes[j - 1].right;
            if (lastGap < (settings.mergeGap != 0 ? settings.mergeGap : 0)) zeroSingle[j] = true;
        }
    }
    for (int i = 0; i < n; ++i)
        if (zeroSingle[i]) single[i] = 0;

    // Best path: maximise sum of (group length x score). On equal sums two
    // boxes beat one, and shorter groups beat longer ones.
    std::vector<long> best(n + 1, -1);
    std::vector<int> take(n + 1, 1);
    best[0] = 0;
    static const int kOrder[] = {2, 3, 4, 5, 1};
    for (int k = 1; k <= n; ++k) {
        for (int len : kOrder) {
            if (len > k) continue;
            int i = k - len;
            long s = len == 1 ? single[i] : static_cast<long>(len) * group[at(i, len)];
            if (len > 1 && group[at(i, len)] <= 0) s = -1;  // never merge unscored groups
            if (s < 0 || best[i] < 0) continue;
            if (best[i] + s > best[k]) {
                best[k] = best[i] + s;
                take[k] = len;
            }
        }
    }
    std::vector<PixelRect> merged;
    std::vector<CharChoice> choices;
    for (int k = n; k > 0;) {
        int len = take[k], i = k - len;
        PixelRect u = boxes[i];
        for (int m = i + 1; m < k; ++m) u.Unite(boxes[m]);
        merged.push_back(u);
        choices.push_back(len == 1 ? singleChoice[i] : groupChoice[at(i, len)]);
        k = i;
    }
    std::reverse(merged.begin(), merged.end());
    std::reverse(choices.begin(), choices.end());
    rec.SetUnreadChars(merged);
    if (byRecognition)
        for (size_t i = 0; i < merged.size(); ++i) rec.chars[i].choice = choices[i];
}

bool CheckBoxes(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    std::vector<PixelRect> boxes = rec.CharBoxes();
    int n = static_cast<int>(boxes.size());
    if (n < settings.minChars) return false;
    if (n > settings.minChars) {
        int typical = MedianHeight(boxes);
        int flatAspect = std::max(settings.maxAspect, 160);
        std::vector<bool> keep(boxes.size(), true);
        int kept = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const PixelRect &b = boxes[i];
            int a = Aspect(b);
            if (a > flatAspect && 2 * b.Height() < typical) a = settings.maxAspect;
            bool bad = b.Width() < settings.minCharWidth || b.Height() < settings.minCharHeight ||
                       b.Width() > settings.maxCharWidth || b.Height() > settings.maxCharHeight ||
                       a < settings.minAspect || a > settings.maxAspect;
            if (bad && rec.chars[i].candidates.codes[0] == u' ') bad = false;
            bool onlyTooWide = a > settings.maxAspect && b.Width() >= settings.minCharWidth &&
                               b.Height() >= settings.minCharHeight &&
                               b.Width() <= settings.maxCharWidth &&
                               b.Height() <= settings.maxCharHeight;
            if (bad && onlyTooWide && ReadsAsOneCharacter(rec, b)) bad = false;
            keep[i] = !bad;
            kept += bad ? 0 : 1;
        }
        if (kept < settings.minChars) {
            rec.ClearCharacters();
            return false;
        }
        KeepChars(rec, keep);
        boxes = rec.CharBoxes();
    }
    // Word grouping is not asked for by any line setting; boxes stay as they are.
    const CRawImage &img = LineImageOf(rec);
    if (settings.expandBoxes && settings.expandMinHeight < img.height) {
        int count = static_cast<int>(boxes.size());
        std::vector<PixelRect> grown = boxes;
        for (int i = 0; i < count; ++i) {
            PixelRect &g = grown[i];
            int leftLimit = i > 0 ? boxes[i - 1].right : 0;
            int rightLimit = i + 1 < count ? boxes[i + 1].left : img.width;
            g.left = std::max({boxes[i].left - settings.expandBy, leftLimit, 0});
            g.right = std::min({boxes[i].right + 3, std::max(rightLimit, boxes[i].right), img.width});
            g.top = std::max(boxes[i].top - settings.expandBy, 0);
            g.bottom = std::min(boxes[i].bottom + settings.expandBy, img.height);
        }
        for (int i = 0; i < count; ++i) rec.chars[i].box = grown[i];
    }
    return true;
}

int RecognizeChars(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    // A line nobody can read keeps no characters.
    if (settings.recognizerSettings.empty()) {
        rec.ClearCharacters();
        return kRecogFailed;
    }
    if (settings.recognizerSettings.size() == 1 && settings.recognizerSettings[0].engineType == 2) {
        rec.ClearCharacters();
        return kRecogSucceeded;
    }
    for (size_t i = 0; i < rec.chars.size(); ++i) {
        CharReading &c = rec.chars[i];
        if (settings.recognizerSettings.size() == 1) c.choice.setting = 0;
        RecognizeCharWithSettings(rec, c.choice, static_cast<int>(i), c.candidates);
    }
    return kRecogSucceeded;
}

int RecognizeCharWithSettings(LineRecognition &rec, CharChoice &choice, int box, CharResult &out) {
    if (box < 0 || box >= static_cast<int>(rec.chars.size())) {
        out = CharResult{};
        choice = CharChoice{};
        return kRecogFailed;
    }
    return RecognizeBoxWithSettings(rec, choice, rec.chars[static_cast<size_t>(box)].box, out)
               ? kRecogSucceeded
               : kRecogFailed;
}

bool RecognizeBoxWithSettings(LineRecognition &rec, CharChoice &choice, const PixelRect &box,
                              CharResult &out) {
    const LineSettings &settings = *rec.settings;
    int count = static_cast<int>(settings.recognizerSettings.size());
    int a = Aspect(box);
    int firstSetting = 0, lastSetting = count;
    if (choice.setting >= 0 && choice.setting < count && (count == 1 || (a >= 91 && a <= 199))) {
        firstSetting = choice.setting;
        lastSetting = choice.setting + 1;
    }
    // The rules of all settings, concatenated in setting order.
    std::vector<CandidateRule> rules;
    std::vector<int> ruleStart(static_cast<size_t>(count) + 1, 0);
    for (int s = 0; s < count; ++s) {
        ruleStart[s] = static_cast<int>(rules.size());
        const std::vector<CandidateRule> &own = settings.recognizerSettings[s].rules;
        rules.insert(rules.end(), own.begin(), own.end());
    }
    ruleStart[count] = static_cast<int>(rules.size());

    out = CharResult{};
    out.box = box;
    choice = CharChoice{};
    bool haveResult = false, matchedOnce = false;
    for (int s = firstSetting; s < lastSetting; ++s) {
        const RecognizerSetting &setting = settings.recognizerSettings[s];
        const CRawImage &source = setting.imageSelect == 1 ? rec.binaryLine : rec.grayLine;
        CharResult result;
        int rc = kRecogFailed;
        auto cached =
            std::find_if(rec.readings.begin(), rec.readings.end(),
                         [&](const CachedReading &r) { return r.setting == s && r.box == box; });
        if (cached != rec.readings.end()) {
            rc = cached->rc;
            result = cached->result;
        } else if (rec.recognizers) {
            CRecognizerFacade &recognizers = *rec.recognizers;
            recognizers.Load(setting.engineType, setting.subtype);
            recognizers.Apply(setting);
            RecogRequest request;
            request.box = box;
            request.rows = source.rows;
            request.bitsPerPixel = source.bitsPerPixel;
            request.width = source.width;
            request.height = source.height;
            rc = recognizers.RecognizeChar(request, result);
            rec.readings.push_back(CachedReading{box, s, rc, result});
        }
        if (rc != kRecogSucceeded) continue;
        result.box = box;
        int matched = -1;
        ApplyRules(result, rules, ruleStart[s], ruleStart[s + 1], matched);
        if (matched < 0) {
            if (!matchedOnce && !haveResult) {
                out = result;
                choice = CharChoice{s, -1, 0};
            }
            haveResult = true;
            continue;
        }
        int score = ScoreCandidates(result, rules[static_cast<size_t>(ruleStart[s] + matched)]);
        if (!matchedOnce || score > choice.score) {
            out = result;
            choice = CharChoice{s, matched, score};
        }
        matchedOnce = true;
        haveResult = true;
    }
    return haveResult;
}

namespace {

// Letters whose upper and lower case differ only in size.
bool SizeOnlyCase(uint16_t c) {
    switch (c | 0x20) {
        case 'c': case 'o': case 's': case 'v': case 'w': case 'x': case 'z': return true;
        default: return false;
    }
}

int Median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

bool IsDotLike(uint16_t c) {
    switch (c) {
        case '.': case ',': case '\'': case '`': case '+': case 0x00B7: case 0x2018: case 0x2019:
        case 0x3002: case 0xFF0C: case 0xFF0E: case 0x3001: case 0x30FB: case 0x2022:
            return true;
        default:
            return false;
    }
}

// Letters, digits and ideographs that sit on the baseline and reach the
// cap line: the references for where a small mark sits in the line.
bool StandsOnBaseline(uint16_t c) {
    if (IsIdeograph(c)) return true;
    if (IsDigit(c)) return true;
    if (IsUpper(c)) return c != 'Q' && c != 'J';
    return c < 128 && c && std::strchr("bdfhklt", c);
}

// A dot, a comma, a middle dot and an apostrophe look alike alone; where
// they sit between the line's baseline and cap line tells them apart.
void PlaceSmallMarks(LineRecognition &rec, const std::vector<PixelRect> &ink, size_t n) {
    std::vector<int> tops, bottoms;
    for (size_t i = 0; i < n; ++i)
        if (StandsOnBaseline(rec.chars[i].candidates.codes[0])) {
            tops.push_back(ink[i].top);
            bottoms.push_back(ink[i].bottom);
        }
    if (tops.empty()) return;
    int capTop = Median(tops), baseline = Median(bottoms), capH = baseline - capTop;
    if (capH < 6) return;
    for (size_t i = 0; i < n; ++i) {
        uint16_t &c = rec.chars[i].candidates.codes[0];
        const PixelRect &b = ink[i];
        bool tiny = 4 * std::max(b.Width(), b.Height()) <= capH;
        if (!IsDotLike(c) || 5 * b.Height() > 2 * capH || 2 * b.Width() > capH) continue;
        if (c == '+' && !tiny) continue;
        int centre2 = b.top + b.bottom;  // twice the centre row
        bool descends = 8 * (b.bottom - baseline) > capH;
        if (descends && b.Height() > b.Width()) {
            if (c != 0xFF0C && c != 0x3001) c = ',';
        } else if (4 * (baseline - b.bottom) <= capH) {
            // On the baseline: a full stop, unless the reader saw a comma or
            // a full-width mark of the same place.
            if (c != ',' && c != 0xFF0C && c != 0x3002 && c != 0x3001 && c != 0xFF0E) c = '.';
        } else if (2 * (centre2 - 2 * capTop) > capH && 4 * (centre2 - 2 * capTop) < 7 * capH) {
            // Around mid-height, off the baseline: a middle dot.
            if (tiny) c = 0x00B7;
        } else if (centre2 - 2 * capTop < capH / 2) {
            if (c == '.' || c == 0x00B7 || c == '`' || c == '+') c = '\'';
        }
    }
}

}  // namespace

namespace {

// Whether the ink of `box` is a stroke with a dot above it: a row without
// ink in the upper half of the box, ink above and below it.
bool HasDotAbove(const CRawImage &binary, const PixelRect &box) {
    if (binary.IsEmpty() || binary.bitsPerPixel != 1 || box.Height() < 8) return false;
    const PixelRect b = ClipTo(box, binary.width, binary.height);
    bool inkAbove = false;
    for (int y = b.top; y < b.top + b.Height() / 2; ++y) {
        bool ink = false;
        for (int x = b.left; x < b.right && !ink; ++x) ink = binary.GetBit(x, y);
        if (ink) inkAbove = true;
        else if (inkAbove) return true;
    }
    return false;
}

// A dotted stroke is i (j when it reaches below the baseline) however the
// classifier read it: blur makes the dot faint and small, and the stroke
// alone reads as l, I, 1 or a quotation mark.
void ReadDottedStrokes(LineRecognition &rec, const std::vector<PixelRect> &inkBoxes, size_t n) {
    std::vector<int> bottoms;
    for (size_t i = 0; i < n; ++i)
        if (IsLetter(rec.chars[i].candidates.codes[0]) || IsDigit(rec.chars[i].candidates.codes[0]))
            bottoms.push_back(inkBoxes[i].bottom);
    if (bottoms.size() < 3) return;
    const int baseline = Median(bottoms);
    for (size_t i = 0; i < n; ++i) {
        uint16_t &c = rec.chars[i].candidates.codes[0];
        if (c != 'l' && c != 'I' && c != '1' && c != '|' && c != '\'') continue;
        const PixelRect &ink = inkBoxes[i];
        // Narrow: a dotted stroke, not a letter with a dot beside it.
        if (2 * ink.Width() > ink.Height() || !HasDotAbove(rec.binaryLine, ink)) continue;
        c = 6 * (ink.bottom - baseline) > ink.Height() ? u'j' : u'i';
    }
}

}  // namespace

void ApplyLineContext(LineRecognition &rec, const std::vector<PixelRect> &inkBoxes) {
    size_t n = std::min(rec.chars.size(), inkBoxes.size());
    if (n == 0) return;
    ReadDottedStrokes(rec, inkBoxes, n);
    // Reference heights: capitals, digits and ascenders stand at cap height;
    // a e m n r u at x-height.
    std::vector<int> capHeights, xHeights;
    for (size_t i = 0; i < n; ++i) {
        uint16_t c = rec.chars[i].candidates.codes[0];
        int h = inkBoxes[i].Height();
        if (SizeOnlyCase(c)) continue;
        if (IsUpper(c) || IsDigit(c) || (c < 128 && std::strchr("bdfhklt", c) && c))
            capHeights.push_back(h);
        else if (c < 128 && c && std::strchr("aemnru", c))
            xHeights.push_back(h);
    }
    int cap = Median(capHeights), x = Median(xHeights);
    if (cap == 0 && x == 0) {
        // Only size-ambiguous letters: nothing to compare them with.
    } else {
        if (cap == 0) cap = x * 100 / 72;
        if (x == 0) x = cap * 72 / 100;
        if (cap > x) {
            int threshold2 = cap + x;  // compare 2h with cap + x
            for (size_t i = 0; i < n; ++i) {
                uint16_t &c = rec.chars[i].candidates.codes[0];
                if (!SizeOnlyCase(c)) continue;
                bool upper = 2 * inkBoxes[i].Height() >= threshold2;
                c = static_cast<uint16_t>(upper ? (c & ~0x20) : (c | 0x20));
            }
        }
    }
    PlaceSmallMarks(rec, inkBoxes, n);
    // A vertical stroke takes the case of its word (looking past other
    // strokes, as in "ll"): l among lower-case letters, I among capitals.
    auto code = [&](size_t i) { return rec.chars[i].candidates.codes[0]; };
    auto isStroke = [](uint16_t c) { return c == 'l' || c == 'I' || c == '|'; };
    for (size_t i = 0; i < n; ++i) {
        if (!isStroke(code(i))) continue;
        uint16_t prev = 0, next = 0;
        for (size_t k = i; k-- > 0;)
            if (!isStroke(code(k))) {
                prev = code(k);
                break;
            }
        for (size_t k = i + 1; k < n; ++k)
            if (!isStroke(code(k))) {
                next = code(k);
                break;
            }
        bool lowerNear = IsLower(prev) || IsLower(next);
        bool upperNear = IsUpper(prev) || IsUpper(next);
        uint16_t &c = rec.chars[i].candidates.codes[0];
        if (lowerNear && !upperNear) c = 'l';
        else if (upperNear && !lowerNear && c == 'l') c = 'I';
    }
    // O and o, l and I among digits are digits: telephone numbers, postcodes.
    for (size_t i = 0; i < n; ++i) {
        uint16_t &c = rec.chars[i].candidates.codes[0];
        if (c != 'O' && c != 'o' && c != 'l' && c != 'I') continue;
        uint16_t prev = i > 0 ? code(i - 1) : 0;
        uint16_t next = i + 1 < n ? code(i + 1) : 0;
        uint16_t after = i + 2 < n ? code(i + 2) : 0;
        bool digitNear = IsDigit(prev) || IsDigit(next);
        // A number may follow a word directly ("TelO411"): two digits after
        // it make it part of the number.
        bool leadsNumber = IsDigit(next) && IsDigit(after);
        if (!leadsNumber && (!digitNear || IsLetter(prev) || IsLetter(next))) continue;
        c = (c == 'O' || c == 'o') ? u'0' : u'1';
    }
}
