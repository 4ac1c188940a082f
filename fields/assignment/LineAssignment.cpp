#include "fields/assignment/LineAssignment.h"

#include <algorithm>

#include "fields/analysers/FieldBase.h"
#include "fields/analysers/TitleFields.h"
#include "fields/analysers/WebFields.h"
#include "fields/assignment/NeighbourhoodRules.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"
#include "platform/CharClasses.h"
#include "recog/LineRecognizer.h"

namespace {

// A line of the second look is read with English settings when it has at
// least this many characters.
constexpr int kMinCharsForSecondLook = 4;
// Title lines of at least this many characters go to the title splitter.
constexpr int kMinCharsForTitleSplit = 4;
// A label cut that leaves less than this (or 2/5 of the line) is suspect.
constexpr int kMinFieldWidth = 100;
// maxChars -1 means no upper limit.
constexpr int kNoCharLimit = 65536;

// The English template: its field lines are read with English settings.
constexpr int kEnglishTemplateId = 3;

// The English field type that reads the same kind of line as a Chinese one
// (name, title, company, address, department); -1 for others.
int EnglishTwin(int field) {
    switch (field) {
        case kFieldName: return kFieldNameEN;
        case kFieldTitle: return kFieldTitleEN;
        case kFieldCompany: return kFieldCompanyEN;
        case kFieldAddress: return kFieldAddressEN;
        case kFieldDepartment: return kFieldDepartmentEN;
        default: return -1;
    }
}

// A line in Latin letters: no ideograph, and letters for most characters.
bool ReadsAsLatin(const LineRecognition &line) {
    const int n = CharCount(line);
    int letters = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t c = FirstCode(line, i);
        if (IsIdeograph(c)) return false;
        letters += IsLetter(c);
    }
    return n > 0 && 5 * letters >= 3 * n;
}

// A line that ends in 公司 names a company even when a title word stands
// inside it (企业管理咨询有限公司): such a line is never a title.
bool EndsWithCompanyWord(const LineRecognition &line) {
    const int n = CharCount(line);
    return n >= 4 && FirstCode(line, n - 2) == u'公' && FirstCode(line, n - 1) == u'司';
}

// An English line (on an English card, or in Latin letters on any card) that
// scores as much for an English field as for its Chinese twin is the English
// field: the Chinese types are always read with Chinese settings, which turn
// English words into ideographs. The twin then no longer competes with it.
void PreferEnglishTwin(const std::vector<int> &scores, int &best, int &second) {
    const int chinese = best;
    const int twin = EnglishTwin(chinese);
    if (twin < 0 || scores[static_cast<size_t>(twin)] < scores[static_cast<size_t>(chinese)]) return;
    best = twin;
    if (second != twin && second != chinese) return;
    second = -1;
    for (int i = 0; i < static_cast<int>(scores.size()); ++i)
        if (i != twin && i != chinese &&
            (second < 0 || scores[static_cast<size_t>(i)] > scores[static_cast<size_t>(second)]))
            second = i;
    if (second < 0) second = chinese;
}

class FieldTable {
public:
    explicit FieldTable(const std::vector<FieldRecord> &records) : records_(records) {}
    int Threshold(int t) const { return records_[static_cast<size_t>(t)].scoreThreshold; }
    int MinChars(int t) const {
        return records_[static_cast<size_t>(t)].primaryLine.recognition.settings->minChars;
    }
    int MaxChars(int t) const {
        const int m = records_[static_cast<size_t>(t)].primaryLine.recognition.settings->maxChars;
        return m < 0 ? kNoCharLimit : m;
    }
    bool CountFits(int t, int count) const { return count >= MinChars(t) && count <= MaxChars(t); }
    const FieldRecord &operator[](int t) const { return records_[static_cast<size_t>(t)]; }

private:
    const std::vector<FieldRecord> &records_;
};

void Assign(LineResult &line, int field, int score) {
    line.assignedField = field;
    line.fieldScore = score;
}

int FirstTextStart(const std::vector<EdgeSlot> &slots) {
    for (const EdgeSlot &s : slots)
        if (s.isSet && s.kind == EdgeSlot::kTextStart) return s.value;
    return -1;
}

bool HasTextStart(const std::vector<EdgeSlot> &slots) {
    for (const EdgeSlot &s : slots)
        if (s.isSet && s.kind == EdgeSlot::kTextStart) return true;
    return false;
}

