// Frames for the side-line tests: drawn cards on a desk with known corners,
// sample guide frames with their true corners, and host buffers of exactly
// the size a host declares, so that the sanitizers catch any read beyond.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/RawImage.h"
#include "recog/RecognizerFacade.h"
#include "sideline/SideLineState.h"

namespace sideline_test {

// x, y pairs in frame pixels, card's own TL, TR, BL, BR (GetSideLinePos order).
using Corners = std::vector<double>;

// A drawn card: white, with dark word blocks in rows (text running across
// the card, or down it when `textDown`), on a gray desk with mild noise.
struct DrawnCard {
    int width = 1280, height = 720, bits = 24;
    Corners corners;  // TL, TR, BL, BR
    bool textDown = false;
    int desk = 90;
};
CRawImage DrawCard(const DrawnCard &card);

// Host buffer of a frame: rows padded to 4 bytes (8 and 24 bits), exactly
// height padded rows long.
std::vector<uint8_t> PaddedBuffer(const CRawImage &frame);
// 8-bit rows without padding: width * height bytes.
std::vector<uint8_t> PackedGray(const CRawImage &gray);
// NV21 buffer of a gray frame: its luminance plane, then width * height / 2
// chroma bytes of `chroma`.
std::vector<uint8_t> Nv21Buffer(const CRawImage &gray, uint8_t chroma = 128);

// A sample guide frame with its guide frame and true corners (TL, TR, BL,
// BR), turned `turn` quarter turns clockwise. False when the sample cards
// are missing (the caller then skips, or fails under CI=true).
struct SampleFrame {
    CRawImage frame;
    PixelRect guide;
    Corners corners;
};
bool LoadSample(const std::string &id, int turn, SampleFrame &sample);

// Points of a width x height frame after `turn` quarter turns clockwise.
void TurnPoint(int turn, int width, int height, double &x, double &y);

// Whether the classifier and its dictionary are in the build (the
// orientation test needs them); points `recognizers` at them.
bool UseBuildDictionary(CRecognizerFacade &recognizers);
std::string BuildData();

// Closes the exported engine's session and puts its side-line state back to
// a new engine's (the state lasts from one session to the next).
void StartOverWithoutEngine();

// Largest distance between found corners (ints) and expected ones.
double WorstCornerError(const int found[8], const Corners &expected);

}  // namespace sideline_test

// Skips the test, or fails it when CI=true: the sample cards and the built
// dictionary are part of every CI run.
#define SIDELINE_REQUIRE(condition, what)                                   \
    do {                                                                    \
        if (!(condition)) {                                                 \
            const char *ci = std::getenv("CI");                             \
            if (ci != nullptr && std::string(ci) == "true") FAIL() << what; \
            GTEST_SKIP() << what;                                           \
        }                                                                   \
    } while (0)
