// Side-line detection and straightening on small random frames. Every host
// buffer holds exactly the bytes its size and depth declare, so that a read
// beyond it is caught.
//
// Input: depth selector, width and height (16 bits each, at most 192), then
//   detect:     guide frame (4 x int16), card rectangle for the sharpness
//               test (4 x int16), pixels;
//   straighten: corners (8 x int16), orientation (int8), guide frame
//               (4 x int16), pixels.
// Missing bytes read as 0; pixels repeat the bytes given.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "recog/RecognizerFacade.h"
#include "sideline/ClarityCheck.h"
#include "sideline/SideLineDetector.h"
#include "sideline/SideLineRectifier.h"
#include "sideline/SideLineState.h"

namespace {

constexpr int kMaxSide = 192;

// One detector and its recognisers for the whole run, as an engine keeps
// them from frame to frame.
struct CameraRoad {
    CRecognizerFacade recognizers;
    CSideLineDetector detector;

    SideLineOutcome Detect(const uint8_t *pixels, int width, int height, int depth) {
        return detector.Detect(recognizers, pixels, width, height, depth);
    }
};

CameraRoad &Road() {
    static CameraRoad road;
    return road;
}

struct Reader {
    const uint8_t *data;
    size_t size, at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int Int16() {
        const int lo = Byte(), hi = Byte();
        return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
};

int Depth(uint8_t selector) {
    static const int depths[] = {8, 24, 12, 8, 24, 12, 16, 0, 1, 32};
    return depths[selector % 10];
}

// Host bytes for a frame of this depth: padded rows or NV21 planes.
size_t HostBytes(int width, int height, int depth) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (depth == 12) return w * h + w * h / 2;
    if (depth == 8 || depth == 24) return static_cast<size_t>(CPixelBuffer::PaddedStride(width, depth)) * h;
    return w * h;  // unsupported depths: anything, never read
}

#if defined(KARVEX_FUZZ_SIDELINE_DETECT)
// What the sharpness test's host declares: width * height * depth / 8.
size_t DeclaredBytes(int width, int height, int depth) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (depth == 12) return w * h + w * h / 2;
    if (depth == 24) return w * h * 3;
    return w * h;
}
#endif

std::vector<uint8_t> Pixels(Reader &in, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    const size_t left = in.size - in.at;
    for (size_t i = 0; i < bytes && left > 0; ++i) out[i] = in.data[in.at + i % left];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in{data, size};
    const int depth = Depth(in.Byte());
    const int width = in.Int16() % (kMaxSide + 1);
    const int height = in.Int16() % (kMaxSide + 1);
    if (width <= 0 || height <= 0) {
        // Sizes of 0 or less are refused before any pixel is read.
        const uint8_t none[1] = {0};
        Road().Detect(none, width, height, depth);
        ClarityScore(none, width, height, depth, PixelRect{0, 0, 8, 8});
        const int corners[8] = {1, 1, 9, 1, 1, 9, 9, 9};
        StraightenedCard card;
        StraightenSideLineCard(none, width, height, depth, corners, 0, PixelRect{0, 0, 8, 8}, card);
        return 0;
    }
#if defined(KARVEX_FUZZ_SIDELINE_DETECT)
    Road().detector.state.Reset();
    const int l = in.Int16(), t = in.Int16(), r = in.Int16(), b = in.Int16();
    const PixelRect card{in.Int16(), in.Int16(), in.Int16(), in.Int16()};
    const size_t start = in.at;
    const std::vector<uint8_t> frame = Pixels(in, HostBytes(width, height, depth));
    Road().detector.state.SetRoi(l, t, r, b);
    const SideLineOutcome out = Road().Detect(frame.data(), width, height, depth);
    // Twice: the second frame reuses the boxes and the working images.
    Road().Detect(frame.data(), width, height, depth);
    in.at = start;
    const std::vector<uint8_t> declared = Pixels(in, DeclaredBytes(width, height, depth));
    ClarityScore(declared.data(), width, height, depth, out.cardRect);
    ClarityScore(declared.data(), width, height, depth, card);
#elif defined(KARVEX_FUZZ_SIDELINE_STRAIGHTEN)
    int corners[8];
    for (int &c : corners) c = in.Int16();
    const int orientation = static_cast<int8_t>(in.Byte());
    const PixelRect guide{in.Int16(), in.Int16(), in.Int16(), in.Int16()};
    const std::vector<uint8_t> frame = Pixels(in, HostBytes(width, height, depth));
    StraightenedCard card;
    if (StraightenSideLineCard(frame.data(), width, height, depth, corners, orientation, guide,
                               card) == kHostFrameRead) {
        volatile uint8_t sink = 0;
        for (int y = 0; y < card.image.height; ++y) sink ^= card.image.rows[y][card.image.rowStride - 1];
        (void)sink;
    }
#endif
    return 0;
}
