#include "fields/assignment/LatinNames.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"

namespace {

// Words of titles, companies and addresses: a line holding one is no name.
const char *const kNotNameWords[] = {
    "manager", "engineer", "director", "partner", "lawyer", "chairman", "ceo", "cto", "cfo",
    "coo", "president", "officer", "supervisor", "senior", "chief", "deputy", "general",
    "sales", "assistant", "consultant", "accountant", "designer", "specialist", "head",
    "vice", "executive", "analyst", "secretary", "professor", "founder", "owner", "associate",
    "administration", "marketing", "finance", "technical", "product", "project", "business",
    "group", "co", "ltd", "limited", "company", "inc", "corp", "bank", "institute", "university",
    "technology", "technologies", "trading", "industrial", "international", "software",
    "road", "street", "avenue", "district", "room", "floor", "building", "province", "city",
    "tower", "plaza", "park", "center", "centre", "block", "no", "the", "and", "of",
};

// Largest distance between the names' lines, in Chinese name heights.
constexpr int kReachInNameHeights = 3;

bool IsAsciiUpper(KXChar c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLetter(KXChar c) { return IsAsciiUpper(c) || (c >= u'a' && c <= u'z'); }

std::vector<KXString> Words(const KXString &text) {
    std::vector<KXString> words;
    KXString word;
    for (const KXChar c : text) {
        if (c == u' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool IsNotNameWord(const KXString &word) {
    std::string lower;
    for (const KXChar c : word)
        if (IsAsciiLetter(c)) lower.push_back(static_cast<char>(c | 0x20));
    for (const char *w : kNotNameWords)
        if (lower == w) return true;
    return false;
}

// Distance between two line boxes (0 when they touch or overlap).
long BoxDistance(const PixelRect &a, const PixelRect &b) {
    const long dx = std::max({0, b.left - a.right, a.left - b.right});
    const long dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return std::max(dx, dy);
}

}  // namespace

bool LooksLikePersonalName(const KXString &text) {
    if (text.size() > 40) return false;
    const std::vector<KXString> words = Words(text);
    if (words.size() < 2 || words.size() > 3) return false;
    int letters = 0, initials = 0;
    for (const KXString &word : words) {
        // A middle initial: "Thomas K. Davis".
        if (word.size() == 2 && IsAsciiUpper(word[0]) && word[1] == u'.') {
            ++initials;
            ++letters;
            continue;
        }
        if (word.size() < 2 || word.size() > 14 || !IsAsciiUpper(word[0]) || IsNotNameWord(word))
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            const KXChar c = word[i];
            const bool joiner = (c == u'-' || c == u'\'') && i > 0 && i + 1 < word.size();
            if (!IsAsciiLetter(c) && !joiner) return false;
            letters += IsAsciiLetter(c);
        }
    }
    return letters >= 4 && static_cast<size_t>(initials) + 2 <= words.size();
}

namespace {

// An English name candidate for `line`, to be set up, read and cleaned by
// field distribution (its field name is left empty for that).
FieldRecord LatinNameRecord(const LineResult &line) {
    FieldRecord name;
    name.fieldType = kFieldNameEN;
    name.primaryLine = line;
    name.secondaryLine = line;
    name.primaryLine.assignedField = name.secondaryLine.assignedField = kFieldNameEN;
    return name;
}

// Takes `line` out of the records that hold it and puts an English name
// candidate for it at `at`.
void MakeNameCandidate(std::vector<FieldRecord> &candidates, const LineResult &line, size_t at) {
    for (size_t i = candidates.size(); i-- > 0;)
        if (candidates[i].primaryLine.rect == line.rect) {
            candidates.erase(candidates.begin() + static_cast<long>(i));
            if (i < at) --at;
        }
    at = std::min(at, candidates.size());
    candidates.insert(candidates.begin() + static_cast<long>(at), LatinNameRecord(line));
}

// The first `count` words joined by single spaces.
KXString JoinedWords(const std::vector<KXString> &words, size_t count) {
    KXString joined;
    for (size_t k = 0; k < count && k < words.size(); ++k) {
        if (k > 0) joined.push_back(u' ');
        joined += words[k];
    }
    return joined;
}

// A title record whose line starts with a personal name ("Kenneth Smith
// Partner": a name and the title beside it read as one line) is cut at the
// widest gap: the name becomes a candidate of its own in front of it. True
// when a record was cut.
bool CutNameOffTitle(CLineReader &reader, std::vector<FieldRecord> &candidates) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        FieldRecord &title = candidates[i];
        if (title.fieldType != kFieldTitle && title.fieldType != kFieldTitleEN) continue;
        const std::vector<KXString> words = Words(reader.LatinText(title.primaryLine.recognition));
        if (words.size() < 3) continue;
        // Three name words or two, and a title word after them.
        size_t nameWords = 0;
        for (size_t k : {size_t{3}, size_t{2}})
            if (words.size() > k && LooksLikePersonalName(JoinedWords(words, k)) && IsNotNameWord(words[k])) {
                nameWords = k;
                break;
            }
        if (nameWords == 0) continue;
        size_t nameLetters = 0;
        for (size_t k = 0; k < nameWords; ++k)
            for (const KXChar c : words[k]) nameLetters += IsAsciiLetter(c);
        // The widest gap between the line's characters, which must fall
        // after the name's letters (give or take one).
        const LineRecognition &rec = title.primaryLine.recognition;
        int widest = -1, cutAt = -1;
        size_t letters = 0, lettersBefore = 0;
        for (int k = 0; k < CharCount(rec); ++k) {
            if (k > 0) {
                const int gap = CharBox(rec, k).left - CharBox(rec, k - 1).right;
                if (gap > widest) widest = gap, cutAt = k, lettersBefore = letters;
            }
            letters += IsAsciiLetter(static_cast<KXChar>(FirstCode(rec, k)));
        }
        if (cutAt <= 0 || lettersBefore + 1 < nameLetters || lettersBefore > nameLetters + 1) continue;
        const int x = CharBox(rec, cutAt).left;
        LineResult namePart = title.primaryLine;
        KeepColumns(namePart, 0, x);
        FieldRecord name = LatinNameRecord(namePart);
        KeepColumns(title.primaryLine, x, LineWidth(rec));
        // The second reading, still to be made, covers the same columns.
        const SharedLineSettings secondSettings = title.secondaryLine.recognition.settings;
        title.secondaryLine = title.primaryLine;
        title.secondaryLine.recognition.settings = secondSettings;
        candidates.insert(candidates.begin() + static_cast<long>(i), std::move(name));
        return true;
    }
    return false;
}

}  // namespace

