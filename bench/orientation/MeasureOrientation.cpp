// Turns every sample card by 0, 90, 180 and 270 degrees, runs the camera
// preprocessing chains (sources 10 and 12) and the orientation detector on
// its own (hint 3), and counts how often the card comes out upright.
//   measure_orientation CARDS_DIR DATA_DIR
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "image/BasicOperations.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "image/steps/CaptureChains.h"
#include "image/steps/ProcessStep.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"

namespace {

// Holds one line of truth.jsonl: an image file name and the style label used to group results.
struct Card {
    std::string image, style;
};

// Finds the first "key": " with exactly that spacing and returns the text up to the next quote.
// For {"image": "a.jpg"} and key image it returns a.jpg; an absent key gives an empty string.
std::string JsonString(const std::string &line, const std::string &key) {
    const std::string tag = "\"" + key + "\": \"";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return "";
    const size_t start = at + tag.size();
    const size_t end = line.find('"', start);
    return end == std::string::npos ? "" : line.substr(start, end - start);
}

// The quarter turn the chain applied, recorded around the real judge.
class RecordingJudge : public OrientationJudge {
public:
    explicit RecordingJudge(CRecognizerFacade &recognizers) : judge(recognizers) {}
    // Forwards to the card judge and keeps a successful quarter-turn code of 1 to 3. Other codes
    // and failures leave appliedTurn as it was, which main resets to 0 before every run.
    bool DetectOrientation(const CRawImage &image, int hint, int &code) const override {
        const bool ok = judge.DetectOrientation(image, hint, code);
        if (ok && code >= 1 && code <= 3) appliedTurn = code;
        return ok;
    }
    bool IsUpsideDown(const CRawImage &image) const override { return judge.IsUpsideDown(image); }
    CardOrientationJudge judge;
    // Mutable because detection is a const method; it is written during the run and read after it.
    mutable int appliedTurn = 0;
};

struct Tally {
    int upright = 0, total = 0;
    void Add(bool ok) { upright += ok; ++total; }
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: measure_orientation CARDS_DIR DATA_DIR\n");
        return 2;
    }
    const std::string cardsDir = std::string(argv[1]) + "/";
    std::ifstream truth(cardsDir + "truth.jsonl");
    std::vector<Card> cards;
    for (std::string line; std::getline(truth, line);) {
        Card c{JsonString(line, "image"), JsonString(line, "style")};
        // Lines without an image name are skipped.
        if (!c.image.empty()) cards.push_back(c);
    }
    if (cards.empty()) {
        std::fprintf(stderr, "no cards in %s\n", cardsDir.c_str());
        return 1;
    }
    CRecognizerFacade recognizers(argv[2]);
    RecordingJudge judge(recognizers);

    // (method, rotation) and (method, style) tallies; method = source or detector.
    std::map<std::string, std::map<int, Tally>> byTurn;
    std::map<std::string, std::map<std::string, Tally>> byStyle;
    const std::clock_t start = std::clock();
    long runs = 0;
    for (const Card &card : cards) {
        CRawImage original;
        if (!original.Load(KxFromUtf8(cardsDir + card.image).c_str())) {
            std::fprintf(stderr, "cannot read %s\n", card.image.c_str());
            continue;
        }
        std::printf("%-18s %-6s", card.image.c_str(), card.style.c_str());
        for (int turn = 0; turn < 4; ++turn) {
            // Each turn starts from a fresh copy. A turn that fails skips every run for that
            // rotation.
            CRawImage turned(original);
            if (turn && !QuarterTurnInPlace(turned, turn)) {
                std::fprintf(stderr, "cannot turn %s\n", card.image.c_str());
                continue;
            }
            for (int source : {10, 12}) {
                ProcessStepList chain;
                BuildSourceChain(source, 0, chain);
                chain.ScaleToImage(std::max(turned.width, turned.height),
                                   std::min(turned.width, turned.height));
                CRawImage work(turned);
                judge.appliedTurn = 0;
                chain.Run(work, &judge);
                ++runs;
                // The card is upright when the two turns add up to a whole multiple of four
                // quarters. Input turned 1 with the chain turning 3 gives 4; turned 1 with nothing
                // applied counts as a miss.
                const bool upright = (turn + judge.appliedTurn) % 4 == 0;
                const std::string name = "source " + std::to_string(source);
                byTurn[name][turn * 90].Add(upright);
                byStyle[name][card.style].Add(upright);
                std::printf(" s%d:%d%s", source, judge.appliedTurn, upright ? "+" : "-");
            }
            // The detector alone on the whole picture, reduced as the chain would.
            CRawImage work(turned);
            const int longSide = std::max(work.width, work.height);
            // The shrink factor is the long side over 1400, rounded up, so 3000 px gives 3. If
            // shrinking fails, the detector run for this turn is skipped.
            if (longSide > 1400 && !ShrinkInPlace(work, (longSide + 1399) / 1400)) continue;
            int code = 0;
            // The return value is unused; code starts at 0, so a failed detection counts as no
            // turn.
            DetectOrientation(recognizers, work, kOrientationUnknown, code);
            ++runs;
            const bool upright = (turn + code) % 4 == 0;
            byTurn["detector"][turn * 90].Add(upright);
            byStyle["detector"][card.style].Add(upright);
            std::printf(" d:%d%s", code, upright ? "+" : "-");
        }
        std::printf("\n");
        // Flushed per card so progress shows while the loop runs.
        std::fflush(stdout);
    }
    std::printf("\nupright after the chain (turn applied = the one needed), per input rotation:\n");
    // Maps iterate in key order: "detector" before "source 10" and "source 12", and rotations from
    // 0 to 270 ascending.
    for (auto &m : byTurn) {
        std::printf("  %-10s", m.first.c_str());
        for (auto &t : m.second)
            std::printf("  %3d deg %2d/%2d", t.first, t.second.upright, t.second.total);
        std::printf("\n");
    }
    std::printf("per style (all four rotations):\n");
    for (auto &m : byStyle) {
        std::printf("  %-10s", m.first.c_str());
        for (auto &t : m.second)
            std::printf("  %-6s %3d/%3d", t.first.c_str(), t.second.upright, t.second.total);
        std::printf("\n");
    }
    // Reports the CPU time of the process since start, including card loading, over every chain
    // and detector run.
    std::printf("cpu %.1f s for %ld runs\n", double(std::clock() - start) / CLOCKS_PER_SEC, runs);
    return 0;
}
