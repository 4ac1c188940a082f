#include "sideline/OrientationDetector.h"

#include <algorithm>
#include <new>
#include <vector>

#include "image/steps/ProcessStep.h"
#include "image/steps/StepComponents.h"
#include "recog/GeneralRecog.h"

namespace {

std::string &DataFolder() {
    static std::string folder;
    return folder;
}

// Working images larger than this on their long side are reduced first:
// characters stay well above the classifier's useful size and the vote runs
// on a bounded number of pixels.
constexpr int kMaxWorkingSide = 2000;
// Boxes read per test (each is read twice) and per text group, so that
// several lines vote and a long line cannot outweigh the rest.
constexpr size_t kMaxBoxes = 60;
constexpr size_t kMaxBoxesPerGroup = 12;
constexpr int kMinCharHeight = 8;
// The classifier reads at most 255 x 255 pixels of a box.
constexpr int kMaxCharSide = 255;

// The general printed-text recogniser, loaded once and selected before each
// test.
bool PrepareRecognizer() {
    const std::string folder = DataFolder().empty() ? RecognizerDataFolder() : DataFolder();
    if (folder.empty() || InitRecognizer(1, 12, folder) != 0) return false;
    SelectRecognizer(1, 12, 257, 1);
    return true;
}

// 8-bit copy of a 1-, 8- or 24-bit image, reduced when very large.
bool WorkingGray(const CRawImage &image, CRawImage &gray) {
    if (image.IsEmpty()) return false;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24)
        return false;
    if (!gray.CopyFrom(image)) return false;
    if (gray.bitsPerPixel == 24) gray.ColorToGray(nullptr, 0);
    else if (gray.bitsPerPixel == 1) gray.BinaryToGray(nullptr);
    if (gray.IsEmpty() || gray.bitsPerPixel != 8) return false;
    const int longSide = std::max(gray.width, gray.height);
    const int factor = (longSide + kMaxWorkingSide - 1) / kMaxWorkingSide;
    if (factor > 1) gray.Shrink(nullptr, factor);
    // Too small to hold a readable character.
    return !gray.IsEmpty() && gray.width >= 2 * kMinCharHeight && gray.height >= 2 * kMinCharHeight;
}

LayoutRect ToRect(const ComponentBox &c) { return LayoutRect{c.left, c.top, c.right, c.bottom}; }

