// Gray-to-binary steps: fixed or automatically chosen passes combined by AND
// of black, and the choice between two methods by their components.
#include <algorithm>
#include <cstdint>

#include "image/BasicOperations.h"
#include "image/ComponentLabeller.h"
#include "image/GrayToBinary.h"
#include "image/TrueColorToGray.h"
#include "image/steps/ProcessStep.h"

float GradientEnergy(const CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 8) return 0.0f;
    const int w = image.width, h = image.height;
    if (w <= 9 || h <= 9) return 0.0f;
    // Each neighbour pair is met from both sides, hence the doubled sum.
    uint64_t sum = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = image.rows[y];
        const uint8_t *below = y + 1 < h ? image.rows[y + 1] : nullptr;
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w) {
                int d = row[x + 1] - row[x];
                sum += static_cast<uint64_t>(d * d);
            }
            if (below) {
                int d = below[x] - row[x];
                sum += static_cast<uint64_t>(d * d);
            }
        }
    }
    const double pairs = 4.0 * w * h - 2.0 * w - 2.0 * h;
    return static_cast<float>(2.0 * static_cast<double>(sum) / pairs);
}

std::vector<BinaryPass> CKXGrayToBinaryEx::ResolvePasses(const CRawImage &image) const {
    std::vector<BinaryPass> resolved;
    for (const BinaryPass &pass : passes) {
        if (pass.method != kAutoBinaryMethod) {
            resolved.push_back(pass);
            continue;
        }
        const float e = GradientEnergy(image);
        if (e < 35.0f) {
            resolved.push_back({3, 1});
            resolved.push_back({6, 1});
        } else if (e < 60.0f) {
            resolved.push_back({6, 1});
            resolved.push_back({9, 1});
        } else if (e < 100.0f) {
            resolved.push_back({8, 1});
        } else {
            const int aspect = image.height > 0 ? image.width / image.height : 0;
            resolved.push_back({9, 1});
            resolved.push_back({7, aspect < 5 ? 1 : 2});
        }
    }
    return resolved;
}

int CKXGrayToBinaryEx::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 8) {
        // Only gray input yields results; without any the image ends empty.
        image.Release();
        return 0;
    }
    const std::vector<BinaryPass> resolved = ResolvePasses(image);
    CRawImage combined;
    bool first = true;
    for (const BinaryPass &pass : resolved) {
        CRawImage result;
        // A method that finds no threshold for a strip leaves it white; the
        // pass still counts with what it marked, so only the image is judged.
        static_cast<void>(
            GrayToBinaryStrips(image, result, pass.strips, static_cast<BinaryMethod>(pass.method)));
        if (result.IsEmpty() || result.bitsPerPixel != 1 || result.width != image.width ||
            result.height != image.height)
            continue;
        if (first) {
            combined.TakePixels(result);
            first = false;
            continue;
        }
        // A pixel stays black only where every pass made it black.
        const size_t bytes = static_cast<size_t>(std::min(combined.rowStride, result.rowStride));
        for (int y = 0; y < combined.height; ++y) {
            uint8_t *dst = combined.rows[y];
            const uint8_t *src = result.rows[y];
            for (size_t i = 0; i < bytes; ++i) dst[i] &= src[i];
        }
    }
    if (first)
        image.Release();
    else
        image.TakePixels(combined);
    return 0;
}

namespace {

struct ComponentCounts {
    int noise = 0;
    std::vector<PixelRect> characters;
};

ComponentCounts ClassifyComponents(const CRawImage &binary) {
    ComponentCounts counts;
    for (const LabelledComponent &component : FindComponents(binary)) {
        PixelRect box = component.box;
        box.bottom = std::min(box.bottom, binary.height - 1);
        const int w = box.Width(), h = box.Height();
        if (h < 6 || w < 4) ++counts.noise;
        if (h > 5 && h <= 40 && w > 3 && w <= 50) counts.characters.push_back(box);
    }
    return counts;
}

// The boxes meet, bounds inclusive: boxes that only touch count too.
bool Overlaps(const PixelRect &a, const PixelRect &b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

int CountOverlapping(const std::vector<PixelRect> &from, const std::vector<PixelRect> &to) {
    int n = 0;
    for (const PixelRect &a : from)
        for (const PixelRect &b : to)
            if (Overlaps(a, b)) {
                ++n;
                break;
            }
    return n;
}

}  // namespace

int CKXEvaluateBinary::ChooseMethod(const CRawImage &image) const {
    if (image.IsEmpty()) return methodA;
    CRawImage work;
    bool gray = false;
    if (image.bitsPerPixel == 24)
        gray = ColorToGray(image, work, kGrayDropRedStamps);
    else if (image.bitsPerPixel == 1)
        gray = BinaryToGray(image, work);
    else if (image.bitsPerPixel == 8)
        gray = work.CopyFrom(image);
    if (!gray) return methodA;
    // Without memory to halve it the full-size copy serves.
    if (static_cast<long long>(work.width) * work.height / 10000 > 100)
        static_cast<void>(ShrinkInPlace(work, 2));

    // A method that finds no threshold leaves its image white, which counts
    // as an answer with no components.
    CRawImage binaryA, binaryB;
    static_cast<void>(GrayToBinary(work, binaryA, static_cast<BinaryMethod>(methodA)));
    static_cast<void>(GrayToBinary(work, binaryB, static_cast<BinaryMethod>(methodB)));
    const ComponentCounts a = ClassifyComponents(binaryA);
    const ComponentCounts b = ClassifyComponents(binaryB);

    if (a.noise >= 701 && b.noise <= 699) return methodB;
    if (b.noise >= 701 && a.noise <= 699) return methodA;
    if (a.noise >= 701 && b.noise >= 701) return b.noise >= a.noise ? methodA : methodB;
    const int aOverB = CountOverlapping(a.characters, b.characters);
    const int bOverA = CountOverlapping(b.characters, a.characters);
    if ((aOverB == 0 || bOverA == 0) && b.characters.size() >= a.characters.size())
        return methodB;
    return methodA;
}

int CKXEvaluateBinary::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 8) return 0;
    const int chosen = ChooseMethod(image);
    // With both methods equal the choice is moot; A's strips then apply.
    const int strips = chosen == methodA ? stripsA : stripsB;
    return GrayToBinaryStripsInPlace(image, strips, static_cast<BinaryMethod>(chosen));
}
