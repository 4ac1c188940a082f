// Bottom-up text-line analysis of one 1-bit card image: connected components
// become character boxes, boxes are linked to their nearest neighbours, chains
// of linked boxes become line candidates, candidates are joined and split by
// geometric rules and the survivors are written out as text lines.
#pragma once

#include <cstdint>
#include <vector>

#include "image/RawImage.h"
#include "layout/LayoutConfig.h"
#include "layout/TextLine.h"

enum ComponentState {
    kStateAbsorbed = 0,
    kStateRejected = 1,
    kStateCharPart = 2,
    kStateSmallPart = 1001,
    kStateRoundMark = 2001
};

// A component is its bounding box with the count and the stage's verdict.
struct ConnectedComponent : PixelRect {
    int pixelCount = 0;
    int state = kStateAbsorbed;
};

enum LinkDirection { kLinkLeft = 0, kLinkUp = 1, kLinkRight = 2, kLinkDown = 3 };

inline int OppositeDirection(int direction) { return (direction + 2) & 3; }

// Node indices are kept as int (not 16 bits) so that images with tens of
// thousands of boxes cannot wrap them around.
struct NeighbourLink {
    int neighbour = -1;
    int gap = 0;
    int offset = 0;
    int reserved = 0;
    float cost = 0.0f;
};

struct LayoutNode : ConnectedComponent {
    int score = 0;  // 100 x CharLikeness
    NeighbourLink links[4];
    // Nodes whose left (right, up, down) neighbour this node is.
    std::vector<int> fromRight, fromLeft, fromBelow, fromAbove;
};

struct CandidateLink {
    int neighbour = -1;
    int gap = 0;
};

struct LineCandidate {
    static constexpr size_t kMaxMembers = 200;

    PixelRect rect;
    std::vector<int> members;  // node indices
    int meanGap = 0, maxGap = 0;
    int meanCharWidth = 0, meanCharHeight = 0;
    std::vector<PixelRect> segments;
    CandidateLink links[4];

    int Width() const { return rect.Width(); }
    int Height() const { return rect.Height(); }
    int MemberCount() const { return static_cast<int>(members.size()); }
};

// How a join pass pairs two line candidates a and b (see PairJoinable).
enum class JoinMode {
    kLineFragments,     // pieces of one horizontal line within reach of it, of
                        // which ResolveFragments takes the ones that fit
    kColumnIntoLine,    // a vertical candidate b in the band of a horizontal line a
    kColumnPieces,      // vertical candidates, one inside the other's width
    kLineIntoColumn,    // a horizontal candidate b inside the width of a column a
    kStackedCharParts,  // two single boxes, one above the other, that make one
                        // square character (an ideograph whose parts came apart)
};

// Results of the layout operations, as layout and recognition report them.
constexpr int kLayoutSucceeded = 0;
constexpr int kLayoutFailed = 1;

class CTextLayout {
public:
    // Construction takes the line bounds (pixels) from the scaled layout
    // settings; the template says whether characters may be built of stacked
    // parts (not for the Latin template, see IsLatinTemplate).
    CTextLayout(const LayoutConfig &config, int templateId);

    // Kind-1 analysis of a 1-bit image. kLayoutFailed, with empty outputs,
    // when the image is not a usable 1-bit image or memory runs out.
    int Analyze(std::vector<TextLine> &lines, int textDirections, const CRawImage &binaryImage,
                std::vector<TextLine> &columns);

    // Box scores, also usable once the size statistics are known.
    double CharLikeness(const PixelRect &box) const;
    double HeightLikeness(const PixelRect &box) const;
    bool SameLineBand(const PixelRect &a, const PixelRect &b) const;

    // Size statistics of a list of box sizes (max(w, h)); exposed for tests.
    void EstimateCharSizeFromSizes(const std::vector<int> &sizes);