std::vector<EdgeSlot> FreshSlots(const std::vector<EdgeSlot> &slots) {
    std::vector<EdgeSlot> fresh = slots;
    for (EdgeSlot &s : fresh) {
        s.isSet = 0;
        s.value = 0;
    }
    return fresh;
}

// Step 3 of the scoring loop: a website or e-mail line that holds two items
// is cut in two. Returns true when lines[i] was replaced by two lines.
bool SplitContactLine(std::vector<LineResult> &lines, size_t i, const FieldTable &fields,
                      const std::vector<FieldRecord> &records) {
    LineResult &line = lines[i];
    LineResult left, right;
    if (line.assignedField == kFieldWebsite) {
        if (!SplitWebsiteLine(line, left, right)) return false;
        std::vector<int> ls, rs;
        if (!ScoreLine(left, records, ls) || !ScoreLine(right, records, rs)) return false;
        int lb = 0, l2 = 0, rb = 0, r2 = 0;
        PickBestTwo(ls, lb, l2);
        PickBestTwo(rs, rb, r2);
        Assign(left, lb, ls[static_cast<size_t>(lb)]);
        Assign(right, rb, rs[static_cast<size_t>(rb)]);
    } else if (line.assignedField == kFieldEmail) {
        if (!SplitEmailLine(line, left, right)) return false;
        Assign(left, kFieldEmail, line.fieldScore);
        Assign(right, kFieldEmail, line.fieldScore);
    } else {
        return false;
    }
    lines[i] = std::move(left);
    lines.insert(lines.begin() + static_cast<long>(i) + 1, std::move(right));
    return true;
}

// The candidate record of one assigned line; false when the line is dropped.
bool BuildCandidate(CRecognizerFacade &recognizers, const LineResult &line,
                    const FieldTable &fields, const std::vector<LineResult> &lines,
                    const LineNeighbours &neighbours, const CRawImage &recognitionImage,
                    FieldRecord &candidate) {
    const int type = line.assignedField;
    candidate = fields[type];
    if (type == kFieldName) {
        candidate.primaryLine = line;
        return true;
    }
    LineResult &primary = candidate.primaryLine;
    primary.AssignLayout(line);
    primary.recognition.grayLine = line.recognition.grayLine;
    primary.recognition.binaryLine = line.recognition.binaryLine;
    RecognizeLine(recognizers, primary, recognitionImage);
    candidate.secondaryLine.AssignLayout(line);
    candidate.edgeSlots = FreshSlots(candidate.edgeSlots);
    if (!FillEdgesForLabel(candidate, primary.recognition))
        FillEdgesForLabel(candidate, line.recognition);

    EdgeSlot *slot = nullptr;
    for (EdgeSlot &s : candidate.edgeSlots)
        if (s.isSet) {
            slot = &s;
            break;
        }
    if (!slot) return true;

    // The slot is a position on the line image; scale it to the region.
    const int lineWidth = line.rect.right - line.rect.left;
    const int imageWidth = primary.recognition.grayLine.IsEmpty()
                               ? lineWidth
                               : primary.recognition.grayLine.width;
    const long v = imageWidth > 0 ? static_cast<long>(slot->value) * lineWidth / imageWidth : 0;
    int left = line.rect.left, right = line.rect.right;
    if (slot->kind == EdgeSlot::kTextEnd) right = static_cast<int>(std::clamp<long>(left + v, left, right));
    else left = static_cast<int>(std::clamp<long>(left + v, left, right));

    const int remaining = right - left;
    if (remaining < std::min(2 * lineWidth / 5, kMinFieldWidth)) {
        const LineResult *free = nullptr;
        for (const Neighbour &n : neighbours.right)
            if (lines[static_cast<size_t>(n.index)].assignedField == kFieldNone) {
                free = &lines[static_cast<size_t>(n.index)];
                break;
            }
        if (free) {
            const int gap = free->rect.left - right;
            if (gap > remaining && gap > free->rect.right - free->rect.left) {
                left = line.rect.left;
                right = line.rect.right;
            } else {
                right = std::max(right, free->rect.right);
            }
        } else if (lineWidth < recognitionImage.width / 5) {
            return false;
        } else {
            left = line.rect.left;
            right = line.rect.right;
            slot->isSet = 0;
        }
    }
    for (LineResult *l : {&candidate.primaryLine, &candidate.secondaryLine}) {
        const int from = left - line.rect.left, to = right - line.rect.left;
        CropColumns(l->recognition.grayLine, from, to);
        CropColumns(l->recognition.binaryLine, from, to);
        SetLineColumns(*l, left, right);
    }
    return true;
}

}  // namespace

