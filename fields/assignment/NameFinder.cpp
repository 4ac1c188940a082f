#include "fields/assignment/NameFinder.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "fields/analysers/FieldBase.h"
#include "fields/analysers/NameFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/CharClasses.h"

namespace {

// Where a name sits: next to a line of these fields, in this relation,
// in order of trust. Earlier anchors give higher candidate scores.
struct NameAnchor {
    int fieldType;
    int relation;  // AnchorRelation bits: where the anchor line lies
};

const NameAnchor kChineseAnchors[] = {
    {kFieldTitle, kAnchorBelow | kAnchorRight},
    {kFieldDepartment, kAnchorBelow | kAnchorRight},
    {kFieldDepartmentOrCompany, kAnchorBelow | kAnchorRight},
    {kFieldTitle, kAnchorAbove},
    {kFieldDepartment, kAnchorAbove},
    {kFieldDepartmentOrCompany, kAnchorAbove},
    {kFieldCompany, kAnchorBelow},
    {kFieldAddress, kAnchorBelow},
    {kFieldMobile, kAnchorBelow},
    {kFieldTitle, kAnchorLeft},
    {kFieldDepartment, kAnchorLeft},
    {kFieldPhone, kAnchorBelow},
    {kFieldEmail, kAnchorBelow},
    {kFieldWebsite, kAnchorAbove},
};

const NameAnchor kEnglishAnchors[] = {
    {kFieldTitleEN, kAnchorBelow | kAnchorRight},
    {kFieldDepartmentEN, kAnchorBelow | kAnchorRight},
    {kFieldTitleEN, kAnchorAbove},
    {kFieldDepartmentEN, kAnchorAbove},
    {kFieldCompanyEN, kAnchorBelow},
    {kFieldAddressEN, kAnchorBelow},
    {kFieldMobile, kAnchorBelow},
    {kFieldTitleEN, kAnchorLeft},
    {kFieldDepartmentEN, kAnchorLeft},
    {kFieldPhone, kAnchorBelow},
    {kFieldEmail, kAnchorBelow},
};

// The English mode of the name search (1 is Chinese).
constexpr int kEnglishMode = kEnglishLanguageMode;

// Anchored candidates score the number of anchors minus the anchor's rank,
// plus this.
constexpr int kAnchorScoreBase = 5;
// Candidates that stand out by size and place; short Chinese leftovers.
constexpr int kProminentScore = 5;
constexpr int kPlainScore = 4;
constexpr int kShortLineScore = 1;
// A line with this many digits holds a number, not a name.
constexpr int kNumberDigits = 4;
// Lines longer than this are never examined for their shape.
constexpr int kMaxExaminedChars = 30;
// Chinese leftovers shorter than this are candidates.
constexpr int kShortLineChars = 4;
// Below-anchored hits closer than this to each other are told apart by
// height.
constexpr int kGapTolerance = 20;

const LineNeighbours kNoNeighbours{};

bool HasLatinReading(const LineResult &line) {
    for (int i = 0; i < CharCount(line.recognition); ++i) {
        const uint16_t c = FirstCode(line.recognition, i);
        if (c != 0 && c <= 0xFF) return true;
    }
    return false;
}

// A line that cannot be anybody's name: fewer characters than a name has
// or more than it may have (by the name record's settings, which the checks
// of the name analyser apply to every candidate but the last one left),
// nothing but marks, characters without ink, or the digits of a number.
bool CouldBeName(const LineResult &line, const FieldRecord &nameRecord) {
    const LineRecognition &rec = line.recognition;
    const LineSettings &limits = *nameRecord.primaryLine.recognition.settings;
    const int n = CharCount(rec);
    if (n < std::max(2, limits.minChars) || (limits.maxChars >= 0 && n > limits.maxChars))
        return false;
    if (line.rect.Width() <= 0 || line.rect.Height() <= 0) return false;
    bool text = false;
    int digits = 0;
    for (int i = 0; i < n; ++i) {
        const PixelRect box = CharBox(rec, i);
        if (box.right <= box.left || box.bottom <= box.top) return false;
        const uint16_t c = FirstCode(rec, i);
        text = text || IsLetter(c) || IsIdeograph(c);
        digits += IsDigit(c);
    }
    return text && digits < kNumberDigits;
}

bool IsAssigned(int field) { return field >= 0 && field < kFieldTypeCount; }

struct Candidate {
    int line;
    int score;
};

// Mean height of the lines a field took; 0 when none did.
long AssignedLineHeight(const std::vector<LineResult> &lines) {
    long heightSum = 0;
    int assigned = 0;
    for (const LineResult &line : lines)
        if (IsAssigned(line.assignedField)) {
            heightSum += line.rect.Height();
            ++assigned;
        }
    return assigned > 0 ? heightSum / assigned : 0;
}

// Which sides of a line have a neighbour close by: beside it within the
// wider line's width, above or below within twice the lower line's height.
struct CloseSides {
    bool left = false, right = false, above = false, below = false;
};

CloseSides FindCloseSides(const std::vector<LineResult> &lines, const LineResult &line,
                          const LineNeighbours &nb) {
    const int h = line.rect.Height();
    const auto anyClose = [&](const std::vector<Neighbour> &list, bool sideways) {
        for (const Neighbour &o : list) {
            const LineResult &other = lines[static_cast<size_t>(o.index)];
            const int reach = sideways ? std::max(line.rect.Width(), other.rect.Width())
                                       : 2 * std::min(h, other.rect.Height());
            if (o.distance <= reach) return true;
        }
        return false;
    };
    CloseSides close;
    close.left = anyClose(nb.left, true);
    close.right = anyClose(nb.right, true);
    close.above = anyClose(nb.above, false);
    close.below = anyClose(nb.below, false);
    return close;
}

// Candidates next to the fields a name usually sits by, the earlier anchors
// scoring higher.
std::vector<Candidate> AnchoredCandidates(const NameSearch &search, bool chinese) {
    const NameAnchor *anchors = chinese ? kChineseAnchors : kEnglishAnchors;
    const int anchorCount = chinese ? static_cast<int>(std::size(kChineseAnchors))
                                    : static_cast<int>(std::size(kEnglishAnchors));
    std::vector<Candidate> found;
    for (int m = 0; m < anchorCount; ++m)
        for (int line : search.FindAnchoredLines(anchors[m].fieldType, anchors[m].relation))
            found.push_back({line, anchorCount - m + kAnchorScoreBase});
    return found;
}

// Open lines that stand out by size (at least as tall as the assigned lines
// on average) and have room around them; those that reach below the card's
// top quarter or into its middle third across score higher. A Chinese line
// too narrow for its characters counts only when it ends in ')': a name
// with a note in brackets, which is cut off the line here.
std::vector<Candidate> ProminentCandidates(std::vector<LineResult> &lines, const NameSearch &search,
                                           const std::vector<LineNeighbours> &neighbours,
                                           bool chinese, int cardWidth, int cardHeight) {
    const long averageHeight = AssignedLineHeight(lines);
    std::vector<Candidate> found;
    for (int c : search.OpenLines()) {
        LineResult &line = lines[static_cast<size_t>(c)];
        const int n = CharCount(line.recognition);
        const int h = line.rect.Height();
        if (n > kMaxExaminedChars || h < averageHeight) continue;
        if (line.rect.Width() < static_cast<long>(n) * h) {
            if (!chinese || n == 0 || FirstCode(line.recognition, n - 1) != u')') continue;
            EraseChars(line.recognition, 4, n - 4);  // the name keeps its first four
        }
        const CloseSides close = FindCloseSides(lines, line, neighbours[static_cast<size_t>(c)]);
        const bool crowded = close.left || (close.right && close.below);
        if (crowded && (close.above || (close.left && close.below))) continue;
        const PixelRect &r = line.rect;
        const bool middleThird = 3L * r.right > cardWidth && 3L * r.left < 2L * cardWidth;
        const bool prominent = 4L * r.bottom > cardHeight || middleThird;
        found.push_back({c, prominent ? kProminentScore : kPlainScore});
    }
    return found;
}

// Short lines no field took, for a Chinese name.
std::vector<Candidate> ShortLeftoverCandidates(const std::vector<LineResult> &lines) {
    std::vector<Candidate> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].assignedField == kFieldNone &&
            CharCount(lines[i].recognition) < kShortLineChars)
            found.push_back({static_cast<int>(i), kShortLineScore});
    return found;
}

