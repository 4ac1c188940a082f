// The Latin line reader: a whole text line in, its characters out, read by a
// small convolutional network trained to output the character sequence (CTC),
// so letters that touch or break, dots of i and j, full stops and the spaces
// between words come out of the line as a whole instead of box by box.
// Ideographs are not told apart: each comes out as one "ideograph here"
// character for the glyph classifier to fill in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/PixelRect.h"
#include "image/RawImage.h"
#include "recog/LineNetwork.h"

// The model file's name in the data folder.
constexpr const char *kLatinLineModelFile = "latin-line-reader.kxl";

struct LatinCandidate {
    uint32_t codePoint = 0;
    float probability = 0.0f;
};

struct LatinChar {
    static constexpr int kMaxCandidates = 5;
    uint32_t codePoint = 0;  // the ideograph class's code point for an ideograph
    bool ideograph = false;
    // Columns of the crop the character's frames cover, [left, right).
    int left = 0, right = 0;
    // Its class's best probability over its frames.
    float probability = 0.0f;
    // The best classes at that frame, the blank left out, best first.
    LatinCandidate candidates[kMaxCandidates];
    int candidateCount = 0;
};

class CLatinLineReader {
public:
    // Loads the model; false with the reason when the file is missing or
    // refused (the reader then stays unloaded and reads nothing).
    [[nodiscard]] bool Load(const std::string &modelPath, std::string &reason);
    [[nodiscard]] bool LoadBytes(const uint8_t *bytes, size_t size, std::string &reason);
    void Unload() { network_.Clear(); }
    bool IsLoaded() const { return network_.IsLoaded(); }
    const CLineNetwork &Network() const { return network_; }

    // Reads an 8-bit dark-on-light crop of one line (rows `stride` bytes
    // apart). False, with `chars` empty, when nothing is loaded, the crop is
    // null or empty, or it would be wider than the network runs at its height
    // (a crop far wider than a line of text is). True with no characters for
    // a line the network finds blank.
    bool Read(const uint8_t *gray, int width, int height, size_t stride,
              std::vector<LatinChar> &chars) const;

    // Reads the line `line` (clipped to the image) of an 8-bit dark-on-light
    // image with a margin of the image on both sides, kContextMargin percent
    // of the line's height: a letter at the line's edge is then read whole
    // and beside blank paper, as in training (read flush, a leading l is
    // often lost). Columns are given from the clipped line's left edge;
    // characters centred outside it are left out. False as Read, and for an
    // image that is not 8-bit or a line off the image.
    bool ReadWithin(const CRawImage &image, const PixelRect &line, std::vector<LatinChar> &chars) const;
    static constexpr int kContextMargin = 30;

    // Greedy CTC decoding of scores laid out [class][frame]: a character per
    // run of one non-blank class, columns given in the network's input.
    static void Decode(const CLineNetwork &network, const std::vector<float> &scores, int frames,
                       std::vector<LatinChar> &chars);

private:
    CLineNetwork network_;
};
