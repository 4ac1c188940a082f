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
constexpr int kEnglishTemplateId = kEnglishLanguageMode;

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

// A keyword score that decides a line's field alone.
constexpr int kDecisiveShapeScore = 10;

// What a line reads as when it is an e-mail ('@' between a name and a
// dotted host) or a website ("www.", "http", or a lower-case dotted host
// alone on its line).
enum class LocatorShape {
    kNone,
    kEmail,
    kWebsite,
    // A dotted host alone: as often the end of an e-mail the layout split at
    // its '@' as a website, so it says only what the line is not.
    kBareHost,
};

LocatorShape ReadsAsLocator(const LineRecognition &line) {
    const KXString text = LineText(line);
    const auto startsWith = [&](size_t at, const char *ascii) {
        for (size_t k = 0; ascii[k]; ++k)
            if (at + k >= text.size() || FoldCase(text[at + k]) != static_cast<uint16_t>(ascii[k])) return false;
        return true;
    };
    const size_t at = text.find(u'@');
    if (at != KXString::npos && at > 0 && IsLetterOrDigit(text[at - 1])) {
        const size_t dot = text.find(u'.', at + 1);
        if (dot != KXString::npos && dot > at + 1 && dot + 1 < text.size() && IsLetter(text[dot + 1]))
            return LocatorShape::kEmail;
    }
    if (at != KXString::npos) return LocatorShape::kNone;
    for (size_t i = 0; i < text.size() && i < 8; ++i)
        if (startsWith(i, "www.") || startsWith(i, "http")) return LocatorShape::kWebsite;
    // A bare host: lower-case letters, digits, dashes and dots only, its
    // last label two or three letters.
    if (text.size() < 5) return LocatorShape::kNone;
    size_t lastDot = KXString::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const KXChar c = text[i];
        if (c == u'.') lastDot = i;
        else if (!((c >= u'a' && c <= u'z') || IsDigit(c) || c == u'-')) return LocatorShape::kNone;
    }
    if (lastDot == KXString::npos || lastDot == 0) return LocatorShape::kNone;
    const size_t ending = text.size() - lastDot - 1;
    if (ending < 2 || ending > 3) return LocatorShape::kNone;
    for (size_t i = lastDot + 1; i < text.size(); ++i)
        if (!IsLetter(text[i])) return LocatorShape::kNone;
    return IsLetter(text[0]) || IsLetter(text[1]) ? LocatorShape::kBareHost : LocatorShape::kNone;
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
bool BuildCandidate(CLineReader &reader, const LineResult &line,
                    const FieldTable &fields, const std::vector<LineResult> &lines,
                    const LineNeighbours &neighbours,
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
    reader.Read(primary);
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
        } else if (lineWidth < reader.Image().width / 5) {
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

// The keyword scores of a line for every field, with the best two.
struct LineScores {
    std::vector<int> scores;
    int best = 0, second = 0;

    int Of(int field) const { return scores[static_cast<size_t>(field)]; }
    int Best() const { return Of(best); }
    int Second() const { return Of(second); }
};

// All scores 0, and best and second 0, when no keyword matched.
LineScores ScoreForFields(const LineResult &line, const std::vector<FieldRecord> &records,
                          int templateId) {
    LineScores s;
    if (ReadsAsMessengerId(line.recognition)) {
        s.scores.assign(records.size(), 0);
        return s;
    }
    bool matched = ScoreLine(line, records, s.scores);
    // A title, company or department word inside an e-mail or a host
    // ("summitpartners", ".co.uk") says nothing; the shape itself says
    // e-mail or website, labelled or not.
    const LocatorShape locator = ReadsAsLocator(line.recognition);
    if (locator != LocatorShape::kNone && s.scores.size() >= static_cast<size_t>(kFieldTypeCount)) {
        for (int field : {kFieldName, kFieldTitle, kFieldCompany, kFieldDepartment, kFieldDepartmentOrCompany,
                          kFieldNameEN, kFieldCompanyEN, kFieldTitleEN, kFieldDepartmentEN})
            s.scores[static_cast<size_t>(field)] = 0;
        if (locator != LocatorShape::kBareHost) {
            int &own = s.scores[static_cast<size_t>(locator == LocatorShape::kEmail ? kFieldEmail : kFieldWebsite)];
            own = std::max(own, kDecisiveShapeScore);
            matched = true;
        }
    }
    if (matched) {
        PickBestTwo(s.scores, s.best, s.second);
        if (templateId == kEnglishTemplateId || ReadsAsLatin(line.recognition))
            PreferEnglishTwin(s.scores, s.best, s.second);
    }
    return s;
}

// What the scores made of lines[i].
enum class ScoreVerdict {
    kOpen,      // no field: the line keeps the mark it had
    kAssigned,  // the line has a field
    kCopied,    // the line has the best field; a copy inserted after it has the second
    kCut,       // the line was cut between two fields or gave way to its right part
};

// The best field leads clearly enough for a line of two fields to keep it alone.
constexpr int kClearBestScore = 11;
constexpr int kWeakSecondScore = 10;

// A line that scores for two fields is cut where a label starts the text of
// one of them, when the slots allow a cut. True when lines[i] was cut (both
// parts have their field) or replaced by its right part.
bool CutBetweenFields(std::vector<LineResult> &lines, size_t i, const FieldTable &fields,
                      const LineScores &s) {
    const LineRecognition &rec = lines[i].recognition;
    std::vector<EdgeSlot> bestSlots = FreshSlots(fields[s.best].edgeSlots);
    std::vector<EdgeSlot> secondSlots = FreshSlots(fields[s.second].edgeSlots);
    FillEdgesFromKeywords(fields[s.best].keywords, bestSlots, rec);
    FillEdgesFromKeywords(fields[s.second].keywords, secondSlots, rec);
    const TwoFieldCut where = ResolveTwoFields(rec, fields.MinChars(s.best), fields.MinChars(s.second),
                                               bestSlots, secondSlots);
    if (where == TwoFieldCut::kNone) return false;
    const bool atBest = where == TwoFieldCut::kAtBestStart;
    const int x = FirstTextStart(atBest ? bestSlots : secondSlots);
    const int leftField = atBest ? s.second : s.best;
    const int rightField = atBest ? s.best : s.second;
    switch (SplitLineAt(lines, static_cast<int>(i), x)) {
        case LineCut::kTwoParts:
            Assign(lines[i], leftField, s.Of(leftField));
            Assign(lines[i + 1], rightField, s.Of(rightField));
            return true;
        case LineCut::kRightPart:
            Assign(lines[i], rightField, s.Of(rightField));
            return true;
        case LineCut::kNotCut: break;
    }
    return false;
}

// A line that scores for two fields and cannot be cut keeps the best one
// when it leads clearly (or is a title or an address); otherwise it is
// copied, and the copy takes the second.
ScoreVerdict SettleTwoFields(std::vector<LineResult> &lines, size_t i, const FieldTable &fields,
                             const LineScores &s) {
    if (CutBetweenFields(lines, i, fields, s)) return ScoreVerdict::kCut;
    LineResult &line = lines[i];
    const bool clearLead = (s.Best() >= kClearBestScore && s.Second() < kWeakSecondScore) ||
                           s.best == kFieldTitle || s.best == kFieldAddress;
    Assign(line, s.best, s.Best());
    if (clearLead) return ScoreVerdict::kAssigned;
    LineResult copy = line;
    Assign(copy, s.second, s.Second());
    lines.insert(lines.begin() + static_cast<long>(i) + 1, std::move(copy));
    return ScoreVerdict::kCopied;
}

// Gives lines[i] the field its scores show: the best one when the second
// stays below its threshold; company or title by the line's end when both
// score; otherwise see SettleTwoFields.
ScoreVerdict DecideByScores(std::vector<LineResult> &lines, size_t i, const FieldTable &fields,
                            const LineScores &s) {
    LineResult &line = lines[i];
    if (s.Second() < fields.Threshold(s.second)) {
        if (s.Best() <= 0 || s.Best() < fields.Threshold(s.best)) return ScoreVerdict::kOpen;
        Assign(line, s.best, s.Best());
        return ScoreVerdict::kAssigned;
    }
    const bool companyAndTitle = (s.best == kFieldCompany && s.second == kFieldTitle) ||
                                 (s.best == kFieldTitle && s.second == kFieldCompany);
    if (companyAndTitle && EndsWithCompanyWord(line.recognition)) {
        Assign(line, kFieldCompany, s.Of(kFieldCompany));
        return ScoreVerdict::kAssigned;
    }
    if (s.best == kFieldCompany && s.second == kFieldTitle) {
        Assign(line, kFieldTitle, s.Second());
        return ScoreVerdict::kAssigned;
    }
    return SettleTwoFields(lines, i, fields, s);
}

// What reading an open line again in English made of it.
enum class EnglishLook {
    kNothing,    // no reading, or none that fits a field
    kTookLine,   // the English reading replaced the line, with its field
    kTentative,  // the line got a tentative mark for the reading's field
};

// Scores lines[i] for every field, lets the scores, and for open lines a
// second reading in English, decide its field, and cuts lines that carry two.
class LineScorer {
public:
    LineScorer(CLineReader &reader, std::vector<LineResult> &lines,
               const AssignmentSettings &settings)
        : reader_(reader), lines_(lines), settings_(settings), records_(*settings.fieldRecords),
          fields_(records_) {}

    // Every line, in order; parts and copies inserted after a line are
    // looked at in turn.
    void ScoreAll() {
        for (LineResult &line : lines_) line.assignedField = kFieldNone;
        // Cuts and re-reads send the scorer back to a line; every cut leaves
        // fewer characters per line, and this cap guarantees the end all the
        // same.
        size_t budget = 8 * lines_.size() + 64;
        for (size_t i = 0; i < lines_.size() && budget > 0; --budget) i = LookAt(i);
    }

private:
    // Decides lines[i] and returns the index of the next line to look at:
    // the same after a cut, else past the line and what was made from it.
    size_t LookAt(size_t i) {
        const LineScores s = ScoreForFields(lines_[i], records_, settings_.templateId);
        const ScoreVerdict verdict = DecideByScores(lines_, i, fields_, s);
        if (verdict == ScoreVerdict::kCut) return i;
        // A part or copy made earlier keeps the field it was given.
        const bool open = verdict == ScoreVerdict::kOpen;
        if (open && lines_[i].assignedField != kFieldNone) return i + 1;
        if (open && !SettleOpenLine(lines_[i], s)) return i + 1;
        return SplitAssigned(i, verdict == ScoreVerdict::kCopied);
    }

    // An open line is read again in English; failing that, its own best
    // score may still give it a tentative mark. True when the line got a
    // field.
    bool SettleOpenLine(LineResult &line, const LineScores &s) {
        const EnglishLook look = LookAgainInEnglish(line, s.Best());
        if (look == EnglishLook::kTookLine) return true;
        if (look == EnglishLook::kNothing && s.Best() > 0 &&
            fields_.CountFits(s.best, CharCount(line.recognition)))
            Assign(line, TentativeMark(s.best), s.Best());
        return false;
    }

    // The reading with the English general settings takes the line when it
    // reaches a field's threshold; it gives a tentative mark when it only
    // scores above the line's own best score `lineBest`.
    EnglishLook LookAgainInEnglish(LineResult &line, int lineBest) {
        if (!settings_.secondaryGeneral || CharCount(line.recognition) < kMinCharsForSecondLook)
            return EnglishLook::kNothing;
        LineResult english(line.Layout(), settings_.secondaryGeneral);
        reader_.Read(english);
        std::vector<int> scores;
        if (!ScoreLine(english, records_, scores)) return EnglishLook::kNothing;
        int best = 0, second = 0;
        PickBestTwo(scores, best, second);
        const int score = scores[static_cast<size_t>(best)];
        if (!fields_.CountFits(best, CharCount(english.recognition))) return EnglishLook::kNothing;
        if (score >= fields_.Threshold(best)) {
            Assign(english, best, score);
            line = std::move(english);
            return EnglishLook::kTookLine;
        }
        if (lineBest >= score) return EnglishLook::kNothing;
        Assign(line, TentativeMark(best), score);
        return EnglishLook::kTentative;
    }

    // A contact line with two items, or its copy, is cut in two; a title
    // line with a name in it is cut, and short parts are scored again.
    // Returns the index of the next line to look at.
    size_t SplitAssigned(size_t i, bool copied) {
        if (SplitContactLine(lines_, i, fields_, records_)) return i + 2;
        if (copied && SplitContactLine(lines_, i + 1, fields_, records_)) return i + 3;
        const bool title = lines_[i].assignedField == kFieldTitle &&
                           CharCount(lines_[i].recognition) >= kMinCharsForTitleSplit;
        if (title && SplitTitleLine(static_cast<int>(i), lines_) == TitleSplit::kRescore) return i;
        return i + (copied ? 2 : 1);
    }

    CLineReader &reader_;
    std::vector<LineResult> &lines_;
    const AssignmentSettings &settings_;
    const std::vector<FieldRecord> &records_;
    const FieldTable fields_;
};

// One candidate record per line with a field, in reading order. Returns the
// number added.
int AppendCandidates(CLineReader &reader, std::vector<LineResult> &lines,
                     const FieldTable &fields,
                     std::vector<FieldRecord> &candidates) {
    const std::vector<LineNeighbours> neighbours = BuildNeighbourLists(lines);
    int added = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int type = lines[i].assignedField;
        if (type < 0 || type >= kFieldTypeCount) continue;
        FieldRecord candidate;
        if (!BuildCandidate(reader, lines[i], fields, lines, neighbours[i],
                            candidate))
            continue;
        candidates.push_back(std::move(candidate));
        ++added;
    }
    return added;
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

int AssignFieldsToLines(CLineReader &reader, std::vector<LineResult> &lines,
                        const AssignmentSettings &settings,
                        std::vector<FieldRecord> &candidates) {
    if (!settings.fieldRecords || settings.fieldRecords->size() < static_cast<size_t>(kFieldTypeCount))
        return 0;
    LineScorer(reader, lines, settings).ScoreAll();
    ApplyNeighbourhoodRules(reader, lines, *settings.fieldRecords, settings.templateId);
    return AppendCandidates(reader, lines, FieldTable(*settings.fieldRecords),
                            candidates);
}