// Each line once, with its first (best-ranked) score, when it could be a
// name at all.
std::vector<Candidate> NameCandidates(const std::vector<Candidate> &found,
                                      const std::vector<LineResult> &lines,
                                      const FieldRecord &nameRecord) {
    std::vector<Candidate> unique;
    std::vector<bool> taken(lines.size(), false);
    for (const Candidate &c : found) {
        if (taken[static_cast<size_t>(c.line)]) continue;
        taken[static_cast<size_t>(c.line)] = true;
        if (CouldBeName(lines[static_cast<size_t>(c.line)], nameRecord)) unique.push_back(c);
    }
    return unique;
}

// The English name: the first of the best-scored candidates (`candidates`
// is not empty).
const Candidate &BestScored(const std::vector<Candidate> &candidates) {
    const Candidate *best = &candidates.front();
    for (const Candidate &c : candidates)
        if (c.score > best->score) best = &c;
    return *best;
}

// Name records for the Chinese candidates, with the line each was made
// from; two- and three-character lines keep their score, others get half.
// Candidates whose text stands inside a title or company line are left out.
std::vector<FieldRecord> ChineseNameRecords(const std::vector<Candidate> &candidates,
                                            const std::vector<LineResult> &lines,
                                            const FieldRecord &nameRecord,
                                            std::vector<int> &lineOf) {
    std::vector<FieldRecord> records;
    lineOf.clear();
    for (const Candidate &c : candidates) {
        FieldRecord record = nameRecord;
        record.secondaryLine = lines[static_cast<size_t>(c.line)];
        const int n = CharCount(record.secondaryLine.recognition);
        record.secondaryLine.fieldScore = (n == 2 || n == 3) ? c.score : c.score / 2;
        if (NameClashesWithField(record, lines)) continue;
        records.push_back(std::move(record));
        lineOf.push_back(c.line);
    }
    return records;
}

}  // namespace

