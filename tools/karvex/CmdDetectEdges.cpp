// detect-edges: the live camera road on still frames. For each frame the
// guide frame is set, the card's edges are searched, the corners read and
// the sharpness judged, as a host does for every preview frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/RecogEngine.h"
#include "image/RawImage.h"
#include "karvex.h"
#include "platform/FileAccess.h"
#include "sideline/ClarityCheck.h"
#include "sideline/EdgeSegments.h"
#include "sideline/SideLineDetector.h"
#include "tools/karvex/Cli.h"
#include "tools/karvex/HostFrame.h"

namespace {

// Returns the word for one of the four side constants and an empty string for anything else;
// Reason only calls it when the side is not 0.
const char *SideName(int side) {
    switch (side) {
        case kSideLeft: return "left";
        case kSideRight: return "right";
        case kSideTop: return "top";
        case kSideBottom: return "bottom";
        default: return "";
    }
}

// Joins the outcome code's text, the side in brackets when one is set, and the numeric code, e.g.
// "<text> (top) [7]" for code 7 on the top side.
std::string Reason(const SideLineOutcome &outcome) {
    std::string text = SideLineCodeText(outcome.code);
    if (outcome.side != 0) text += std::string(" (") + SideName(outcome.side) + ")";
    return text + " [" + std::to_string(outcome.code) + "]";
}

// A point of a width x height frame after `turn` quarter turns clockwise.
void TurnPoint(int turn, int width, int height, int &x, int &y) {
    // Each quarter turn sends (x, y) to (height-1-y, x) and then swaps width and height, since the
    // turned frame is height wide; e.g. in a 4x3 frame (0,0) becomes (2,0) of the 3x4 frame after
    // one turn.
    for (int k = 0; k < turn; ++k) {
        const int nx = height - 1 - y, ny = x;
        x = nx;
        y = ny;
        std::swap(width, height);
    }
}

// The guide frame turned with its frame.
void TurnRoi(int turn, int width, int height, int roi[4]) {
    // Both corners are turned and then sorted again, because a turn can make the old top-left
    // corner the new right or bottom one; e.g. (0,0,1,1) in a 4x3 frame turned once becomes
    // (1,0,2,1).
    int x0 = roi[0], y0 = roi[1], x1 = roi[2], y1 = roi[3];
    TurnPoint(turn, width, height, x0, y0);
    TurnPoint(turn, width, height, x1, y1);
    roi[0] = std::min(x0, x1);
    roi[1] = std::min(y0, y1);
    roi[2] = std::max(x0, x1);
    roi[3] = std::max(y0, y1);
}

// Blurs each channel along rows (dx = 1) or columns with the weights given
// (odd count, centred), repeating the border pixels.
void BlurAlong(CRawImage &img, const std::vector<double> &weights, bool alongRows) {
    // Channels come from the bit depth (3 for 24 bits, 1 for 8), and reach is the half-width of
    // the odd kernel, so 2*reach+1 weights are expected.
    const int channels = img.bitsPerPixel / 8, reach = static_cast<int>(weights.size() / 2);
    // Length is the pixels in one line and lines the number of lines, swapped between row and
    // column passes.
    const int length = alongRows ? img.width : img.height, lines = alongRows ? img.height : img.width;
    // The line is copied before it is written back so that each sum uses only unblurred values of
    // that line.
    std::vector<double> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < channels; ++c) {
            // Pixel i of line l in channel c: row l, column i along rows, or row i, column l along
            // columns.
            auto at = [&](int i) -> uint8_t & {
                return alongRows ? img.rows[l][channels * i + c] : img.rows[i][channels * l + c];
            };
            for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
            for (int i = 0; i < length; ++i) {
                double sum = 0;
                // Clamping the index repeats the first and last pixel of the line past the border.
                for (int k = -reach; k <= reach; ++k)
                    sum += weights[static_cast<size_t>(k + reach)] *
                           line[static_cast<size_t>(std::clamp(i + k, 0, length - 1))];
                // Adding 0.5 before the clamped cast rounds to the nearest value in 0..255.
                at(i) = static_cast<uint8_t>(std::clamp(sum + 0.5, 0.0, 255.0));
            }
        }
}