bool FillEdgesFromKeywords(const std::vector<FieldKeyword> &keywords, std::vector<EdgeSlot> &slots,
                           const LineRecognition &line) {
    const CharCodes chars(line);
    int set = 0;
    const auto allSet = [&] {
        return std::all_of(slots.begin(), slots.end(), [](const EdgeSlot &s) { return s.isSet; });
    };
    for (const FieldKeyword &keyword : keywords) {
        if (keyword.edgeRules.empty() || keyword.score <= 0) continue;
        int start = 0, end = 0;
        if (MatchKeyword(keyword, chars, start, end) == -1) continue;
        for (const EdgeRule &rule : keyword.edgeRules)
            for (EdgeSlot &slot : slots) {
                if (slot.isSet) continue;
                if (slot.kind == EdgeSlot::kTextStart && (rule.side == 0 || rule.side == 2)) {
                    slot.value = CharBox(line, start).left + rule.offset;
                    slot.isSet = 1;
                    ++set;
                } else if (slot.kind == EdgeSlot::kTextEnd && rule.side == 1) {
                    slot.value = CharBox(line, end).right + rule.offset;
                    slot.isSet = 1;
                    ++set;
                }
            }
        if (allSet()) break;
    }
    return set > 0;
}

TwoFieldCut ResolveTwoFields(const LineRecognition &line, int bestMinChars, int secondMinChars,
                             const std::vector<EdgeSlot> &bestSlots,
                             const std::vector<EdgeSlot> &secondSlots) {
    const int n = CharCount(line);
    if (n < bestMinChars + secondMinChars) return TwoFieldCut::kNone;
    const int xb = CharBox(line, std::clamp(secondMinChars, 0, std::max(n - 1, 0))).right;
    const int xs = CharBox(line, std::clamp(bestMinChars, 0, std::max(n - 1, 0))).right;
    const bool hasB = HasTextStart(bestSlots), hasS = HasTextStart(secondSlots);
    const int vb = FirstTextStart(bestSlots), vs = FirstTextStart(secondSlots);
    const TwoFieldCut atBest = TwoFieldCut::kAtBestStart, atSecond = TwoFieldCut::kAtSecondStart;
    if (hasB && !hasS) return vb >= xb ? atBest : TwoFieldCut::kNone;
    if (hasB && hasS) {
        if (vb >= vs && vb >= xb) return atBest;
        if (vb > vs) return TwoFieldCut::kNone;
        return vs >= xs ? atSecond : TwoFieldCut::kNone;
    }
    if (hasS) return vs >= xs ? atSecond : TwoFieldCut::kNone;
    return TwoFieldCut::kNone;
}

