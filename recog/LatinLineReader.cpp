/*
 * Turns a gray crop of one text line into characters. Read checks that the network is loaded and
 * that the resized crop fits it, builds the ink image with PrepareLineInk, runs the network and
 * hands its scores to Decode, then maps frame columns back to crop columns. Decode is a greedy CTC
 * pass: each unbroken run of one non-blank best class becomes one character, with its
 * probabilities taken from the softmax at the run's surest frame. ReadWithin widens a line box on
 * both sides, reads the wider crop through Read, then shifts and trims the results back to the
 * line.
 */
#include "recog/LatinLineReader.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "recog/LineInkImage.h"

bool CLatinLineReader::Load(const std::string &modelPath, std::string &reason) {
    return network_.LoadFile(modelPath, reason);
}

// Parse clears the network first and again on any refusal, so a false return leaves the reader
// unloaded.
bool CLatinLineReader::LoadBytes(const uint8_t *bytes, size_t size, std::string &reason) {
    return network_.Parse(bytes, size, reason);
}

bool CLatinLineReader::Read(const uint8_t *gray, int width, int height, size_t stride,
                            std::vector<LatinChar> &chars) const {
    chars.clear();
    if (!network_.IsLoaded() || gray == nullptr || width <= 0 || height <= 0) return false;
    // The column count is known before any pixel work, so an overlong crop is refused cheaply;
    // e.g. a 600 x 40 crop at network height 32 gives (2*600*32 + 40) / 80 = 480 columns.
    const int columns = LineInkColumns(width, height, network_.Height());
    if (columns < 1 || columns > CLineNetwork::kMaxColumns) return false;
    std::vector<float> ink;
    // PrepareLineInk derives the same count itself; any other value, including 0 for a refused
    // crop, stops the read.
    if (PrepareLineInk(gray, width, height, stride, network_.Height(), ink) != columns) return false;
    std::vector<float> scores;
    const int frames = network_.Run(ink.data(), columns, scores);
    // With no frames there is nothing to decode; a blank line still has frames and decodes to no
    // characters.
    if (frames == 0) return false;
    Decode(network_, scores, frames, chars);
    // Back from the resized line's columns to the crop's.
    for (LatinChar &c : chars) {
        // The left edge is scaled down (floor) and the right edge rounded up and capped at the
        // crop width; e.g. width 600 over 480 columns turns [8, 16) into [10, 20).
        c.left = int(int64_t(c.left) * width / columns);
        c.right = std::min(width, int((int64_t(c.right) * width + columns - 1) / columns));
    }
    return true;
}

void CLatinLineReader::Decode(const CLineNetwork &network, const std::vector<float> &scores,
                              int frames, std::vector<LatinChar> &chars) {
    chars.clear();
    const int classes = network.ClassCount();
    // Scores are class-major, scores[cls * frames + t]; fewer values than classes x frames leaves
    // chars empty.
    if (frames <= 0 || scores.size() < size_t(classes) * frames) return;
    const auto score = [&](int cls, int t) { return scores[size_t(cls) * frames + t]; };

    // The best class of every frame (the first of equals).
    std::vector<int> best(frames, 0);
    // Class 0 is the blank. Only a strictly greater score replaces the current best, so ties keep
    // the lower class.
    for (int t = 0; t < frames; ++t)
        for (int c = 1; c < classes; ++c)
            if (score(c, t) > score(best[t], t)) best[t] = c;

    // Softmax of one frame.
    std::vector<float> p(classes);
    // Fills p with frame t's softmax; subtracting the frame's top score before exp keeps exp from
    // overflowing without changing the result.
    const auto probabilities = [&](int t) {
        float top = score(0, t);
        for (int c = 1; c < classes; ++c) top = std::max(top, score(c, t));
        float sum = 0.0f;
        for (int c = 0; c < classes; ++c) sum += (p[c] = std::exp(score(c, t) - top));
        for (int c = 0; c < classes; ++c) p[c] /= sum;
    };

    // Holds the non-blank classes 1 .. classes-1; it is refilled for every character because
    // partial_sort reorders it.
    std::vector<int> order(classes > 1 ? classes - 1 : 0);
    const int perFrame = network.ColumnsPerFrame();
    for (int t = 0; t < frames;) {
        const int cls = best[t];
        if (cls == 0) {
            ++t;
            continue;
        }
        // The run covers consecutive frames with the same best class; a blank between two equal
        // classes splits them into two characters, which is how CTC spells doubled letters.
        int end = t;
        while (end + 1 < frames && best[end + 1] == cls) ++end;
        // The frame where the class is surest.
        int peak = t;
        float peakP = -1.0f;
        for (int f = t; f <= end; ++f) {
            probabilities(f);
            if (p[cls] > peakP) {
                peakP = p[cls];
                peak = f;
            }
        }
        // Recomputed because the peak search left p holding the run's last frame.
        probabilities(peak);
        LatinChar c;
        c.codePoint = network.CodePoint(cls);
        c.ideograph = cls == network.IdeographClass();
        // Each frame covers ColumnsPerFrame input columns, so frames 3..5 at 4 columns per frame
        // give [12, 24).
        c.left = t * perFrame;
        c.right = (end + 1) * perFrame;
        c.probability = p[cls];
        std::iota(order.begin(), order.end(), 1);
        // At most kMaxCandidates non-blank classes from the peak frame, best first, equal
        // probabilities ordered by lower class.
        const int keep = std::min<int>(LatinChar::kMaxCandidates, int(order.size()));
        std::partial_sort(order.begin(), order.begin() + keep, order.end(),
                          [&](int a, int b) { return p[a] > p[b] || (p[a] == p[b] && a < b); });
        for (int k = 0; k < keep; ++k)
            c.candidates[k] = LatinCandidate{network.CodePoint(order[k]), p[order[k]]};
        c.candidateCount = keep;
        chars.push_back(c);
        t = end + 1;
    }
}

bool CLatinLineReader::ReadWithin(const CRawImage &image, const PixelRect &line,
                                  std::vector<LatinChar> &chars) const {
    chars.clear();
    // Pixel addressing below assumes one byte per pixel with rows rowStride bytes apart.
    if (image.IsEmpty() || image.bitsPerPixel != 8) return false;
    const PixelRect whole{0, 0, image.width, image.height};
    const PixelRect clipped = line.Intersection(whole);
    if (clipped.IsEmpty()) return false;
    // The margin is a percentage of the clipped line's height, e.g. 12 columns on each side of a
    // 40-pixel-tall line; clipping to the image again can shrink it near the edges.
    const int margin = clipped.Height() * kContextMargin / 100;
    const PixelRect wide =
        PixelRect{clipped.left - margin, clipped.top, clipped.right + margin, clipped.bottom}.Intersection(whole);
    const uint8_t *origin = image.pixels + size_t(wide.top) * size_t(image.rowStride) + size_t(wide.left);
    std::vector<LatinChar> all;
    if (!Read(origin, wide.Width(), wide.Height(), size_t(image.rowStride), all)) return false;
    // shift is the margin actually added on the left, which is less than margin when the line is
    // near the image's left edge.
    const int shift = clipped.left - wide.left, width = clipped.Width();
    for (LatinChar c : all) {
        c.left -= shift;
        c.right -= shift;
        // A character belongs to the line by its centre: one centred in a margin is dropped, one
        // straddling an edge is trimmed to [0, width).
        const int centre = (c.left + c.right) / 2;
        if (centre < 0 || centre >= width) continue;
        c.left = std::max(c.left, 0);
        c.right = std::min(c.right, width);
        chars.push_back(c);
    }
    return true;
}