// Camera blur for trying the sharpness test: Gaussian defocus of `sigma`
// pixels, and a sideways shake over `motion` pixels.
void Degrade(CRawImage &img, double sigma, int motion) {
    // A sigma of 0 skips the defocus blur entirely.
    if (sigma > 0) {
        // The kernel reaches three sigmas each way, e.g. sigma 1.5 gives reach ceil(4.5) = 5 and
        // 11 weights.
        const int reach = static_cast<int>(std::ceil(3 * sigma));
        std::vector<double> w(static_cast<size_t>(2 * reach + 1));
        double total = 0;
        for (int k = -reach; k <= reach; ++k)
            total += w[static_cast<size_t>(k + reach)] = std::exp(-k * k / (2 * sigma * sigma));
        // Normalising the weights to sum 1 keeps the overall brightness unchanged.
        for (double &v : w) v /= total;
        // A row pass followed by a column pass with the same weights gives the two-dimensional
        // Gaussian.
        BlurAlong(img, w, true);
        BlurAlong(img, w, false);
    }
    // OR with 1 makes the box length odd so it stays centred: motion 4 gives 5 weights of 0.2,
    // while 5 stays 5; 0 and 1 leave the frame as is; only rows are blurred, so the shake is
    // sideways.
    if (motion > 1) BlurAlong(img, std::vector<double>(static_cast<size_t>(motion | 1), 1.0 / (motion | 1)), true);
}

// CheckPicIsClearKX reads 8-bit rows without padding.
std::vector<uint8_t> ClarityBuffer(const CRawImage &frame) {
    // Built from the frame before DetectSideLine is called, and passed to both the clarity check
    // and the sharpness score.
    std::vector<uint8_t> packed;
    // A 24-bit frame is copied byte for byte with its stride.
    if (frame.bitsPerPixel == 24) {
        packed.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.rowStride) * frame.height);
        return packed;
    }
    // An 8-bit frame is packed to exactly width bytes per row.
    packed.resize(static_cast<size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y)
        std::copy(frame.rows[y], frame.rows[y] + frame.width, packed.begin() + static_cast<long>(y) * frame.width);
    return packed;
}

// Paints a 3x3 square centred on (x, y), skipping pixels outside the image; it writes three bytes
// per pixel, so the image must be 24 bits.
void Put(CRawImage &img, int x, int y, const uint8_t bgr[3]) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            uint8_t *p = img.rows[py] + 3 * px;
            p[0] = bgr[0];
            p[1] = bgr[1];
            p[2] = bgr[2];
        }
}

void DrawLine(CRawImage &img, int x0, int y0, int x1, int y1, const uint8_t bgr[3]) {
    // A guide frame may reach far outside the frame: draw only the part near it.
    x0 = std::clamp(x0, -2, img.width + 1);
    x1 = std::clamp(x1, -2, img.width + 1);
    y0 = std::clamp(y0, -2, img.height + 1);
    y1 = std::clamp(y1, -2, img.height + 1);
    // Steps is the longer of the two spans, at least 1 so a zero-length line still draws its point
    // and nothing is divided by zero.
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    // Both ends are drawn and the points between come by integer division, e.g. (0,0) to (4,2)
    // paints (0,0), (1,0), (2,1), (3,1), (4,2).
    for (int i = 0; i <= steps; ++i)
        Put(img, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, bgr);
}

bool WriteOverlay(const CRawImage &frame, const int roi[4], const SideLineOutcome &outcome,
                  const std::string &path) {
    CRawImage drawing;
    // The overlay is always a 24-bit copy, so Put can write three bytes whatever the input depth.
    if (!drawing.Create(frame.width, frame.height, 24, 300)) return false;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            uint8_t *d = drawing.rows[y] + 3 * x;
            // Colour pixels are copied; any other depth is treated as 8-bit gray and repeated into
            // all three bytes.
            if (frame.bitsPerPixel == 24) {
                const uint8_t *s = frame.rows[y] + 3 * x;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else {
                d[0] = d[1] = d[2] = frame.rows[y][x];
            }
        }
    // Put writes these in the order given, first byte first, so each array is blue, green, red.
    const uint8_t green[3] = {0, 200, 0}, red[3] = {0, 0, 255}, blue[3] = {255, 0, 0};
    // The four sides of the guide frame, in the turned frame's coordinates.
    DrawLine(drawing, roi[0], roi[1], roi[2], roi[1], green);
    DrawLine(drawing, roi[2], roi[1], roi[2], roi[3], green);
    DrawLine(drawing, roi[2], roi[3], roi[0], roi[3], green);
    DrawLine(drawing, roi[0], roi[3], roi[0], roi[1], green);
    // The card outline is drawn only when the edges were found.
    if (outcome.Found()) {
        const int *f = outcome.framePositions;  // TL, TR, BL, BR as seen in the frame
        // The corner order is TL, TR, BL, BR, so the outline goes TL, TR, BR, BL and back to TL to
        // avoid drawing the diagonals.
        DrawLine(drawing, f[0], f[1], f[2], f[3], red);
        DrawLine(drawing, f[2], f[3], f[6], f[7], red);
        DrawLine(drawing, f[6], f[7], f[4], f[5], red);
        DrawLine(drawing, f[4], f[5], f[0], f[1], red);
        // The card's own top-left corner.
        for (int r = 0; r < 8; ++r) DrawLine(drawing, outcome.corners[0] - r, outcome.corners[1],
                                             outcome.corners[0] + r, outcome.corners[1], blue);
    }
    // The old file is removed first so that the check below fails when Save writes nothing, since
    // Save's own result is not used.
    RemoveFileUtf8(path);
    drawing.Save(KxFromUtf8(path).c_str(), 0);
    if (FILE *file = OpenFileUtf8(path, "rb")) {
        std::fclose(file);
        return true;
    }
    return false;
}