NameSearch::NameSearch(int mode, const std::vector<LineResult> &lines,
                       const std::vector<LineNeighbours> &neighbours)
    : mode_(mode), lines_(lines), neighbours_(neighbours) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsUnsettledMark(lines[i].assignedField)) open_.push_back(static_cast<int>(i));
}

// A larger unassigned line right above a line with Latin letters (a name
// above its spelling): the pair's anchors below may belong to it.
int NameSearch::TallerLineAbove(int c) const {
    const LineNeighbours &nb =
        static_cast<size_t>(c) < neighbours_.size() ? neighbours_[static_cast<size_t>(c)] : kNoNeighbours;
    if (nb.above.empty()) return -1;
    const int u = nb.above.front().index;
    const LineResult &U = Line(u), &C = Line(c);
    if (U.assignedField != kFieldNone || !HasLatinReading(C)) return -1;
    if (C.rect.Height() >= U.rect.Height() || C.rect.top - U.rect.bottom >= C.rect.Height()) return -1;
    const bool aligned = (U.rect.left >= C.rect.left && U.rect.right <= C.rect.right) ||
                         (C.rect.left >= U.rect.left - 20 && C.rect.right <= U.rect.right + 20) ||
                         (std::abs(U.rect.left - C.rect.left) <= 20 && std::abs(U.rect.right - C.rect.right) <= 50);
    if (!aligned) return -1;
    if (std::abs(U.rect.Width() - C.rect.Width()) >= std::min(C.rect.Width() / 2, 160)) return -1;
    return u;
}

// A larger unassigned line just left of a line with Latin letters.
int NameSearch::TallerLineLeft(int c) const {
    const LineNeighbours &nb =
        static_cast<size_t>(c) < neighbours_.size() ? neighbours_[static_cast<size_t>(c)] : kNoNeighbours;
    if (nb.left.empty()) return -1;
    const int v = nb.left.front().index;
    const LineResult &V = Line(v), &C = Line(c);
    if (V.assignedField != kFieldNone || !HasLatinReading(C)) return -1;
    if (C.rect.Height() >= V.rect.Height() || C.rect.left - V.rect.right >= 3 * C.rect.Height()) return -1;
    return v;
}

