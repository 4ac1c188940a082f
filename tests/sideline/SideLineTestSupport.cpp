/*
 * Builds the frames and reference data that the side-line tests compare against. DrawCard paints a
 * noisy desk, then a white convex card, then dark word blocks placed through a bilinear map of the
 * card's corners. PaddedBuffer, PackedGray and Nv21Buffer turn a frame into the byte layouts a
 * host passes in. LoadSample reads one truth line, loads its image, and turns the corners, the
 * guide frame and the image by the same quarter turns so all three stay consistent.
 * StartOverWithoutEngine resets the exported engine between tests, and WorstCornerError measures
 * how far found corners are from expected ones.
 */
#include "SideLineTestSupport.h"
#include "image/Rotation.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdlib>

#include "api/RecogEngine.h"
#include "karvex.h"
#include "platform/ExecutablePath.h"
#include "tests/TestPrerequisites.h"
#include "sideline/OrientationDetector.h"

namespace sideline_test {

namespace {

struct Point {
    double x, y;
};

// Any depth other than 8 is written as three equal bytes. There is no bounds check, so callers
// must clip coordinates first.
void SetPixel(CRawImage &img, int x, int y, int value) {
    if (img.bitsPerPixel == 8) {
        img.rows[y][x] = static_cast<uint8_t>(value);
    } else {
        uint8_t *p = img.rows[y] + 3 * x;
        p[0] = p[1] = p[2] = static_cast<uint8_t>(value);
    }
}

// Fills the convex quadrilateral a, b, c, d (in order around it).
void FillQuad(CRawImage &img, const Point q[4], int value) {
    // The bounding box is clipped to the image, so parts of a quad lying off the frame are skipped
    // rather than written out of range.
    double minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, q[i].x);
        maxX = std::max(maxX, q[i].x);
        minY = std::min(minY, q[i].y);
        maxY = std::max(maxY, q[i].y);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(img.width - 1, static_cast<int>(std::ceil(maxX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(img.height - 1, static_cast<int>(std::ceil(maxY)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Each pixel centre (x + 0.5, y + 0.5) is tested against every edge's cross product.
            // It is inside when all nonzero signs agree, so either winding order works. A zero
            // sign means the centre lies on that edge, and it counts as inside.
            int sign = 0;
            bool inside = true;
            for (int i = 0; i < 4 && inside; ++i) {
                const Point &a = q[i], &b = q[(i + 1) % 4];
                const double cross = (b.x - a.x) * (y + 0.5 - a.y) - (b.y - a.y) * (x + 0.5 - a.x);
                const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
                if (s == 0) continue;
                if (sign == 0) sign = s;
                else if (s != sign) inside = false;
            }
            if (inside) SetPixel(img, x, y, value);
        }
}

// The quoted text after `key` in a line of the truth file.
bool TextAfter(const std::string &line, const std::string &key, std::string &text) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return false;
    // The key ends with the opening quote, so the text runs up to the next quote. Escaped quotes
    // are not handled.
    const size_t end = line.find('"', at + key.size());
    if (end == std::string::npos) return false;
    text = line.substr(at + key.size(), end - at - key.size());
    return true;
}

// The first `count` numbers after `key`, skipping brackets and commas.
bool NumbersAfter(const std::string &line, const std::string &key, size_t count,
                  std::vector<double> &numbers) {
    size_t at = line.find(key);
    if (at == std::string::npos) return false;
    at += key.size();
    numbers.clear();
    // Brackets, commas and spaces are skipped. Anything strtod cannot start on, such as a colon or
    // a letter, fails the parse. The result is also false if the line ends before `count` numbers
    // are read.
    while (numbers.size() < count && at < line.size()) {
        const char c = line[at];
        if (c == '[' || c == ']' || c == ',' || c == ' ') {
            ++at;
            continue;
        }
        char *end = nullptr;
        const double v = std::strtod(line.c_str() + at, &end);
        if (end == line.c_str() + at) return false;
        numbers.push_back(v);
        at = static_cast<size_t>(end - line.c_str());
    }
    return numbers.size() == count;
}

// Card coordinates (u across, v down, 0..1) to frame pixels.
Point OnCard(const Corners &c, double u, double v) {
    // This is a bilinear blend of the corners (TL, TR, BL, BR). For example, (0, 0) gives TL, (1,
    // 1) gives BR, and (0.5, 0) gives the midpoint of TL and TR.
    return Point{(1 - u) * (1 - v) * c[0] + u * (1 - v) * c[2] + (1 - u) * v * c[4] + u * v * c[6],
                 (1 - u) * (1 - v) * c[1] + u * (1 - v) * c[3] + (1 - u) * v * c[5] + u * v * c[7]};
}

}  // namespace

CRawImage DrawCard(const DrawnCard &card) {
    CRawImage img;
    if (!img.Create(card.width, card.height, card.bits, 300)) return img;  // empty: callers fail
    // A fixed seed makes every draw of the same card identical. The noise is (seed >> 16) % 13 -
    // 6, which lies in -6..+6 around the desk value.
    uint32_t seed = 12345;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            SetPixel(img, x, y, card.desk + static_cast<int>((seed >> 16) % 13) - 6);
        }
    const Corners &c = card.corners;
    // FillQuad needs the points in order around the quad, so the corners are reordered as TL, TR,
    // BR, BL.
    const Point quad[4] = {{c[0], c[1]}, {c[2], c[3]}, {c[6], c[7]}, {c[4], c[5]}};
    FillQuad(img, quad, 240);
    // Six rows of word blocks; a row's words join into one text group.
    const double wordLength = 0.06, wordGap = 0.012, thickness = 0.04;
    for (int row = 0; row < 6; ++row) {
        // The rows start at across 0.2, 0.31, ..., 0.75. Their word counts come from 4 + (row * 3)
        // % 5, which gives 4, 7, 5, 8, 6, 4. The longest row ends at along 0.12 + 7 * 0.072 + 0.06
        // = 0.684, so it stays on the card.
        const double across0 = 0.2 + row * 0.11;
        const int words = 4 + (row * 3) % 5;
        for (int w = 0; w < words; ++w) {
            const double along0 = 0.12 + w * (wordLength + wordGap);
            double u0 = along0, u1 = along0 + wordLength, v0 = across0, v1 = across0 + thickness;
            // Swapping u and v turns each block so the text runs down the card instead of across
            // it.
            if (card.textDown) {
                std::swap(u0, v0);
                std::swap(u1, v1);
            }
            const Point word[4] = {OnCard(c, u0, v0), OnCard(c, u1, v0), OnCard(c, u1, v1),
                                   OnCard(c, u0, v1)};
            FillQuad(img, word, 30);
        }
    }
    return img;
}

std::vector<uint8_t> PaddedBuffer(const CRawImage &frame) {
    // The padding bytes stay zero. rowBytes uses bitsPerPixel / 8, which gives 1 or 3 bytes per
    // pixel.
    const size_t stride = static_cast<size_t>(CPixelBuffer::PaddedStride(frame.width, frame.bitsPerPixel));
    std::vector<uint8_t> out(stride * frame.height, 0);
    const size_t rowBytes = static_cast<size_t>(frame.width) * (frame.bitsPerPixel / 8);
    for (int y = 0; y < frame.height; ++y)
        std::copy(frame.rows[y], frame.rows[y] + rowBytes, out.begin() + static_cast<long>(stride * y));
    return out;
}

std::vector<uint8_t> PackedGray(const CRawImage &gray) {
    std::vector<uint8_t> out(static_cast<size_t>(gray.width) * gray.height);
    for (int y = 0; y < gray.height; ++y)
        std::copy(gray.rows[y], gray.rows[y] + gray.width,
                  out.begin() + static_cast<long>(static_cast<size_t>(gray.width) * y));
    return out;
}

std::vector<uint8_t> Nv21Buffer(const CRawImage &gray, uint8_t chroma) {
    std::vector<uint8_t> out = PackedGray(gray);
    // Half the luminance size is appended, rounded down. For example, 1278 x 720 gives 920160 luma
    // bytes followed by 460080 chroma bytes.
    out.resize(out.size() + out.size() / 2, chroma);
    return out;
}

void TurnPoint(int turn, int width, int height, double &x, double &y) {
    // A clockwise quarter turn maps (x, y) to (height - 1 - y, x). The dimensions are then swapped
    // for the next turn, so at 1280 x 720, one turn sends (0, 0) to (719, 0).
    for (int k = 0; k < turn; ++k) {
        const double nx = height - 1 - y, ny = x;
        x = nx;
        y = ny;
        std::swap(width, height);
    }
}

bool LoadSample(const std::string &id, int turn, SampleFrame &sample) {
    const std::string cards = KARVEX_CARDS_DIR;
    // The top folder is searched before dev. The first line whose id matches decides the result: a
    // parse failure there returns false without trying the other folder.
    for (const std::string &folder : {cards, cards + "/dev"}) {
        std::ifstream truth(folder + "/truth.jsonl");
        std::string line;
        while (std::getline(truth, line)) {
            if (line.find("\"id\": \"" + id + "\"") == std::string::npos) continue;
            std::string image;
            std::vector<double> corners, guide;
            if (!TextAfter(line, "\"image\": \"", image) ||
                !NumbersAfter(line, "\"corners\": [", 8, corners) ||
                !NumbersAfter(line, "\"guide\": [", 4, guide))
                return false;
            if (!sample.frame.Load(KxFromUtf8(folder + "/" + image).c_str())) return false;
            // The unturned size is captured here because TurnPoint needs it, and the frame itself
            // is turned only at the end.
            const int w = sample.frame.width, h = sample.frame.height;
            // Truth: clockwise from the card's top-left; here TL, TR, BL, BR.
            const int order[4] = {0, 1, 3, 2};
            sample.corners.clear();
            for (int k : order) {
                double x = corners[static_cast<size_t>(2 * k)], y = corners[static_cast<size_t>(2 * k + 1)];
                TurnPoint(turn, w, h, x, y);
                sample.corners.push_back(x);
                sample.corners.push_back(y);
            }
            // After a turn the stored corners may no longer be top-left and bottom-right, so min
            // and max rebuild the guide rectangle, truncated to ints.
            double gx0 = guide[0], gy0 = guide[1], gx1 = guide[2], gy1 = guide[3];
            TurnPoint(turn, w, h, gx0, gy0);
            TurnPoint(turn, w, h, gx1, gy1);
            sample.guide = PixelRect{static_cast<int>(std::min(gx0, gx1)), static_cast<int>(std::min(gy0, gy1)),
                                        static_cast<int>(std::max(gx0, gx1)), static_cast<int>(std::max(gy0, gy1))};
            if (!QuarterTurnInPlace(sample.frame, turn)) return false;
            return !sample.frame.IsEmpty();
        }
    }
    return false;
}

std::string BuildData() { return testenv::BuildDataFolder(); }

bool UseBuildDictionary(CRecognizerFacade &recognizers) {
    // When the classifier is absent, the recognisers are left untouched.
    if (!testenv::HaveBuildClassifier()) return false;
    recognizers.SetDataFolder(BuildData());
    return true;
}

void StartOverWithoutEngine() {
    FreeKarvex();
    // The side-line state lasts across sessions, so it is reset explicitly after FreeKarvex.
    if (CRecogEngine *engine = ExportedEngine()) engine->sideLine.state.Reset();
}

double WorstCornerError(const int found[8], const Corners &expected) {
    // This is the largest Euclidean distance over the four corner pairs, which are matched by
    // position in TL, TR, BL, BR order.
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, std::hypot(found[2 * i] - expected[2 * i],
                                           found[2 * i + 1] - expected[2 * i + 1]));
    return worst;
}

}  // namespace sideline_test
