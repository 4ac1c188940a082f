#include "fields/assignment/NeighbourhoodRules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "fields/assignment/NameFinder.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/CharClasses.h"
#include "platform/KxText.h"
#include "recog/LineRecognizer.h"

bool ReadsAsMessengerId(const LineRecognition &line) {
    static const std::vector<KXString> labels = KxFromUtf8List({"qq", "微信", "wechat", "weixin"});
    KXString text = LineText(line);
    for (KXChar &c : text) c = static_cast<KXChar>(FoldCase(c));
    for (const KXString &label : labels)
        if (text.size() > label.size() && text.compare(0, label.size(), label) == 0) return true;
    return false;
}

namespace {

// How far a neighbour may reach into the line's box and still count as
// beside it (left/right) or above/below it.
constexpr int kSideOverlapAllowance = 20;
constexpr int kRowOverlapAllowance = 7;
// Edges or centres within this many pixels line up.
constexpr int kAlignmentTolerance = 9;

bool OverlapVertically(const LineResult &a, const LineResult &b) {
    return a.rect.bottom >= b.rect.top && b.rect.bottom >= a.rect.top;
}

bool OverlapHorizontally(const LineResult &a, const LineResult &b) {
    return a.rect.right >= b.rect.left && b.rect.right >= a.rect.left;
}

// True when a comes before b in reading order.
bool ComesBefore(const LineResult &a, const LineResult &b) {
    if (a.rect.bottom < b.rect.top) return true;
    if (b.rect.bottom < a.rect.top) return false;
    if (a.rect.right < b.rect.left) return true;
    if (b.rect.right < a.rect.left) return false;
    const int h = std::min(a.rect.right, b.rect.right) - std::max(a.rect.left, b.rect.left);
    const int v = std::min(a.rect.bottom, b.rect.bottom) - std::max(a.rect.top, b.rect.top);
    if (h < v) {
        const long sa = static_cast<long>(a.rect.left) + a.rect.right, sb = static_cast<long>(b.rect.left) + b.rect.right;
        return sa != sb ? sa < sb : a.rect.top < b.rect.top;
    }
    const long sa = static_cast<long>(a.rect.top) + a.rect.bottom, sb = static_cast<long>(b.rect.top) + b.rect.bottom;
    return sa != sb ? sa < sb : a.rect.left < b.rect.left;
}

// The sides of a line whose neighbours are listed.
enum class Side { kLeft, kRight, kAbove, kBelow };

// A box's edges on the axis that leads from a line toward `side`, in a
// coordinate that grows away from the line: the near edge faces the line,
// the far edge faces away. The gap from a line to a box on that side is the
// box's near edge less the line's far edge.
int NearEdge(const PixelRect &r, Side side) {
    switch (side) {
        case Side::kLeft: return -r.right;
        case Side::kRight: return r.left;
        case Side::kAbove: return -r.bottom;
        case Side::kBelow: return r.top;
    }
    return 0;
}

int FarEdge(const PixelRect &r, Side side) {
    switch (side) {
        case Side::kLeft: return -r.left;
        case Side::kRight: return r.right;
        case Side::kAbove: return -r.top;
        case Side::kBelow: return r.bottom;
    }
    return 0;
}

bool IsBeside(Side side) { return side == Side::kLeft || side == Side::kRight; }

// The neighbours on one side of a line, found line by line through the
// reading order away from it (back for left and above, on for right and
// below). A candidate must share the line's rows (left, right) or columns
// (above, below); the first one found lies nearest, and later ones join it
// when they reach past its far edge (lines stacked beside or above each
// other). The list closes at the first line out of the band once it has a
// neighbour; above and below it also closes at a line that overlaps the line
// too deeply or lies beyond the first neighbour.
//
// The right list never closes at a line beyond its first neighbour, and
// this is kept on purpose: reading order finishes a row before the next
// one, so the rest of the first neighbour's row comes before a line stacked
// under that neighbour (a title and a company beside a tall name). The
// right list skips such lines to reach it, and still ends at the first line
// out of the line's height.
class SideScan {
public:
    SideScan(const LineResult &line, Side side, std::vector<Neighbour> &found)
        : line_(line), side_(side), found_(found) {}

