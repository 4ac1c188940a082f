// Renders characters of one font face into 8-bit card-like crops (dark ink on
// light ground) with the distortions seen on scanned and photographed cards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;

namespace glyph {

// Small deterministic generator (splitmix64).
class SampleRandom {
public:
    explicit SampleRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform(double lo, double hi);  // [lo, hi)
    double Gaussian();
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

private:
    uint64_t state_;
};

struct RenderParams {
    int pixelSize = 32;         // em size in pixels
    double rotationDeg = 0.0;
    double shear = 0.0;         // x += shear * y
    double xScale = 1.0;        // width / height proportion of the face
    double embolden = 0.0;      // outline growth in pixels (negative thins)
    double blurSigma = 0.0;
    double noiseSigma = 0.0;    // gray levels
    int background = 235;
    int foreground = 25;
    double backgroundSlope = 0.0;  // gray levels across the crop
    int binariseAt = -1;        // >= 0: hard threshold after degradation
    int looseLeft = 0, looseTop = 0, looseRight = 0, looseBottom = 0;  // extra pixels around the ink box
    int jpegLikeQuant = 0;      // > 0: block quantisation step, mimics coarse JPEG
};

struct GrayCrop {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

class GlyphRenderer {
public:
    GlyphRenderer();
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer &) = delete;
    GlyphRenderer &operator=(const GlyphRenderer &) = delete;

    bool Open(const std::string &path, int faceIndex);
    bool HasGlyph(uint32_t code) const;
    // False when the glyph is missing or renders no ink.
    bool Render(uint32_t code, const RenderParams &params, SampleRandom &random, GrayCrop *crop);

    // Card-like distortions drawn at random; `degraded` widens every range.
    static RenderParams RandomParams(SampleRandom &random, bool degraded);

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::vector<float> canvas_, scratch_;
};

}  // namespace glyph