LayoutRect Union(const LayoutRect &a, const LayoutRect &b) {
    return LayoutRect{std::min(a.left, b.left), std::min(a.top, b.top),
                      std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Contains(const ComponentBox &outer, const ComponentBox &inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Joins the ink pieces of one text group into character boxes: pieces that
// stack (i, j, the parts of many ideographs) always join; side-by-side pieces
// join when both are tall and together they make a roughly square character
// (left and right parts of an ideograph), which two letters rarely do.
std::vector<LayoutRect> CharacterBoxes(std::vector<LayoutRect> pieces) {
    std::vector<LayoutRect> chars;
    if (pieces.empty()) return chars;
    std::sort(pieces.begin(), pieces.end(),
              [](const LayoutRect &a, const LayoutRect &b) { return a.left < b.left; });
    int charHeight = 0;
    for (const LayoutRect &p : pieces) charHeight = std::max(charHeight, p.Height());

    LayoutRect current = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        const LayoutRect &p = pieces[i];
        const LayoutRect joined = Union(current, p);
        const int overlap = std::min(current.right, p.right) - std::max(current.left, p.left);
        const bool stacked = overlap * 2 >= std::min(current.Width(), p.Width()) &&
                             joined.Height() * 10 <= charHeight * 13;
        const int gap = p.left - current.right;
        const bool sideBySide = gap * 5 <= charHeight && current.Height() * 10 >= charHeight * 6 &&
                                p.Height() * 10 >= charHeight * 6 &&
                                joined.Width() * 100 <= charHeight * 105 &&
                                joined.Width() * 100 >= joined.Height() * 75;
        if (stacked || sideBySide) {
            current = joined;
        } else {
            chars.push_back(current);
            current = p;
        }
    }
    chars.push_back(current);
    return chars;
}

bool Readable(const LayoutRect &r) {
    return r.Height() >= kMinCharHeight && r.Width() >= 3 && r.Width() <= kMaxCharSide &&
           r.Height() <= kMaxCharSide;
}

// Character boxes of the text of `binary`: its black pixels are closed into
// word and line groups, and the ink pieces inside each group are joined into
// characters. Larger groups first, a bounded number of boxes in all.
std::vector<LayoutRect> FindCharacterBoxes(const CRawImage &binary) {
    std::vector<LayoutRect> boxes;
    CRawImage closed;
    if (!closed.CopyFrom(binary) || !closed.Close(3, 5)) return boxes;

    std::vector<ComponentBox> groups;
    for (const ComponentBox &g : FindComponents(closed, 50000)) {
        const int w = g.right - g.left, h = g.bottom - g.top;
        // Text groups: not specks, not card edges or pictures, not columns.
        if (h < kMinCharHeight || h > binary.height / 4 || w * 2 < h || w > binary.width * 9 / 10)
            continue;
        groups.push_back(g);
    }
    std::sort(groups.begin(), groups.end(), [](const ComponentBox &a, const ComponentBox &b) {
        return a.pixels > b.pixels;
    });
    if (groups.size() > 4 * kMaxBoxes) groups.resize(4 * kMaxBoxes);

    std::vector<std::vector<LayoutRect>> piecesOfGroup(groups.size());
    for (const ComponentBox &piece : FindComponents(binary, 200000)) {
        for (size_t g = 0; g < groups.size(); ++g) {
            if (Contains(groups[g], piece)) {
                piecesOfGroup[g].push_back(ToRect(piece));
                break;
            }
        }
    }
    for (size_t g = 0; g < groups.size() && boxes.size() < kMaxBoxes; ++g) {
        size_t taken = 0;
        for (const LayoutRect &c : CharacterBoxes(std::move(piecesOfGroup[g]))) {
            if (!Readable(c)) continue;
            boxes.push_back(c);
            if (++taken >= kMaxBoxesPerGroup || boxes.size() >= kMaxBoxes) break;
        }
    }
    return boxes;
}

bool UpsideDownTest(const CRawImage &image, OrientationVote vote, bool &ran) {
    ran = false;
    CRawImage gray, turned, binary;
    if (!WorkingGray(image, gray) || !gray.Rotate(&turned, 2, 0.0)) return false;
    if (!turned.GrayToBinary(&binary, 6) || binary.IsEmpty() || binary.bitsPerPixel != 1)
        return false;
    if (!PrepareRecognizer()) return false;

    // The boxes are found on the turned card and read at their place there
    // and at the point-mirrored place of the card as it stands.
    std::vector<LayoutRect> boxes;
    for (const LayoutRect &b : FindCharacterBoxes(binary))
        boxes.push_back(LayoutRect{gray.width - b.right, gray.height - b.bottom,
                                   gray.width - b.left, gray.height - b.top});
    bool upsideDown = false;
    if (IsUpsideDown(gray, turned, boxes, upsideDown, vote) != 0) return false;
    ran = true;
    return upsideDown;
}

bool DetectHook(const CRawImage &image, int hint, int *code) {
    if (code == nullptr) return false;
    int found = 0;
    const bool ok = DetectOrientation(image, hint, found) == 0;
    *code = found;
    return ok;
}

// The rotate step asks without any hint from the card search, on cards of
// every kind; only a clear majority turns the card.
bool UpsideDownHook(const CRawImage &image) {
    return CardIsUpsideDown(image, OrientationVote::kStrict);
}

}  // namespace

bool TextRunsVertically(const CRawImage &image) {
    if (image.IsEmpty()) return false;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24)
        return false;
    try {
        CKXRotateImage probe(1);
        return probe.LiesOnItsSide(image);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CardIsUpsideDown(const CRawImage &image, OrientationVote vote, bool *ran) {
    bool didRun = false;
    bool result = false;
    try {
        result = UpsideDownTest(image, vote, didRun);
    } catch (const std::bad_alloc &) {
        didRun = false;
        result = false;
    }
    if (ran) *ran = didRun;
    return result;
}

int DetectOrientation(const CRawImage &image, int hint, int &code) {
    code = 0;
    if (hint == kOrientationNoTest) return 0;
    if (hint < kOrientationNoTest || hint > kOrientationUnknown) return 1;
    if (image.IsEmpty()) return 1;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24) return 1;
    if (!PrepareRecognizer()) return 1;

    try {
        // A negative or failed direction test leaves the text horizontal.
        const bool sideways = hint == kOrientationOnItsSide ||
                              (hint == kOrientationUnknown && TextRunsVertically(image));
        CRawImage quarterTurned;
        const CRawImage *test = &image;
        if (sideways) {
            if (!quarterTurned.CopyFrom(image) || !quarterTurned.Rotate(nullptr, 1, 0.0) ||
                quarterTurned.IsEmpty())
                return 1;
            test = &quarterTurned;
        }
        bool ran = false;
        const bool upsideDown = CardIsUpsideDown(*test, OrientationVote::kWeighted, &ran);
        if (!ran) return 1;
        code = sideways ? (upsideDown ? 3 : 1) : (upsideDown ? 2 : 0);
        return 0;
    } catch (const std::bad_alloc &) {
        code = 0;
        return 1;
    }
}

void SetOrientationDataFolder(const std::string &folder) { DataFolder() = folder; }

void RegisterOrientationHooks(const std::string &dataFolder) {
    SetOrientationDataFolder(dataFolder);
    OrientationHooks hooks;
    hooks.detectOrientation = &DetectHook;
    hooks.isUpsideDown = &UpsideDownHook;
    SetOrientationHooks(hooks);
}

void UnregisterOrientationHooks() {
    SetOrientationHooks(OrientationHooks{});
    DataFolder().clear();
}