// One image keeps the name as given; with several, "-N" (1-based) goes before the last dot, e.g.
// out.png for the second of three becomes out-2.png, and a name without a dot just gets the
// suffix.
std::string OverlayPath(const std::string &base, size_t index, size_t count) {
    if (count == 1) return base;
    const size_t dot = base.rfind('.');
    const std::string suffix = "-" + std::to_string(index + 1);
    return dot == std::string::npos ? base + suffix : base.substr(0, dot) + suffix + base.substr(dot);
}

// Options are taken out of o.args first; whatever is left is the list of images.
int DetectEdges(cli::Options &o) {
    // TakeOption clears ok on a bad option, and ok is checked only after every option has been
    // taken.
    bool ok = true;
    std::string roiText, overlay, turnText, blurText, motionText;
    const bool hasRoi = cli::TakeOption(o.args, "--roi", roiText, ok);
    cli::TakeOption(o.args, "--overlay", overlay, ok);
    int turn = 0;
    // The turn is rejected when the text is not a number or lies outside 0..3.
    if (cli::TakeOption(o.args, "--turn", turnText, ok) &&
        (!cli::ParseInt(turnText, turn) || turn < 0 || turn > 3))
        return cli::Fail("--turn takes 0..3", 2);
    double sigma = 0;
    int motion = 0;
    if (cli::TakeOption(o.args, "--blur", blurText, ok)) {
        char *end = nullptr;
        // The whole text must be a number; the negated range test also rejects NaN.
        sigma = std::strtod(blurText.c_str(), &end);
        if (end == blurText.c_str() || *end != 0 || !(sigma >= 0 && sigma <= 20))
            return cli::Fail("--blur takes a sigma of 0..20 pixels", 2);
    }
    if (cli::TakeOption(o.args, "--motion-blur", motionText, ok) &&
        (!cli::ParseInt(motionText, motion) || motion < 0 || motion > 99))
        return cli::Fail("--motion-blur takes 0..99 pixels", 2);
    // Any option error ends the command with exit code 2.
    if (!ok) return 2;
    int givenRoi[4] = {0, 0, 0, 0};
    if (!hasRoi || !cli::ParseRoi(roiText, givenRoi))
        return cli::Fail("detect-edges needs --roi L,T,R,B", 2);
    if (o.args.empty()) return cli::Fail("detect-edges takes one or more IMAGE arguments", 2);
    // Any argument still starting with "--" was not taken by a known option.
    for (const std::string &a : o.args)
        if (a.size() > 1 && a[0] == '-' && a[1] == '-') return cli::Fail("unknown option " + a, 2);

    // The engine is started once for all images with the guide-frame source and freed after the
    // loop.
    if (InitKarvex(KX_SOURCE_GUIDE_FRAME, KxFromUtf8(cli::DataDir(o)).c_str()) != 0)
        return cli::Fail("cannot start the engine");
    // A frame that cannot be read or an overlay that cannot be written sets exit code 1, but the
    // loop goes on with the next image.
    int exitCode = 0;
    for (size_t i = 0; i < o.args.size(); ++i) {
        const std::string &path = o.args[i];
        CRawImage frame;
        // The frame comes back already turned by `turn` quarter turns.
        if (!cli::LoadHostFrame(path, turn, frame)) {
            // Scripts still get one line for each image named.
            if (o.json)
                std::printf("{\"image\":%s,\"found\":false,\"corners\":[0,0,0,0,0,0,0,0],"
                            "\"clear\":false,\"reason\":\"cannot read the image\",\"seconds\":0}\n",
                            cli::JsonString(path).c_str());
            cli::Fail("cannot read " + path);
            exitCode = 1;
            continue;
        }
        // The blur is applied after the turn and before detection, so detection and the sharpness
        // test both see the blurred frame.
        Degrade(frame, sigma, motion);
        // The guide frame is given for the frame as stored and turns with it.
        int roi[4] = {givenRoi[0], givenRoi[1], givenRoi[2], givenRoi[3]};
        // TurnRoi wants the size of the frame as stored, but the frame is already turned, so odd
        // turns swap its sides back; e.g. a stored 640x480 image with turn 1 loads as 480x640 and
        // TurnRoi gets 640, 480.
        const bool across = turn % 2 == 1;
        TurnRoi(turn, across ? frame.height : frame.width, across ? frame.width : frame.height, roi);
        // The guide frame must be set before DetectSideLine searches inside it.
        SetCardROI(roi[0], roi[1], roi[2], roi[3]);
        const std::vector<uint8_t> clarityPixels = ClarityBuffer(frame);
        // The time covers edge detection, reading the corners and the clarity check, not loading,
        // blurring or copying.
        const auto start = std::chrono::steady_clock::now();
        float angles[4];
        // Only a return value of 1 counts as found.
        const bool found = DetectSideLine(frame.pixels, frame.width, frame.height,
                                          frame.bitsPerPixel, &angles[0], &angles[1], &angles[2],
                                          &angles[3]) == 1;
        int c[8];
        // The corners are read even when nothing was found, and are printed either way.
        GetSideLinePos(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        const bool clear = CheckPicIsClearKX(clarityPixels.data(), frame.width, frame.height,
                                             frame.bitsPerPixel) == 1;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The engine's last side-line outcome gives the failure reason, the card rectangle for the
        // score and the frame positions for the overlay.
        const SideLineOutcome &outcome = ExportedEngine()->sideLine.LastOutcome();

        std::string corners;
        // Corners are joined with commas for both output forms.
        for (int k = 0; k < 8; ++k) corners += (k ? "," : "") + std::to_string(c[k]);
        if (o.json) {
            std::printf("{\"image\":%s,\"found\":%s,\"corners\":[%s],\"clear\":%s,\"reason\":%s,"
                        "\"seconds\":%.4f}\n",
                        cli::JsonString(path).c_str(), found ? "true" : "false", corners.c_str(),
                        clear ? "true" : "false",
                        found ? "null" : cli::JsonString(Reason(outcome)).c_str(), seconds);
        } else {
            const std::string verdict = found ? "found " + corners : "not found: " + Reason(outcome);
            // The sharpness score is worked out only for text output, on the card rectangle of the
            // outcome, outside the timed part.
            const PixelRect &r = outcome.cardRect;
            const long long score = ClarityScore(clarityPixels.data(), frame.width, frame.height,
                                                 frame.bitsPerPixel, r);
            std::printf("%s\t%s\t%s (sharpness %lld)\t%.4f s\n", path.c_str(), verdict.c_str(),
                        clear ? "clear" : "not clear", score, seconds);
        }
        // Flushing after each frame shows each result as soon as it is ready.
        std::fflush(stdout);
        // The overlay is drawn on the turned and blurred frame with the turned guide frame, so all
        // coordinates match.
        if (!overlay.empty() && !WriteOverlay(frame, roi, outcome, OverlayPath(overlay, i, o.args.size()))) {
            cli::Fail("cannot write " + OverlayPath(overlay, i, o.args.size()));
            exitCode = 1;
        }
    }
    // Frees the engine started before the loop.
    FreeKarvex();
    return exitCode;
}

KARVEX_COMMAND(detectEdgesCmd, "detect-edges",
               "--roi L,T,R,B [--overlay OUT.png] [--turn K] [--blur SIGMA] "
               "[--motion-blur N] IMAGE...",
               "find a card's edges inside a guide frame: corners (card's TL, TR, BL, BR), "
               "sharpness, failure reason, time; --overlay draws guide frame and outline "
               "(OUT-N.png for several images); --turn turns each frame and the guide "
               "frame K quarter turns clockwise first; --blur and --motion-blur blur it "
               "(Gaussian, sideways shake) to try the sharpness test",
               DetectEdges);

}  // namespace