    // Inspection of the stages for tests and tools.
    const std::vector<ConnectedComponent> &Components() const { return components_; }
    const std::vector<ConnectedComponent> &OversizedComponents() const { return oversized_; }
    const std::vector<LayoutNode> &Nodes() const { return nodes_; }
    const std::vector<LineCandidate> &HorizontalCandidates() const { return hLines_; }
    int CharMin() const { return charMin_; }
    int CharMax() const { return charMax_; }
    int CharSize() const { return charSize_; }
    const std::vector<int> &SizePeaks() const { return sizePeaks_; }

    // Single stages, public so that tests can drive them on prepared data.
    void ExtractComponents(const CRawImage &binaryImage);
    void MergeComponents();
    void SetNodes(const std::vector<ConnectedComponent> &boxes);
    void BuildNeighbourLinks(bool bothAxes);
    void PruneLinks();
    bool IsRoundMark(int node) const;
    bool AbsorbNeighbour(int node, bool horizontal);
    void SetTextDirections(int directions) { textDirections_ = directions; }
    void SetImageSize(int width, int height) { imageWidth_ = width; imageHeight_ = height; }
    // The 1-bit image the stages read (ring test, row projections); it must
    // outlive the stages that use it.
    void BindImage(const CRawImage &binary) {
        binary_ = &binary;
        SetImageSize(binary.width, binary.height);
    }
    void SetCandidates(const std::vector<LineCandidate> &candidates) { hLines_ = candidates; }
    void SplitStackedLines();
    void EmitLines(std::vector<TextLine> &lines, std::vector<TextLine> &columns);
    void ComputeCandidateLinks(std::vector<LineCandidate> &candidates) const;

    // Work bound of the nearest-neighbour edge scans; a box whose neighbour
    // lies beyond this many edges counts as having none.
    static constexpr int kMaxEdgeScan = 4096;

private:
    void EstimateCharSize();
    void ClassifyComponents();
    int ClassifyBox(int width, int height) const;
    void RefineNodes();
    void ResolveStackedParts(int node, bool rightSide);
    void MergeOverlappingNodes();
    double AlignmentOffset(int direction, const LayoutNode &r, const LayoutNode &q) const;

    void GroupLines();
    std::vector<int> CollectChain(int start, bool horizontal,
                                  const std::vector<uint8_t> &used) const;
    bool MakeCandidate(const std::vector<int> &chain, std::vector<LineCandidate> &out);
    void JoinLines();
    void JoinPass(JoinMode mode, std::vector<LineCandidate> &list);
    // Joins candidates of `from` into those of `into` that they pair with.
    void JoinAcross(JoinMode mode, std::vector<LineCandidate> &into,
                    std::vector<LineCandidate> &from);
    bool PairJoinable(JoinMode mode, const LineCandidate &a, const LineCandidate &b) const;
    bool ResolveFragments(LineCandidate &a, std::vector<LineCandidate> &list,
                          const std::vector<int> &collected);
    void ComputeCandidateStats(LineCandidate &candidate) const;
    void JoinWithBookkeeping(LineCandidate &target, LineCandidate &source,
                             const std::vector<LineCandidate> &list) const;
    void ChainJoin();
    bool IsBorderArtefact(const LineCandidate &c) const;
    int RowProjection(const PixelRect &rect, std::vector<int> &counts) const;

    int hGap_ = 0, vGap_ = 0;
    std::vector<ConnectedComponent> components_;
    std::vector<ConnectedComponent> oversized_;
    int charMin_ = 0, charMax_ = 0, charSize_ = 0;
    std::vector<int> sizePeaks_;
    int minComponentSide_ = 10, maxComponentSide_ = 220, minComponentArea_ = 16;
    const CRawImage *binary_ = nullptr;  // the analysed image, valid during Analyze
    std::vector<LayoutNode> nodes_;
    int textDirections_ = 1;
    std::vector<LineCandidate> hLines_, vLines_;
    int maxLineWidth_ = 0, maxLineHeight_ = 0, minLineWidth_ = 0, minLineHeight_ = 0;
    bool joinsStackedCharParts_ = true;  // false for Latin text
    int imageWidth_ = 0, imageHeight_ = 0;
};