    [[nodiscard]] bool Closed() const { return closed_; }

    void Consider(int index, const LineResult &other) {
        if (closed_) return;
        const bool inBand = IsBeside(side_) ? OverlapVertically(line_, other) : OverlapHorizontally(line_, other);
        if (!inBand) {
            if (!found_.empty()) closed_ = true;
            return;
        }
        const int gap = NearEdge(other.rect, side_) - FarEdge(line_.rect, side_);
        const int allowance = IsBeside(side_) ? kSideOverlapAllowance : kRowOverlapAllowance;
        if (gap < -allowance) {
            closed_ = !IsBeside(side_);
            return;
        }
        if (found_.empty()) firstFarEdge_ = FarEdge(other.rect, side_);
        if (found_.empty() || NearEdge(other.rect, side_) < firstFarEdge_) {
            found_.push_back({index, std::max(gap, 0)});
            return;
        }
        closed_ = side_ != Side::kRight;
    }

private:
    const LineResult &line_;
    const Side side_;
    std::vector<Neighbour> &found_;
    int firstFarEdge_ = 0;
    bool closed_ = false;
};

// Offers the lines from i + step on, `step` apart, to two scans of the same
// direction until both have closed.
void ScanAway(const std::vector<LineResult> &lines, int i, int step, SideScan &beside,
              SideScan &inColumn) {
    const int n = static_cast<int>(lines.size());
    for (int j = i + step; j >= 0 && j < n && !(beside.Closed() && inColumn.Closed()); j += step) {
        beside.Consider(j, lines[static_cast<size_t>(j)]);
        inColumn.Consider(j, lines[static_cast<size_t>(j)]);
    }
}

// A line joined into its left neighbour; removed at the end.
constexpr int kRemovedLine = -1;
// A line with at least this many digits (or half its characters) is a
// number line.
constexpr int kNumberLineDigits = 7;

// Which field types some line carries (tentative marks do not count).
class FieldSet {
public:
    explicit FieldSet(const std::vector<LineResult> &lines) {
        for (const LineResult &line : lines) Set(line.assignedField);
    }
    bool Has(int field) const { return field >= 0 && field < kFieldTypeCount && (bits_ >> field) & 1u; }
    void Set(int field) {
        if (field >= 0 && field < kFieldTypeCount) bits_ |= 1u << field;
    }
    void Clear(int field) {
        if (field >= 0 && field < kFieldTypeCount) bits_ &= ~(1u << field);
    }
    int CountOf(std::initializer_list<int> fields) const {
        int n = 0;
        for (int f : fields) n += Has(f);
        return n;
    }

private:
    uint32_t bits_ = 0;
};

bool IsOneOf(int field, std::initializer_list<int> fields) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Lines of nothing but marks (or nothing at all) are given no field by
// their neighbours.
bool HasText(const LineResult &line) {
    for (int i = 0; i < CharCount(line.recognition); ++i) {
        const uint16_t c = FirstCode(line.recognition, i);
        if (IsLetterOrDigit(c) || IsIdeograph(c)) return true;
    }
    return false;
}

// At least seven digits, or half the characters in digits (never none).
bool IsNumberLine(const LineResult &line) {
    if (ReadsAsMessengerId(line.recognition)) return false;
    const int n = CharCount(line.recognition);
    int digits = 0;
    for (int i = 0; i < n; ++i) digits += IsDigit(FirstCode(line.recognition, i));
    return digits > 0 && digits >= std::min(kNumberLineDigits, n / 2);
}

bool IsInverted(const LineResult &line) { return line.polarity == kPolarityLightOnDark; }

int VerticalOverlap(const LineResult &a, const LineResult &b) {
    return std::min(a.rect.bottom, b.rect.bottom) - std::max(a.rect.top, b.rect.top);
}

// Two pieces of one row: they share most of their height, neither is
// inverted, and the gap between them is small.
bool SameRow(const LineResult &left, const LineResult &right) {
    if (IsInverted(left) || IsInverted(right)) return false;
    const long overlap = VerticalOverlap(left, right);
    const int smaller = std::min(left.rect.Height(), right.rect.Height());
    const int larger = std::max(left.rect.Height(), right.rect.Height());
    return 10 * overlap >= 8L * smaller && 10 * overlap >= 7L * larger &&
           right.rect.left - left.rect.right >= -20;
}

// Mobile fragments of one number: also of similar width, the gap below
// 0.8 of the smaller width and the left piece's width.
bool MobileFragments(const LineResult &left, const LineResult &right) {
    if (!SameRow(left, right)) return false;
    const int smaller = std::min(left.rect.Width(), right.rect.Width());
    const int larger = std::max(left.rect.Width(), right.rect.Width());
    const int gap = right.rect.left - left.rect.right;
    return 10L * larger < 16L * smaller && 10L * gap < 8L * smaller && gap < left.rect.Width();
}

// A number continued right of a telephone or fax line: the gap below two
// thirds of the smaller width.
bool NumberContinues(const LineResult &left, const LineResult &right) {
    return SameRow(left, right) &&
           3L * (right.rect.left - left.rect.right) < 2L * std::min(left.rect.Width(), right.rect.Width());
}

// The left line grows over the right one, which is removed; both lines'
// images are dropped so that the joined line is read again from the card.
void JoinIntoLeft(LineResult &left, LineResult &right) {
    const int newLeft = std::min(left.rect.left, right.rect.left), newTop = std::min(left.rect.top, right.rect.top);
    const int dx = left.rect.left - newLeft, dy = left.rect.top - newTop;
    for (int i = 0; i < CharCount(left.recognition); ++i) {
        PixelRect b = CharBox(left.recognition, i);
        b = PixelRect{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
        SetCharBox(left.recognition, i, b);
    }
    const int rx = right.rect.left - newLeft, ry = right.rect.top - newTop;
    for (int i = 0; i < CharCount(right.recognition); ++i) {
        const int at = CharCount(left.recognition);
        PixelRect b = CharBox(right.recognition, i);
        b = PixelRect{b.left + rx, b.top + ry, b.right + rx, b.bottom + ry};
        CharChoice choice;
        InsertChar(left.recognition, at, b, CharResultAt(right.recognition, i), choice);
    }
    left.rect.left = left.recognition.lineRect.left = newLeft;
    left.rect.top = left.recognition.lineRect.top = newTop;
    left.rect.right = left.recognition.lineRect.right = std::max(left.rect.right, right.rect.right);
    left.rect.bottom = left.recognition.lineRect.bottom = std::max(left.rect.bottom, right.rect.bottom);
    for (LineResult *line : {&left, &right}) {
        line->recognition.grayLine.Release();
        line->recognition.binaryLine.Release();
        line->recognition.readings.clear();
    }
    right.assignedField = kRemovedLine;
}

class RuleRunner {
public:
    RuleRunner(std::vector<LineResult> &lines, const std::vector<LineNeighbours> &lists,
               FieldSet &present)
        : lines_(lines), lists_(lists), present_(present) {}

    void Settle(size_t i) {
        SettleTentative(i);
        SettleDepartmentOrCompany(i);
        int &field = lines_[i].assignedField;
        if (field == kFieldDepartment) Assign(i, kFieldTitle);
        else if (field == kFieldDepartmentEN) Assign(i, kFieldTitleEN);
        JoinMobileFragment(i);
        SettleNumberLine(i);
        SettleBetweenAddresses(i);
        SettleNextToTitle(i);
    }

private:
    LineResult &Line(int i) { return lines_[static_cast<size_t>(i)]; }
    int Field(int i) const { return lines_[static_cast<size_t>(i)].assignedField; }

    void Assign(size_t i, int field) {
        lines_[i].assignedField = field;
        present_.Set(field);
    }

    // The left list, looking past a neighbour that was joined into its own
    // left neighbour.
    const std::vector<Neighbour> &LeftOf(size_t i) const {
        const std::vector<Neighbour> *list = &lists_[i].left;
        for (size_t hops = 0; hops < lists_.size() && list->size() == 1 &&
                              Field(list->front().index) == kRemovedLine;
             ++hops)
            list = &lists_[static_cast<size_t>(list->front().index)].left;
        return *list;
    }

    // A tentative mark holds only when a line above carries that field.
    void SettleTentative(size_t i) {
        const int mark = lines_[i].assignedField;
        if (!IsTentativeMark(mark)) return;
        const int wanted = TentativeField(mark);
        for (const Neighbour &n : lists_[i].above)
            if (Field(n.index) == wanted && wanted < kFieldNone) {
                Assign(i, wanted);
                return;
            }
        lines_[i].assignedField = kFieldNone;
    }

    // A unit name next to the person's name or title is their department
    // (title); elsewhere it is the company.
    void SettleDepartmentOrCompany(size_t i) {
        const LineResult &line = lines_[i];
        if (line.assignedField != kFieldDepartmentOrCompany) return;
        const int h = line.rect.Height();
        bool title = false;
        for (const Neighbour &n : lists_[i].above)
            if (IsOneOf(Field(n.index), {kFieldName, kFieldTitle}) && line.rect.top - Line(n.index).rect.bottom < h)
                title = true;
        for (const Neighbour &n : lists_[i].below)
            if (!title && Field(n.index) == kFieldTitle && Line(n.index).rect.top - line.rect.bottom < h)
                title = true;
        for (const Neighbour &n : lists_[i].left)
            if (!title && Field(n.index) == kFieldName &&
                (!present_.Has(kFieldTitle) || 10L * VerticalOverlap(line, Line(n.index)) >= 8L * h))
                title = true;
        for (const Neighbour &n : lists_[i].right)
            if (!title && IsOneOf(Field(n.index), {kFieldTitle, kFieldName})) title = true;
        Assign(i, title ? kFieldTitle : kFieldCompany);
    }

    // A mobile number cut in two by layout is joined again.
    void JoinMobileFragment(size_t i) {
        if (lines_[i].assignedField != kFieldMobile) return;
        for (const Neighbour &n : LeftOf(i)) {
            if (Field(n.index) != kFieldMobile) continue;
            if (MobileFragments(Line(n.index), lines_[i])) JoinIntoLeft(Line(n.index), lines_[i]);
            return;
        }
    }

    // An unlabelled number line belongs with the telephone, fax or mobile
    // lines around it; any other is a telephone number.
    void SettleNumberLine(size_t i) {
        LineResult &line = lines_[i];
        if (line.assignedField != kFieldNone || !IsNumberLine(line)) return;
        const auto leftEdgeFits = [&](const LineResult &other) {
            return std::abs(line.rect.left - other.rect.left) <= 20 || line.rect.left > other.rect.left + 50;
        };
        for (const Neighbour &n : lists_[i].above) {
            const LineResult &above = Line(n.index);
            if (!IsOneOf(above.assignedField, {kFieldPhone, kFieldFax})) continue;
            const bool chineseStart = CharCount(line.recognition) > 2 &&
                                      IsIdeograph(FirstCode(line.recognition, 0)) &&
                                      IsIdeograph(FirstCode(line.recognition, 1));
            if (!present_.Has(kFieldMobile) && chineseStart) {
                Assign(i, kFieldMobile);
                return;
            }
            if (leftEdgeFits(above) && line.rect.top - above.rect.bottom < 2 * line.rect.Height()) {
                Assign(i, above.assignedField);
                return;
            }
            break;
        }
        for (const Neighbour &n : LeftOf(i)) {
            LineResult &left = Line(n.index);
            if (!IsOneOf(left.assignedField, {kFieldPhone, kFieldFax})) continue;
            if (NumberContinues(left, line)) {
                JoinIntoLeft(left, line);
            } else {
                const bool fax = left.assignedField == kFieldPhone && !present_.Has(kFieldFax);
                Assign(i, fax ? kFieldFax : kFieldPhone);
            }
            return;
        }
        for (const Neighbour &n : lists_[i].below) {
            const LineResult &below = Line(n.index);
            if (!IsOneOf(below.assignedField, {kFieldFax, kFieldMobile})) continue;
            if (leftEdgeFits(below)) {
                Assign(i, kFieldPhone);
                return;
            }
            break;
        }
        if (present_.Has(kFieldMobile) && !present_.Has(kFieldPhone) && !present_.Has(kFieldFax) &&
            CharCount(line.recognition) > 7) {
            Assign(i, kFieldPhone);
            return;
        }
        Assign(i, kFieldPhone);
    }

    // An unlabelled line between two address lines continues the address.
    void SettleBetweenAddresses(size_t i) {
        const LineNeighbours &nb = lists_[i];
        if (lines_[i].assignedField != kFieldNone || !HasText(lines_[i])) return;
        if (nb.above.size() == 1 && Field(nb.above.front().index) == kFieldAddress &&
            !nb.below.empty() && Field(nb.below.front().index) == kFieldAddress)
            Assign(i, kFieldAddress);
    }

    // An unlabelled line aligned under a title or company line, or above one
    // under a short name, is part of the person's titles.
    void SettleNextToTitle(size_t i) {
        const LineResult &line = lines_[i];
        if (line.assignedField != kFieldNone || !HasText(line)) return;
        const LineNeighbours &nb = lists_[i];
        const LineResult *a = nullptr, *b = nullptr;
        if (!nb.above.empty() && IsAlignedWith(Line(nb.above.front().index), line))
            a = &Line(nb.above.front().index);
        if (!nb.below.empty() && IsAlignedWith(Line(nb.below.front().index), line))
            b = &Line(nb.below.front().index);
        const std::initializer_list<int> titleLike = {kFieldTitle, kFieldCompany,
                                                      kFieldDepartmentOrCompany};
        bool title = false;
        if (a && b) {
            const bool openOrShortName =
                IsUnsettledMark(a->assignedField) ||
                (a->assignedField == kFieldName && CharCount(a->recognition) <= 3);
            title = (openOrShortName && IsOneOf(b->assignedField, titleLike)) ||
                    IsOneOf(a->assignedField, titleLike);
        } else if (a) {
            title = IsOneOf(a->assignedField, {kFieldTitle, kFieldDepartmentOrCompany});
        } else if (b) {
            title = IsOneOf(b->assignedField, {kFieldTitle, kFieldDepartmentOrCompany});
        }
        if (title) Assign(i, kFieldTitle);
    }

    std::vector<LineResult> &lines_;
    const std::vector<LineNeighbours> &lists_;
    FieldSet &present_;
};

// Which name search the template asks for: 1 Chinese, 3 English, 0 none.
int NameSearchMode(int templateId, const FieldSet &present) {
    switch (templateId) {
        case 1: return 1;
        case 3: return 3;
        case 0: break;
        default: return 0;
    }
    const int chinese = present.CountOf({kFieldTitle, kFieldCompany, kFieldAddress,
                                         kFieldDepartment, kFieldDepartmentOrCompany});
    const int english = present.CountOf({kFieldTitleEN, kFieldCompanyEN, kFieldAddressEN,
                                         kFieldDepartmentEN});
    if (!present.Has(kFieldName) && chinese >= 2 && english <= 3) return 1;
    if (present.Has(kFieldNameEN)) return 1;
    if (english > 0) return 3;
    return 1;
}

}  // namespace

void SortIntoReadingOrder(std::vector<LineResult> &lines) {
    // The order is not transitive for every arrangement of overlapping boxes,
    // which library sorts do not allow; a stable insertion sort is safe with
    // any comparison and cards hold few lines.
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t j = i;
        while (j > 0 && ComesBefore(lines[i], lines[j - 1])) --j;
        if (j != i) std::rotate(lines.begin() + static_cast<long>(j),
                                lines.begin() + static_cast<long>(i),
                                lines.begin() + static_cast<long>(i) + 1);
    }
}