void AddLatinNameOfChineseName(CLineReader &reader, std::vector<FieldRecord> &candidates,
                               const std::vector<LineResult> &lines) {
    size_t name = candidates.size();
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].fieldType == kFieldNameEN) return;
        if (candidates[i].fieldType == kFieldName && name == candidates.size()) name = i;
    }
    if (name == candidates.size()) return;
    const PixelRect nameRect = candidates[name].primaryLine.rect;
    const long reach = static_cast<long>(kReachInNameHeights) * std::max(nameRect.Height(), 1);
    const LineResult *best = nullptr;
    long bestDistance = std::numeric_limits<long>::max();
    for (const LineResult &line : lines) {
        if (line.rect == nameRect) continue;
        const long distance = BoxDistance(nameRect, line.rect);
        if (distance > reach || distance >= bestDistance) continue;
        if (!LooksLikePersonalName(reader.LatinText(line.recognition))) continue;
        best = &line;
        bestDistance = distance;
    }
    if (best) MakeNameCandidate(candidates, *best, name + 1);
}

void AddLatinNameOfEnglishCard(CLineReader &reader, std::vector<FieldRecord> &candidates,
                               const std::vector<LineResult> &lines) {
    for (const FieldRecord &candidate : candidates)
        if (candidate.fieldType == kFieldName || candidate.fieldType == kFieldNameEN) return;
    if (CutNameOffTitle(reader, candidates)) return;
    const LineResult *best = nullptr;
    for (const LineResult &line : lines) {
        if (best && line.rect.Height() <= best->rect.Height()) continue;
        if (LooksLikePersonalName(reader.LatinText(line.recognition))) best = &line;
    }
    if (best) MakeNameCandidate(candidates, *best, 0);
}