bool NameSearch::MatchAnchor(const std::vector<Neighbour> &list, int x, int anchorType,
                             int relation, bool distanceTest, AnchorHit &hit) const {
    if (list.size() == 1) distanceTest = false;
    const LineResult &X = Line(x);
    for (const Neighbour &n : list) {
        const LineResult &L = Line(n.index);
        if (L.assignedField != anchorType) continue;
        if (mode_ != kEnglishMode && X.rect.Height() < L.rect.Height()) continue;
        const int smallerWidth = std::min(L.rect.Width(), X.rect.Width());
        const int reach = std::min(smallerWidth * 3 / 2, std::max(L.rect.Width(), X.rect.Width()));
        int gap = 0;
        if (relation == kAnchorBelow || relation == kAnchorAbove) {
            if (anchorType != kFieldTitle) {
                const int overlap = std::min(L.rect.right, X.rect.right) - std::max(L.rect.left, X.rect.left);
                if (10L * overlap < 8L * smallerWidth) continue;
            }
            if (distanceTest &&
                std::max(L.rect.top, X.rect.top) - std::min(L.rect.bottom, X.rect.bottom) > 3 * L.rect.Height())
                continue;
            gap = relation == kAnchorBelow ? L.rect.top - X.rect.bottom : X.rect.top - L.rect.bottom;
        } else if (relation == kAnchorRight) {
            if (X.rect.top > (L.rect.top + L.rect.bottom) / 2) continue;
            gap = L.rect.left - X.rect.right;
            if (distanceTest && (gap < -15 || gap > reach)) continue;
        } else if (relation == kAnchorLeft) {
            gap = X.rect.left - L.rect.right;
            if (gap < -5 || gap > reach) continue;
        } else {
            return false;
        }
        hit.line = x;
        hit.gap = gap;
        return true;
    }
    return false;
}

std::vector<int> NameSearch::FindAnchoredLines(int anchorType, int relation) const {
    std::vector<AnchorHit> below, right, above, left;
    for (int c : open_) {
        if (static_cast<size_t>(c) >= neighbours_.size()) continue;
        const LineNeighbours &nb = neighbours_[static_cast<size_t>(c)];
        const int u = TallerLineAbove(c), v = TallerLineLeft(c);
        AnchorHit hit, other;
        if ((relation & kAnchorBelow) && !nb.below.empty()) {
            bool found = MatchAnchor(nb.below, c, anchorType, kAnchorBelow, true, hit);
            if (u >= 0 && MatchAnchor(nb.below, u, anchorType, kAnchorBelow, false, other)) {
                hit = other;
                found = true;
            }
            if (found) below.push_back(hit);
        }
        if ((relation & kAnchorRight) && !nb.right.empty()) {
            bool found = MatchAnchor(nb.right, c, anchorType, kAnchorRight, true, hit);
            for (int stand : {u, v})
                if (stand >= 0 && MatchAnchor(nb.right, stand, anchorType, kAnchorRight, true, other)) {
                    hit = other;
                    found = true;
                }
            if (found) right.push_back(hit);
        }
        if ((relation & kAnchorAbove) && MatchAnchor(nb.above, c, anchorType, kAnchorAbove, true, hit))
            above.push_back(hit);
        if ((relation & kAnchorLeft) && MatchAnchor(nb.left, c, anchorType, kAnchorLeft, true, hit))
            left.push_back(hit);
    }

    std::vector<int> result;
    if (!below.empty()) {
        AnchorHit choice = below.front();
        for (size_t k = 1; k < below.size(); ++k) {
            const AnchorHit &h = below[k];
            if (h.gap < choice.gap - kGapTolerance) choice = h;
            else if (std::abs(h.gap - choice.gap) <= kGapTolerance &&
                     Line(h.line).rect.Height() > Line(choice.line).rect.Height())
                choice = h;
        }
        result.push_back(choice.line);
    }
    if (!right.empty()) {
        AnchorHit choice = right.front();
        for (const AnchorHit &h : right)
            if (h.gap < choice.gap) choice = h;
        result.push_back(choice.line);
    }
    if (!result.empty()) return result;
    const std::vector<AnchorHit> &rest = above.empty() ? left : above;
    if (rest.empty()) return result;
    AnchorHit choice = rest.front();
    for (size_t k = 1; k < rest.size(); ++k)
        if (rest[k].gap < rest[k - 1].gap) choice = rest[k];
    result.push_back(choice.line);
    return result;
}