int AssignFieldsToLines(CRecognizerFacade &recognizers, std::vector<LineResult> &lines,
                        const AssignmentSettings &settings, const CRawImage &recognitionImage,
                        std::vector<FieldRecord> &candidates) {
    if (!settings.fieldRecords || settings.fieldRecords->size() < static_cast<size_t>(kFieldTypeCount))
        return 0;
    const std::vector<FieldRecord> &records = *settings.fieldRecords;
    const FieldTable fields(records);
    for (LineResult &line : lines) line.assignedField = kFieldNone;

    // Cuts and re-reads send the loop back to a line; every cut leaves fewer
    // characters per line, and this cap guarantees the end all the same.
    size_t budget = 8 * lines.size() + 64;
    for (size_t i = 0; i < lines.size() && budget > 0; --budget) {
        LineResult &line = lines[i];
        std::vector<int> scores;
        int best = 0, second = 0;
        if (ScoreLine(line, records, scores)) {
            PickBestTwo(scores, best, second);
            if (settings.templateId == kEnglishTemplateId || ReadsAsLatin(line.recognition))
                PreferEnglishTwin(scores, best, second);
        }
        const int sb = scores[static_cast<size_t>(best)], ss = scores[static_cast<size_t>(second)];

        bool assigned = false;
        bool copyMade = false;
        if (ss < fields.Threshold(second)) {
            if (sb > 0 && sb >= fields.Threshold(best)) {
                Assign(line, best, sb);
                assigned = true;
            }
        } else if (((best == kFieldCompany && second == kFieldTitle) ||
                    (best == kFieldTitle && second == kFieldCompany)) &&
                   EndsWithCompanyWord(line.recognition)) {
            Assign(line, kFieldCompany, scores[static_cast<size_t>(kFieldCompany)]);
            assigned = true;
        } else if (best == kFieldCompany && second == kFieldTitle) {
            Assign(line, kFieldTitle, ss);
            assigned = true;
        } else {
            std::vector<EdgeSlot> bestSlots = FreshSlots(fields[best].edgeSlots);
            std::vector<EdgeSlot> secondSlots = FreshSlots(fields[second].edgeSlots);
            FillEdgesFromKeywords(fields[best].keywords, bestSlots, line.recognition);
            FillEdgesFromKeywords(fields[second].keywords, secondSlots, line.recognition);
            const TwoFieldCut where =
                ResolveTwoFields(line.recognition, fields.MinChars(best), fields.MinChars(second),
                                 bestSlots, secondSlots);
            if (where != TwoFieldCut::kNone) {
                const bool atBest = where == TwoFieldCut::kAtBestStart;
                const int x = FirstTextStart(atBest ? bestSlots : secondSlots);
                const int leftField = atBest ? second : best;
                const int rightField = atBest ? best : second;
                const LineCut parts = SplitLineAt(lines, static_cast<int>(i), x);
                if (parts == LineCut::kTwoParts) {
                    Assign(lines[i], leftField, scores[static_cast<size_t>(leftField)]);
                    Assign(lines[i + 1], rightField, scores[static_cast<size_t>(rightField)]);
                    continue;  // the left part is looked at again
                }
                if (parts == LineCut::kRightPart) {
                    Assign(lines[i], rightField, scores[static_cast<size_t>(rightField)]);
                    continue;
                }
            }
            if ((sb >= 11 && ss < 10) || best == kFieldTitle || best == kFieldAddress) {
                Assign(line, best, sb);
            } else {
                LineResult copy = line;
                Assign(line, best, sb);
                Assign(copy, second, ss);
                lines.insert(lines.begin() + static_cast<long>(i) + 1, std::move(copy));
                copyMade = true;
            }
            assigned = true;
        }

        if (!assigned) {
            LineResult &open = lines[i];
            if (open.assignedField != kFieldNone) {  // a part or copy made earlier
                ++i;
                continue;
            }
            bool decided = false;
            const int count = CharCount(open.recognition);
            if (settings.secondaryGeneral && count >= kMinCharsForSecondLook) {
                LineResult english(open.Layout(), settings.secondaryGeneral);
                RecognizeLine(recognizers, english, recognitionImage);
                std::vector<int> es;
                int b = 0, b2 = 0;
                if (ScoreLine(english, records, es)) {
                    PickBestTwo(es, b, b2);
                    const int eb = es[static_cast<size_t>(b)];
                    const bool fits = fields.CountFits(b, CharCount(english.recognition));
                    if (eb >= fields.Threshold(b) && fits) {
                        english.assignedField = b;
                        english.fieldScore = eb;
                        open = std::move(english);
                        assigned = decided = true;
                    } else if (sb < eb && fits) {
                        Assign(open, b + kFieldNone, eb);
                        decided = true;
                    }
                }
            }
            if (!decided && sb > 0 && fields.CountFits(best, count)) Assign(open, best + kFieldNone, sb);
            if (!assigned) {
                ++i;
                continue;
            }
        }

        // Contact lines that hold two items are cut in two.
        if (SplitContactLine(lines, i, fields, records)) {
            i += 2;
            continue;
        }
        if (copyMade && SplitContactLine(lines, i + 1, fields, records)) {
            i += 3;
            continue;
        }
        if (lines[i].assignedField == kFieldTitle &&
            CharCount(lines[i].recognition) >= kMinCharsForTitleSplit &&
            SplitTitleLine(static_cast<int>(i), lines) == TitleSplit::kRescore)
            continue;
        i += copyMade ? 2 : 1;
    }

    ApplyNeighbourhoodRules(recognizers, lines, records, settings.templateId, recognitionImage);
    const std::vector<LineNeighbours> neighbours = BuildNeighbourLists(lines);
    int added = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int type = lines[i].assignedField;
        if (type < 0 || type >= kFieldTypeCount) continue;
        FieldRecord candidate;
        if (!BuildCandidate(recognizers, lines[i], fields, lines, neighbours[i], recognitionImage,
                            candidate))
            continue;
        candidates.push_back(std::move(candidate));
        ++added;
    }
    return added;
}
