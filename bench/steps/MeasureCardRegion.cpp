// Measures the card search on the camera-style sample cards and black-border
// removal on the scan-style ones against the corners in truth.jsonl.
//
//   measure_card_region [CARDS_DIR] [--out DIR]
//
// Camera and guide frames: FindCardRegion's rectangle against the bounding
// box of the true corners (found = IoU >= 0.9), and its corners against the
// true ones (worst corner, as a share of the frame diagonal). Scans: the rectangle kept by
// gray conversion + border removal with the scanner limits, against the
// same box. With --out, the cropped images are written as PNG for viewing.
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "image/BasicOperations.h"
#include "image/Overlay.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "image/steps/CardRegion.h"
#include "image/steps/ProcessStep.h"

namespace {

struct Card {
    std::string id, image, style;
    double corners[4][2] = {};
};

bool ParseLine(const std::string &line, Card &card) {
    std::smatch m;
    static const std::regex id("\"id\": \"([^\"]+)\""), image("\"image\": \"([^\"]+)\""),
        style("\"style\": \"([^\"]+)\""), corners("\"corners\": \\[\\[([^\\]]+)\\], \\[([^\\]]+)\\], \\[([^\\]]+)\\], \\[([^\\]]+)\\]\\]");
    if (!std::regex_search(line, m, id)) return false;
    card.id = m[1];
    if (!std::regex_search(line, m, image)) return false;
    card.image = m[1];
    if (!std::regex_search(line, m, style)) return false;
    card.style = m[1];
    if (!std::regex_search(line, m, corners)) return false;
    for (int i = 0; i < 4; ++i)
        if (std::sscanf(m[i + 1].str().c_str(), "%lf, %lf", &card.corners[i][0], &card.corners[i][1]) != 2)
            return false;
    return true;
}

// Worst corner distance between the found corners (TL, TR, BL, BR) and the
// true ones (clockwise from the card's own top-left), under the best of the
// four ways to start the true order: a card lying on its side or upside
// down is found with its corners in frame terms.
double WorstCornerError(const CardRegionResult &found, const double truth[4][2]) {
    if (!found.hasCorners) return 1e9;
    const int clockwise[4] = {0, 1, 3, 2};  // found index of clockwise corner k
    double best = 1e9;
    for (int shift = 0; shift < 4; ++shift) {
        double worst = 0;
        for (int k = 0; k < 4; ++k) {
            const int f = clockwise[k];
            const double *t = truth[(k + shift) % 4];
            worst = std::max(worst, std::hypot(found.corners[2 * f] - t[0], found.corners[2 * f + 1] - t[1]));
        }
        best = std::min(best, worst);
    }
    return best;
}

double IoU(double l1, double t1, double r1, double b1, double l2, double t2, double r2, double b2) {
    const double iw = std::max(0.0, std::min(r1, r2) - std::max(l1, l2));
    const double ih = std::max(0.0, std::min(b1, b2) - std::max(t1, t2));
    const double inter = iw * ih;
    const double uni = (r1 - l1) * (b1 - t1) + (r2 - l2) * (b2 - t2) - inter;
    return uni > 0 ? inter / uni : 0.0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = KARVEX_CARDS_DIR, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else dir = a;
    }
    std::ifstream truth(dir + "/truth.jsonl");
    if (!truth) {
        std::fprintf(stderr, "cannot read %s/truth.jsonl\n", dir.c_str());
        return 1;
    }
    int cameraTotal = 0, cameraFound = 0, cameraHit = 0, scanTotal = 0, scanHit = 0;
    int verticalFlags = 0, turnedFlags = 0, cornersWithin = 0;
    double cornerErrorSum = 0;
    double cameraIoUSum = 0, scanIoUSum = 0, worstScan = 1;
    std::string line;
    while (std::getline(truth, line)) {
        Card card;
        if (!ParseLine(line, card)) continue;
        CRawImage image;
        KXString path = KxFromUtf8(dir + "/" + card.image);
        if (!image.Load(path.c_str())) {
            std::printf("%s: cannot load\n", card.id.c_str());
            continue;
        }
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (auto &c : card.corners) {
            l = std::min(l, c[0]);
            r = std::max(r, c[0]);
            t = std::min(t, c[1]);
            b = std::max(b, c[1]);
        }
        {
            // Every sample card is printed in horizontal lines.
            CardRegionResult any;
            FindCardRegion(image, any);
            verticalFlags += any.layoutFlag;
            if (any.layoutFlag) std::printf("%s: text taken as vertical\n", card.id.c_str());
            // The same card turned a quarter: its text now runs vertically.
            CRawImage turned;
            if (!QuarterTurn(image, turned, 1)) continue;
            CardRegionResult side;
            FindCardRegion(turned, side);
            turnedFlags += side.layoutFlag;
            if (!side.layoutFlag) std::printf("%s: turned card not taken as vertical\n", card.id.c_str());
        }
        if (card.style == "scan") {
            CRawImage work;
            if (!work.CopyFrom(image)) continue;
            CKXTrueColorToGrayEx(0).Process(work);
            CKXEraseBlackBorderEx border(1000, 1000, 9000, 9000);
            border.ScaleToImage(std::max(work.width, work.height), std::min(work.width, work.height));
            const int w0 = work.width, h0 = work.height;
            PixelRect edges{0, 0, w0, h0};
            if (border.FindCardEdges(work, edges) == 2 &&
                !CropInPlace(work, PixelRect{edges.left, edges.top, edges.right, edges.bottom}))
                edges = PixelRect{0, 0, w0, h0};  // uncropped
            const int bestX = edges.left, bestY = edges.top;
            const double iou = IoU(bestX, bestY, bestX + work.width, bestY + work.height, l, t, r, b);
            ++scanTotal;
            scanIoUSum += iou;
            worstScan = std::min(worstScan, iou);
            scanHit += iou >= 0.95;
            std::printf("%s scan   %4dx%-4d -> crop (%d,%d,%d,%d) truth (%.0f,%.0f,%.0f,%.0f) IoU %.3f\n",
                        card.id.c_str(), w0, h0, bestX, bestY, bestX + work.width, bestY + work.height,
                        l, t, r, b, iou);
            if (!out.empty()) {
                KXString o = KxFromUtf8(out + "/" + card.id + "-border.png");
                work.Save(o.c_str(), 0);
            }
            continue;
        }
        CardRegionResult found;
        // Processor time: the machine is shared, wall time says little.
        const std::clock_t start = std::clock();
        const int code = FindCardRegion(image, found);
        const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        const PixelRect rect = found.rects.empty() ? PixelRect{} : found.rects[0];
        const double iou = IoU(rect.left, rect.top, rect.right, rect.bottom, l, t, r, b);
        ++cameraTotal;
        cameraFound += code == kCardRegionFound;
        cameraHit += code == kCardRegionFound && iou >= 0.9;
        cameraIoUSum += iou;
        const double diagonal = std::hypot(image.width, image.height);
        const double cornerError = WorstCornerError(found, card.corners) / diagonal;
        cornersWithin += cornerError <= 0.015;
        if (found.hasCorners) cornerErrorSum += std::min(cornerError, 1.0);
        std::printf("%s %-6s %4dx%-4d code %d rect (%d,%d,%d,%d) truth (%.0f,%.0f,%.0f,%.0f) IoU %.3f "
                    "corners %.2f%% skew %.3f flag %d %.1f ms\n",
                    card.id.c_str(), card.style.c_str(), image.width, image.height, code, rect.left,
                    rect.top, rect.right, rect.bottom, l, t, r, b, iou,
                    found.hasCorners ? 100 * cornerError : -1.0, found.skew, found.layoutFlag, ms);
        if (!out.empty()) {
            // The frame at half size with the found rectangle in red and the
            // true corners' box in green.
            CRawImage view;
            if (!view.CopyFrom(image)) continue;
            if (view.bitsPerPixel == 24) {
                DrawRectOutline(view, rect.left, rect.top, rect.right, rect.bottom,
                                OverlayColour{0, 0, 255}, 4);
                DrawRectOutline(view, static_cast<int>(l), static_cast<int>(t),
                                static_cast<int>(r), static_cast<int>(b), OverlayColour{0, 255, 0},
                                4);
            }
            if (!ShrinkInPlace(view, 2)) continue;
            KXString o = KxFromUtf8(out + "/" + card.id + "-region.png");
            view.Save(o.c_str(), 0);
        }
    }
    std::printf("camera+guide: %d frames, region found %d, IoU >= 0.9: %d, mean IoU %.3f\n",
                cameraTotal, cameraFound, cameraHit, cameraTotal ? cameraIoUSum / cameraTotal : 0.0);
    std::printf("camera+guide: worst corner within 1.5%% of the diagonal: %d, mean worst-corner "
                "error %.2f%% of the diagonal (frames with corners)\n",
                cornersWithin, cameraFound ? 100 * cornerErrorSum / cameraFound : 0.0);
    std::printf("scan: %d cards, border IoU >= 0.95: %d, mean IoU %.3f, worst %.3f\n", scanTotal,
                scanHit, scanTotal ? scanIoUSum / scanTotal : 0.0, worstScan);
    std::printf("layout flag: %d cards taken as vertical text (all are horizontal); "
                "turned a quarter: %d of %d taken as vertical\n",
                verticalFlags, turnedFlags, cameraTotal + scanTotal);
    return 0;
}