std::vector<LineNeighbours> BuildNeighbourLists(std::vector<LineResult> &lines) {
    SortIntoReadingOrder(lines);
    std::vector<LineNeighbours> lists(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineResult &line = lines[i];
        LineNeighbours &out = lists[i];
        SideScan left(line, Side::kLeft, out.left), above(line, Side::kAbove, out.above);
        ScanAway(lines, static_cast<int>(i), -1, left, above);
        SideScan right(line, Side::kRight, out.right), below(line, Side::kBelow, out.below);
        ScanAway(lines, static_cast<int>(i), +1, right, below);
    }
    return lists;
}

bool IsAlignedWith(const LineResult &a, const LineResult &b) {
    if (a.assignedField == kFieldName) return true;
    const int ha = a.rect.bottom - a.rect.top, hb = b.rect.bottom - b.rect.top;
    if (4 * std::abs(ha - hb) >= std::max(ha, hb)) return false;
    if (std::abs(a.rect.left - b.rect.left) <= kAlignmentTolerance) return true;
    if (std::abs(a.rect.right - b.rect.right) <= kAlignmentTolerance) return true;
    const long ca = static_cast<long>(a.rect.left) + a.rect.right, cb = static_cast<long>(b.rect.left) + b.rect.right;
    return std::labs(ca - cb) <= 2 * kAlignmentTolerance;
}