int ChooseName(std::vector<FieldRecord> &candidates, CFieldBase &analyser) {
    const int n = static_cast<int>(candidates.size());
    std::vector<bool> alive(static_cast<size_t>(n), true);
    int left = n;
    for (int i = 0; i < n && left > 1; ++i) {
        if (analyser.PostProcessField(candidates, i, i).Kept()) continue;
        alive[static_cast<size_t>(i)] = false;
        --left;
        candidates[static_cast<size_t>(i)].fieldType = kFieldNone;
        candidates[static_cast<size_t>(i)].secondaryLine.fieldScore = -1;
    }
    const auto chars = [&](int i, bool first) {
        const FieldRecord &r = candidates[static_cast<size_t>(i)];
        return CharCount(first ? r.primaryLine.recognition : r.secondaryLine.recognition);
    };
    const auto score = [&](int i) { return candidates[static_cast<size_t>(i)].secondaryLine.fieldScore; };

    // Short candidates set the bar: a long line must score as well.
    bool barSet = false;
    int bar = 0;
    for (int i = 0; i < n; ++i)
        if (alive[static_cast<size_t>(i)] && chars(i, false) <= 4 && (!barSet || score(i) > bar)) {
            bar = score(i);
            barSet = true;
        }
    if (barSet)
        for (int i = 0; i < n; ++i)
            if (alive[static_cast<size_t>(i)] && score(i) < bar) alive[static_cast<size_t>(i)] = false;

    // Several left: a long Chinese line is a phrase, not a name.
    if (analyser.languageMode == 1 && std::count(alive.begin(), alive.end(), true) >= 2) {
        for (int i = 0; i < n; ++i) {
            if (!alive[static_cast<size_t>(i)] || chars(i, true) <= 4 || chars(i, false) <= 4)
                continue;
            const LineRecognition &name = candidates[static_cast<size_t>(i)].secondaryLine.recognition;
            const uint16_t third = FirstCode(name, 2), fourth = FirstCode(name, 3);
            if (third > 0xFF && fourth > 0xFF && third != u'(' && fourth != u'(')
                alive[static_cast<size_t>(i)] = false;
        }
    }
    for (int i = 0; i < n; ++i)
        if (alive[static_cast<size_t>(i)]) return i;
    return -1;
}

bool NameClashesWithField(const FieldRecord &candidate, const std::vector<LineResult> &lines) {
    const KXString text = LineText(candidate.secondaryLine.recognition);
    FieldKeyword keyword;
    if (text.empty() || !KxCopyFixed(keyword.text, FieldKeyword::kTextUnits, text.c_str()))
        return false;
    keyword.group = 1;
    keyword.positions = FieldKeyword::kAtStart | FieldKeyword::kInside | FieldKeyword::kAtEnd;
    keyword.score = 10;
    for (const LineResult &line : lines) {
        const int f = line.assignedField;
        if (f != kFieldTitle && f != kFieldCompany && f != kFieldDepartmentOrCompany) continue;
        int start = 0, end = 0;
        if (MatchKeyword(keyword, CharCodes(line.recognition), start, end) != -1) return true;
    }
    return false;
}

bool FindNameLine(int mode, std::vector<LineResult> &lines,
                  const std::vector<FieldRecord> &fieldRecords,
                  const std::vector<LineNeighbours> &neighbours, int cardWidth, int cardHeight) {
    if (fieldRecords.size() < static_cast<size_t>(kFieldTypeCount) ||
        neighbours.size() != lines.size())
        return false;
    const bool chinese = mode != kEnglishMode;
    const NameSearch search(mode, lines, neighbours);

    std::vector<Candidate> found = AnchoredCandidates(search, chinese);
    const std::vector<Candidate> prominent =
        ProminentCandidates(lines, search, neighbours, chinese, cardWidth, cardHeight);
    found.insert(found.end(), prominent.begin(), prominent.end());
    if (chinese) {
        const std::vector<Candidate> leftovers = ShortLeftoverCandidates(lines);
        found.insert(found.end(), leftovers.begin(), leftovers.end());
    }
    const FieldRecord &nameRecord = fieldRecords[chinese ? kFieldName : kFieldNameEN];
    const std::vector<Candidate> candidates = NameCandidates(found, lines, nameRecord);
    if (candidates.empty()) return false;

    if (!chinese) {
        const Candidate &best = BestScored(candidates);
        LineResult &line = lines[static_cast<size_t>(best.line)];
        line.assignedField = kFieldNameEN;
        line.fieldScore = best.score;
        return true;
    }

    std::vector<int> lineOf;
    std::vector<FieldRecord> records = ChineseNameRecords(candidates, lines, nameRecord, lineOf);
    if (records.empty()) return false;
    CName analyser(1);
    const int winner = ChooseName(records, analyser);
    if (winner < 0) return false;
    LineResult named = std::move(records[static_cast<size_t>(winner)].secondaryLine);
    named.assignedField = kFieldName;
    lines[static_cast<size_t>(lineOf[static_cast<size_t>(winner)])] = std::move(named);
    return true;
}