int FindTitleLine(CLineReader &reader, const std::vector<LineResult> &lines,
                  const std::vector<FieldRecord> &records) {
    if (records.size() <= static_cast<size_t>(kFieldTitle)) return -1;
    const std::vector<FieldRecord> titleOnly{records[kFieldTitle]};
    const FieldRecord &title = titleOnly.front();
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineResult &line = lines[i];
        if (line.assignedField != kFieldNone || !HasText(line)) continue;
        LineResult reading = title.primaryLine;
        reading.AssignLayout(line);
        reading.recognition.grayLine = line.recognition.grayLine;
        reading.recognition.binaryLine = line.recognition.binaryLine;
        reader.Read(reading);
        std::vector<int> scores;
        if (ScoreLine(reading, titleOnly, scores) && scores[0] >= title.scoreThreshold)
            return static_cast<int>(i);
    }
    return -1;
}

void ApplyNeighbourhoodRules(CLineReader &reader, std::vector<LineResult> &lines,
                             const std::vector<FieldRecord> &records, int templateId) {
    FieldSet present(lines);
    if (!present.Has(kFieldTitle)) {
        const int found = FindTitleLine(reader, lines, records);
        if (found >= 0) {
            lines[static_cast<size_t>(found)].assignedField = kFieldTitle;
            present.Set(kFieldTitle);
        }
    }
    const std::vector<LineNeighbours> lists = BuildNeighbourLists(lines);

    const int mode = NameSearchMode(templateId, present);
    if (mode != 0) {
        const int nameField = mode == 3 ? kFieldNameEN : kFieldName;
        if (FindNameLine(mode, lines, records, lists, reader.Image().width, reader.Image().height))
            present.Set(nameField);
        else
            present.Clear(nameField);
    }

    RuleRunner rules(lines, lists, present);
    for (size_t i = 0; i < lines.size(); ++i) rules.Settle(i);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const LineResult &l) { return l.assignedField == kRemovedLine; }),
                lines.end());
}
