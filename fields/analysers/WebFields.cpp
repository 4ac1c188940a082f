#include "fields/analysers/WebFields.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fields/base/KeywordMatching.h"
#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"

namespace {

using namespace KeywordPlace;

// clang-format off
// E-mail labels and locator shapes. Edge offsets follow the label margin of
// 15 pixels: -15 before a label, 7 (half) or 15 after it.
const KeywordRow kEmailRows[] = {
    // text           mode grp norm start end place      score edges
    {":",              0,  0,  1,  0,  0,  kInside,          0, "1:1"},
    {"Email",          0,  1,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:2"},
    {"E-m",            0,  1,  1,  0,  0,  kStartOrInside,   7, "0:-15"},
    {"E:",             0,  2,  0,  0,  0,  kStartOrInside,   6, "0:-15"},
    {"E*ma",           0,  1,  0,  0,  0,  kStart,           9, "0:-15"},
    {"hotmail",        0,  2,  1,  0,  0,  kInside,          9, ""},
    {"@",              0,  3,  1, -2,  5,  kAnywhere,        6, ""},
    {"net",            0,  4,  1,  0,  0,  kInsideOrEnd,     3, ""},
    {"co",             0,  5,  1,  0,  0,  kInsideOrEnd,     3, ""},
    {"cn",             0,  6,  1,  0,  0,  kEnd,             3, ""},
    {"com",            0,  6,  1,  0,  0,  kEnd,             4, ""},
    {"edu.cn",         0,  6,  1,  0,  0,  kEnd,             6, ""},
    {"mai",            1,  7,  1,  0,  1,  kInside,          9, "1:5"},
    {"mal",            1,  7,  1,  0,  1,  kInside,          9, "1:5"},
    {"e-ma*l",         1,  7,  1,  0,  0,  kStartOrInside,   9, "1:5"},
    {"ema*l",          1,  7,  1,  0,  0,  kStartOrInside,   9, "1:5"},
    {"邮件",           1,  8,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:7"},
    {"\\S\\S信箱",     1,  9,  1,  0,  0,  kStart,           8, "0:-15, 1:7"},
    {"信箱:",          1,  9,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:7"},
    {"邮箱",           1, 10,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:7"},
    {"电邮",           1, 11,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:7"},
    {"mail",           3,  7,  1,  0,  0,  kInside,         10, "0:-15, 1:15"},
};

// Website labels, protocol and "www" shapes. Edge offsets: 5 (a third of the
// label margin) around short labels, 10 before a protocol, 15 around the
// Chinese labels.
const KeywordRow kWebsiteRows[] = {
    // text           mode grp norm start end place      score edges
    {"eb:",            0,  0,  1, -1,  0,  kInside,          6, "0:-5, 1:5"},
    {"site:",          0,  0,  1, -3,  0,  kStartOrInside,  10, "0:-5, 1:5"},
    {"website",        0,  0,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"Web:",           0,  0,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"Web",            0,  0,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"网址we",         1,  0,  1,  0,  1,  kStart,          10, "0:-5, 1:5"},
    {"url:",           0,  0,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"url",            0,  0,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"page:",          0,  0,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"http",           0,  1,  1,  0,  0,  kStartOrInside,  10, "0:-10, 2:0"},
    {"htt",            0,  1,  1,  0,  0,  kStart,          10, "0:-10, 2:0"},
    {"网:h",           0,  1,  1,  2,  0,  kInside,         10, "0:-10, 2:0"},
    {"h*p",            0,  1,  1,  0,  0,  kStart,          10, "0:-10, 2:0"},
    {"h**:",           0,  1,  1,  0,  0,  kStart,          10, "0:-10, 2:0"},
    {"h*:",            0,  1,  1,  0,  0,  kStart,          10, "0:-10, 2:0"},
    {"*ttp:",          0,  1,  1,  0,  0,  kStart,          10, "0:-10, 2:0"},
    {"H*p://",         0,  1,  1,  0,  0,  kStartOrInside,  10, "0:-10, 2:0"},
    {"ttp",            0,  1,  1,  0,  0,  kStartOrInside,  10, ""},
    {"Ht",             0,  1,  0,  0,  0,  kStartOrInside,  10, ""},
    {"tp:",            0,  1,  1,  0,  0,  kInside,         10, ""},
    {":www",           0,  2,  1,  1,  0,  kInside,         10, "2:0"},
    {"网w",            0,  2,  1,  1,  0,  kInside,         10, "2:0"},
    {"www.",           0,  2,  1,  0,  0,  kStartOrInside,  10, "2:0"},
    {"www",            0,  2,  1,  0,  0,  kStartOrInside,  10, ""},
    {"ww**.",          0,  2,  1,  0,  0,  kStart,          10, ""},
    {"ww",             0,  2,  1,  0,  0,  kStartOrInside,   3, ""},
    {"w",              0,  2,  1,  0,  0,  kStart,           3, ""},
    {"://",            0,  3,  1,  0,  0,  kInside,         10, ""},
    {":/",             0,  3,  1,  0,  0,  kInside,          6, ""},
    {"//",             0,  3,  1,  0,  0,  kInside,          6, ""},
    {"w.",             0,  4,  1,  0,  0,  kInside,          2, ""},
    {"net",            0,  5,  1,  0,  0,  kInsideOrEnd,     3, ""},
    {"co",             0,  6,  1,  0,  0,  kStartOrInside,   3, ""},
    {"cn",             0,  7,  1,  0,  0,  kEnd,             3, ""},
    {"c叩",            0,  8,  1,  0,  0,  kEnd,             3, ""},
    {"网址:",          1,  8,  1,  0,  0,  kStart,          10, "0:-5, 1:5"},
    {"网址",           1,  8,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:15"},
    {"网站",           1,  9,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:15"},
    {"主页",           1, 10,  1,  0,  0,  kStartOrInside,  10, "0:-15, 1:15"},
};

// Typical misreadings of domain words. The website table is the e-mail
// table without the entries for mail providers and "card".
struct LocatorCorrectionRow {
    const char *search;
    const char *replacement;
    int positions;
    bool website;  // also in the website table
};
const LocatorCorrectionRow kLocatorCorrectionRows[] = {
    // search          replacement    place     website
    {"soh.",           "soft.",        kInside,         true},
    {"sinoson.",       "sinosoft.",    kInside,         true},
    {"sing.",          "sina.",        kInside,         false},
    {"solt.",          "soft.",        kInside,         true},
    {"sott.",          "soft.",        kInside,         true},
    {"sqft.",          "soft.",        kInside,         true},
    {"s0ft.",          "soft.",        kInside,         true},
    {"foundet.",       "founder.",     kInside,         false},
    {"foundek.",       "founder.",     kInside,         false},
    {"hotmau.",        "hotmail.",     kInside,         false},
    {"foxmqil.",       "foxmail.",     kInside,         false},
    {"coiii.cn",       "com.cn",       kEnd,            true},
    {"sorware",        "software",     kInside,         true},
    {"semces",         "services",     kInside,         true},
    {"seryice",        "service",      kInside,         true},
    {"mobue.",         "mobile.",      kInside,         true},
    {".digu",          ".digit",       kInside,         true},
    {"lt.com",         "it.com",       kEnd,            true},
    {".videc",         ".video",       kInside,         true},
    {".gtobat",        ".global",      kInside,         true},
    {"masort",         "maxfort",      kInside,         true},
    {"hnage.",         "image.",       kInside,         true},
    {"fqng",           "fang",         kInside,         true},
    {"cqrd",           "card",         kInside,         false},
    {"ontine",         "online",       kInside,         true},
    {"t0uch",          "touch",        kInside,         true},
    {"0nmap",          "onmap",        kInside,         true},
    {"0flice",         "office",       kInside,         true},
    {"0ffice",         "office",       kInside,         true},
    {".tcp",           ".top",         kInside,         true},
    {".xvest",         ".west",        kInside,         true},
    {"gccgle",         "google",       kInside,         true},
    {"digitai",        "digital",      kInside,         true},
    {"chiua",          "china",        kInside,         true},
    {"hxv99",          "hw99",         kInside,         true},
};

// Words that end a domain; a dot lost in front of one is put back. The
// website list has "www" in front.
const char *const kDomainWords[] = {
    "edu", "edu.cn", "com", "comcn", "com.cn", "gov", "gov.cn",
    "net", "net.cn", "org", "org.cn", "cn", "cc", "info",
};

// Known endings that a misread ending is aligned with.
const char *const kEmailEndingsOneLabel[] = {
    "com", "cn", "gov", "net", "edu", "org", "cc", "in", "info", "se", "hk", "de", "tv", "fr", "mobi",
};
const char *const kEmailEndingsTwoLabels[] = {
    "com.cn", "gov.cn", "net.cn", "edu.cn", "org.cn", "co.jp", "com.tw", "com.hk", "co.kr",
    "co.uk", "com.au", "gd.cn", "gs.cn",
};
const char *const kWebsiteEndingsOneLabel[] = {
    "com", "cn", "gov", "net", "edu", "org", "cc", "in", "info", "se", "hk", "de", "kr", "my", "biz",
};
const char *const kWebsiteEndingsTwoLabels[] = {
    "com.cn", "gov.cn", "net.cn", "edu.cn", "org.cn", "co.jp", "com.tw", "com.hk", "co.kr", "com.au",
};
// Other endings in common use. Read exactly, they are right as they stand:
// aligning them with the lists above would turn ".sg" into ".se", ".io"
// into ".in" and ".co" into ".com".
const char *const kOtherRealEndings[] = {
    "io", "sg", "uk", "co", "us", "jp", "tw", "kr", "au", "ca", "my", "me", "ai", "biz", "tv",
    "fr", "mobi", "eu", "nz", "ru", "asia", "top", "xyz", "vip", "tech", "ltd", "mo",
};

const char *const kMailProviders[] = {
    "foxmail", "126", "sina", "163", "263", "qq", "hotmail", "sohu", "tom", "yahoo",
};
// clang-format on

// Characters of a host name or of the local part of an e-mail.
bool IsDomainChar(uint16_t c) { return IsLetterOrDigit(c) || c == u'-' || c == u'_' || c == u'.'; }

int Width(const PixelRect &b) { return b.right - b.left; }
int Height(const PixelRect &b) { return b.bottom - b.top; }

int Confidence(const LineRecognition &line, int i) { return CandidateConfidence(CharResultAt(line, i), 0); }

int GapBefore(const LineRecognition &line, int i) {
    if (i < 1 || i >= CharCount(line)) return 0;
    return CharBox(line, i).left - CharBox(line, i - 1).right;
}

// The first candidates of the line, folded to lower case.
KXString FoldedText(const LineRecognition &line) {
    KXString s;
    for (int i = 0; i < CharCount(line); ++i) s.push_back(static_cast<KXChar>(FoldCase(FirstCode(line, i))));
    return s;
}

// Whether the text reads `ascii` (lower case) from `at` on, case-folded.
bool ReadsAt(const LineRecognition &line, int at, const char *ascii) {
    if (at < 0) return false;
    for (int k = 0; ascii[k]; ++k)
        if (at + k >= CharCount(line) || FoldCase(FirstCode(line, at + k)) != static_cast<uint16_t>(ascii[k]))
            return false;
    return true;
}

int FindFirst(const LineRecognition &line, uint16_t code, int from = 0) {
    for (int i = std::max(from, 0); i < CharCount(line); ++i)
        if (FirstCode(line, i) == code) return i;
    return -1;
}

int FindLast(const LineRecognition &line, uint16_t code) {
    for (int i = CharCount(line) - 1; i >= 0; --i)
        if (FirstCode(line, i) == code) return i;
    return -1;
}

// A pattern in the keyword language, ready for FindPattern.
struct Pattern {
    KXChar units[FieldKeyword::kTextUnits] = {0};
    explicit Pattern(const char *text) { KxCopyFixed(units, FieldKeyword::kTextUnits, KxFromUtf8(text).c_str()); }
};

// FindPattern from `from`; the start of the match or -1, with its end.
int Find(const CharCodes &chars, const char *pattern, int from, int &end, bool caseFold = true,
         int candidates = 0) {
    const Pattern p(pattern);
    int start = from;
    if (!FindPattern(candidates, chars, caseFold, p.units, start, end, true)) return -1;
    return start;
}
int Find(const CharCodes &chars, const char *pattern, int from = 0) {
    int end = 0;
    return Find(chars, pattern, from, end);
}

// Sets character `at` (inserted before the current one) to `code`, with a
// box filling the gap it stands in.
void InsertMark(LineRecognition &line, int at, uint16_t code) {
    const int n = CharCount(line);
    if (at < 0 || at > n || n == 0) return;
    const int from = at > 0 ? at - 1 : 0;
    InsertCharCopy(line, at, from);
    SetFirstCode(line, at, code);
    if (at > 0 && at + 1 < CharCount(line)) {
        PixelRect box = CharBox(line, at - 1);
        const PixelRect next = CharBox(line, at + 1);
        if (next.left > box.right) {
            box.left = box.right;
            box.right = next.left;
        }
        SetCharBox(line, at, box);
    }
}

// Makes characters [start, start + length) read `text`, inserting copies of
// the last one or removing the surplus when the lengths differ.
void ReplaceSpan(LineRecognition &line, int start, int length, const KXString &text) {
    const int n = CharCount(line);
    if (start < 0 || length < 0 || start + length > n) return;
    const int wanted = static_cast<int>(text.size());
    if (wanted > length) {
        const int from = length > 0 ? start + length - 1 : std::max(start - 1, 0);
        for (int k = length; k < wanted; ++k) InsertCharCopy(line, start + length, from);
    } else if (wanted < length) {
        EraseChars(line, start + wanted, length - wanted);
    }
    for (int k = 0; k < wanted; ++k) SetFirstCode(line, start + k, text[static_cast<size_t>(k)]);
}

// Cuts a line into two at x (line-image coordinates).
bool CutLine(const LineResult &line, int x, LineResult &left, LineResult &right) {
    std::vector<LineResult> parts{line};
    if (SplitLineAt(parts, 0, x) != LineCut::kTwoParts || parts.size() != 2) return false;
    left = std::move(parts[0]);
    right = std::move(parts[1]);
    return true;
}

int GapMiddle(const LineRecognition &line, int i) {
    return (CharBox(line, i - 1).right + CharBox(line, i).left) / 2;
}

// ---------------------------------------------------------------------------
// Domain endings.

bool InList(const KXString &s, const char *const *list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (s == KxFromUtf8(list[i])) return true;
    return false;
}

int Lcs(const KXString &a, const KXString &b) {
    return AlignmentScore(KXStringView(a), KXStringView(b)) / TextAlignment::kPerChar;
}

// A label read close enough to `want` to be a misreading of it.
bool CloseTo(const KXString &got, const KXString &want) {
    const int lcs = Lcs(got, want);
    const int lengthDiff = std::abs(static_cast<int>(got.size()) - static_cast<int>(want.size()));
    return lcs >= std::max(2, static_cast<int>(want.size()) - 1) && lengthDiff <= 1;
}

struct EndingLists {
    const char *const *one;
    size_t oneCount;
    const char *const *two;
    size_t twoCount;
};

struct Label {
    int start, length;
};

// What to write over the last labels of a host: the first label to change,
// how many characters it covers and the text. Nothing when the ending reads
// as a known ending already or resembles none closely enough.
struct EndingFix {
    bool apply = false;
    int start = 0, length = 0;
    KXString text;
};

EndingFix ChooseEnding(const KXString &text, const std::vector<Label> &labels, const EndingLists &lists) {
    EndingFix fix;
    const size_t n = labels.size();
    if (n < 2) return fix;  // a host must remain in front of the ending
    const auto labelText = [&](size_t k) {
        return text.substr(static_cast<size_t>(labels[k].start), static_cast<size_t>(labels[k].length));
    };
    const KXString last = labelText(n - 1);
    const KXString second = labelText(n - 2);
    const KXString lastTwo = second + KXChar(u'.') + last;
    if (n >= 3 && InList(lastTwo, lists.two, lists.twoCount)) return fix;
    const bool lastKnown = InList(last, lists.one, lists.oneCount) ||
                           InList(last, kOtherRealEndings, std::size(kOtherRealEndings));
    for (size_t k = 0; k < lists.twoCount && n >= 3 && lastKnown; ++k) {
        // The ending itself is right; the label in front may still be a
        // misread first half of a two-label ending ("c0m.cn").
        const KXString e = KxFromUtf8(lists.two[k]);
        const size_t dot = e.find(u'.');
        if (dot == KXString::npos || e.substr(dot + 1) != last) continue;
        const KXString first = e.substr(0, dot);
        if (second != first && CloseTo(second, first)) {
            fix.apply = true;
            fix.start = labels[n - 2].start;
            fix.length = labels[n - 2].length;
            fix.text = first;
            return fix;
        }
    }
    if (lastKnown) return fix;

    // Best alignment: most shared characters, then the nearest length, then
    // list order (two-label endings first).
    int bestScore = 0, bestDiff = 0;
    for (size_t k = 0; k < lists.twoCount && n >= 3; ++k) {
        const KXString e = KxFromUtf8(lists.two[k]);
        const size_t dot = e.find(u'.');
        if (dot == KXString::npos) continue;
        const KXString first = e.substr(0, dot), tail = e.substr(dot + 1);
        if (!CloseTo(second, first)) continue;
        const int tailLcs = Lcs(last, tail);
        if (tailLcs < std::max(1, static_cast<int>(tail.size()) - 1) ||
            std::abs(static_cast<int>(last.size()) - static_cast<int>(tail.size())) > 1)
            continue;
        const int score = AlignmentScore(KXStringView(lastTwo), KXStringView(e));
        const int diff = std::abs(static_cast<int>(lastTwo.size()) - static_cast<int>(e.size()));
        if (!fix.apply || score > bestScore || (score == bestScore && diff < bestDiff)) {
            fix.apply = true;
            fix.start = labels[n - 2].start;
            fix.length = labels[n - 1].start + labels[n - 1].length - labels[n - 2].start;
            fix.text = e;
            bestScore = score;
            bestDiff = diff;
        }
    }
    for (size_t k = 0; k < lists.oneCount; ++k) {
        const KXString e = KxFromUtf8(lists.one[k]);
        const int lcs = Lcs(last, e);
        const int diff = std::abs(static_cast<int>(last.size()) - static_cast<int>(e.size()));
        if (last.size() < 2 || lcs < std::max(1, static_cast<int>(e.size()) - 1) || diff > 2) continue;
        const int score = lcs * TextAlignment::kPerChar;
        if (!fix.apply || score > bestScore || (score == bestScore && diff < bestDiff)) {
            fix.apply = true;
            fix.start = labels[n - 1].start;
            fix.length = labels[n - 1].length;
            fix.text = e;
            bestScore = score;
            bestDiff = diff;
        }
    }
    return fix;
}

// Repairs the ending of the host in [start, end) of the line; returns the
// new end.
int RepairHostEnding(LineRecognition &line, int start, int end, const EndingLists &lists, bool skipWww) {
    const KXString text = FoldedText(line);
    std::vector<Label> labels;
    int from = start;
    for (int i = start; i <= end; ++i) {
        if (i == end || text[static_cast<size_t>(i)] == u'.') {
            if (i > from) labels.push_back(Label{from, i - from});
            from = i + 1;
        }
    }
    if (skipWww && !labels.empty()) {
        const KXString first = text.substr(static_cast<size_t>(labels[0].start), static_cast<size_t>(labels[0].length));
        if (first == KX_TEXT("www") || first == KX_TEXT("wap")) labels.erase(labels.begin());
    }
    const EndingFix fix = ChooseEnding(text, labels, lists);
    if (!fix.apply) return end;
    ReplaceSpan(line, fix.start, fix.length, fix.text);
    return end + static_cast<int>(fix.text.size()) - fix.length;
}

// Between two locators: the characters after the first one's host that are
// not part of the next locator (at most eight) go, and one space separates
// them. `nextStart` is where the next locator begins. Returns the shift of
// later indices.
int SeparateLocators(LineRecognition &line, int hostEnd, int nextStart) {
    int shift = 0;
    const int stray = nextStart - hostEnd;
    if (stray >= 1 && stray <= 8) {
        EraseChars(line, hostEnd, stray);
        shift -= stray;
    }
    if (FirstCode(line, hostEnd) != u' ') {
        InsertMark(line, hostEnd, u' ');
        ++shift;
    }
    return shift;
}

// Where the local part of the e-mail whose '@' stands at `at` begins: after
// the last character before it that cannot be part of an e-mail, but not
// before `floor`.
int LocalPartStart(const LineRecognition &line, int at, int floor) {
    int s = at;
    while (s > floor && IsDomainChar(FirstCode(line, s - 1))) --s;
    return s;
}

int HostEnd(const LineRecognition &line, int from, int limit) {
    int e = from;
    while (e < limit && IsDomainChar(FirstCode(line, e))) ++e;
    // A dot or dash does not end a host.
    while (e > from && (FirstCode(line, e - 1) == u'.' || FirstCode(line, e - 1) == u'-')) --e;
    return e;
}

// Whether the host in [start, end) has a name and a known ending: at least
// two labels (a leading "www" or "wap" not counted), none empty, the last one
// an ending in use.
bool HostLooksReal(const LineRecognition &line, int start, int end) {
    const KXString text = FoldedText(line);
    if (start < 0 || end > static_cast<int>(text.size()) || start >= end) return false;
    std::vector<KXString> labels;
    KXString label;
    for (int i = start; i <= end; ++i) {
        if (i == end || text[static_cast<size_t>(i)] == u'.') {
            labels.push_back(label);
            label.clear();
        } else {
            label.push_back(text[static_cast<size_t>(i)]);
        }
    }
    if (!labels.empty() && (labels.front() == KX_TEXT("www") || labels.front() == KX_TEXT("wap"))) labels.erase(labels.begin());
    if (labels.size() < 2) return false;
    for (const KXString &l : labels)
        if (l.empty()) return false;
    const KXString &last = labels.back();
    return InList(last, kEmailEndingsOneLabel, std::size(kEmailEndingsOneLabel)) ||
           InList(last, kWebsiteEndingsOneLabel, std::size(kWebsiteEndingsOneLabel)) ||
           InList(last, kOtherRealEndings, std::size(kOtherRealEndings));
}

// ---------------------------------------------------------------------------
// Pictograms.

struct PictogramMeasures {
    int B = 0, F = 0, L = 0, R = 0, Bo = 0, Ring = 0, A = 0;
    int w = 0, h = 0;
};

PictogramMeasures MeasurePictogram(const CRawImage &image, const PixelRect &box) {
    PictogramMeasures m;
    const int l = std::max(box.left, 0), t = std::max(box.top, 0);
    const int r = std::min(box.right, image.width), b = std::min(box.bottom, image.height);
    if (image.IsEmpty() || image.bitsPerPixel != 1 || r <= l || b <= t) return m;
    const int w = r - l, h = b - t;
    m.w = w;
    m.h = h;
    m.A = 100 * w / h;
    long all = 0, allInk = 0, frame = 0, frameInk = 0, left = 0, leftInk = 0, right = 0, rightInk = 0;
    long bottom = 0, bottomInk = 0, ring = 0, ringInk = 0;
    const int radius = std::min(w / 2, h / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ink = image.GetBit(l + x, t + y) != 0;
            ++all;
            allInk += ink;
            const bool inner = x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
            const bool frameRow = y == 1 || y == 2 || y == h - 3 || y == h - 2;
            const bool frameCol = x == 1 || x == 2 || x == w - 3 || x == w - 2;
            if (inner && (frameRow || frameCol)) {
                ++frame;
                frameInk += ink;
            }
            if (x < w / 2) {
                ++left;
                leftInk += ink;
            } else {
                ++right;
                rightInk += ink;
            }
            if (y > (2 * h) / 3) {
                ++bottom;
                bottomInk += ink;
            }
            const int dx = w / 2 - x, dy = h / 2 - y;
            const int d = dx * dx + dy * dy;
            if (d > radius * radius - 8 && d < radius * radius + 8) {
                ++ring;
                ringInk += ink;
            }
        }
    const auto percent = [](long ink, long count) { return count ? static_cast<int>(100 * ink / count) : 0; };
    m.B = percent(allInk, all);
    m.F = percent(frameInk, frame);
    m.L = percent(leftInk, left);
    m.R = percent(rightInk, right);
    m.Bo = percent(bottomInk, bottom);
    m.Ring = percent(ringInk, ring);
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------

const std::vector<CorrectionEntry> &EmailCorrections() {
    static const std::vector<CorrectionEntry> table = [] {
        std::vector<CorrectionEntry> t;
        for (const LocatorCorrectionRow &row : kLocatorCorrectionRows)
            t.push_back(MakeCorrection(row.search, row.replacement, "", row.positions, false));
        return t;
    }();
    return table;
}

const std::vector<CorrectionEntry> &WebsiteCorrections() {
    static const std::vector<CorrectionEntry> table = [] {
        std::vector<CorrectionEntry> t;
        for (const LocatorCorrectionRow &row : kLocatorCorrectionRows)
            if (row.website) t.push_back(MakeCorrection(row.search, row.replacement, "", row.positions, false));
        return t;
    }();
    return table;
}

bool IsMailPictogram(const CRawImage &binaryLine, const PixelRect &box, int gap) {
    const PictogramMeasures m = MeasurePictogram(binaryLine, box);
    const int w = m.w, h = m.h, A = m.A;
    if (w < 10 || h < 10 || 4 * gap <= h || A < 70 || A > 200) return false;
    const int lr = std::abs(m.L - m.R);
    const int B = m.B, F = m.F;
    return (A >= 111 && A <= 129 && F > 60 && B >= 16 && B <= 39 && lr < 4) ||
           (F > 90 && B >= 66 && B <= 94 && lr < 5) ||
           (A >= 111 && A <= 129 && F > 95 && B >= 56 && B <= 94 && lr < 4) ||
           (F > 70 && m.Bo > 60 && B >= 61 && B <= 94 && lr < 4) ||
           (A > 110 && A < 180 && F > 90 && B >= 81 && B <= 94) ||
           (A > 110 && A < 140 && F > 65 && B >= 31 && B <= 54 && lr < 5) ||
           (A > 110 && A < 120 && F >= 51 && F <= 59 && B >= 51 && B <= 59 && lr < 3) ||
           (A >= 96 && A <= 104 && m.Ring > 60 && B >= 36 && B <= 54 && lr < 3) ||
           (A >= 91 && A <= 99 && 4 * gap > 3 * h && B >= 60 && B <= 89 && F > 80) ||
           (A >= 151 && A <= 169 && gap > std::min(2 * h, 30) && F > 50);
}

// ---------------------------------------------------------------------------
// Line splitters.

bool SplitEmailLine(const LineResult &line, LineResult &left, LineResult &right) {
    const LineRecognition &rec = line.recognition;
    const int n = CharCount(rec);
    if (n <= 14) return false;
    const CharCodes chars(rec);
    int colon = -1;
    for (int i = 0; i < n && colon < 0; ++i)
        if (chars.Code(i, 0) == u':' || chars.Code(i, 1) == u':') colon = i;
    if (2 * colon >= n) colon = -1;  // a colon in the second half is no label's
    // The gap before character k counts when seven characters follow the
    // colon (or the line start) before it.
    const int from = colon + 8;
    int widest = INT32_MIN, widestAt = -1;
    for (int k = std::max(from, 1); k < n; ++k) {
        const int gap = GapBefore(rec, k);
        if (gap > widest) {
            widest = gap;
            widestAt = k;
        }
    }
    int separator = -1, slashes = 0, slashAt = -1;
    for (int i = 1; i + 1 < n; ++i) {
        const uint16_t c = FirstCode(rec, i);
        if (c == u',' || c == u';') separator = i;
        if (c == u'/') {
            ++slashes;
            slashAt = i;
        }
    }
    if (separator < 0 && slashes == 1) separator = slashAt;
    const auto size = AverageCharSize(rec);
    const auto gaps = CharGaps(rec);
    const double d = 3.0 * gaps.first, e = size.first;
    int cut = -1;  // index of the first character of the right part
    if (widestAt >= 1 && widest > std::max(d, e)) cut = widestAt;
    else if (separator >= 10 && n - 1 - separator >= 9) cut = separator + 1;
    if (cut < 1) return false;
    const int at = FindFirst(rec, u'@');
    if (at < 0 || at >= cut) return false;
    // The left part must hold a whole address: a domain with its dot after
    // the '@' (a gap read beside the '@' itself cuts nothing).
    const int dot = FindFirst(rec, u'.', at + 1);
    if (dot < 0 || dot + 1 >= cut) return false;
    if (FindFirst(rec, u'@', cut) < 0 && !(widest > std::max({d, 2.7 * e, 40.0}))) return false;
    return CutLine(line, GapMiddle(rec, cut), left, right);
}

bool SplitWebsiteLine(const LineResult &line, LineResult &left, LineResult &right) {
    const LineRecognition &rec = line.recognition;
    const int n = CharCount(rec);
    if (n < 15) return false;
    const CharCodes chars(rec);
    // The first protocol mark in the first half of the line.
    int markEnd = -1, markStart = n;
    for (const char *mark : {"http", "tp", "p:", "h*p", "//"}) {
        int end = 0;
        const int s = Find(chars, mark, 0, end);
        if (s >= 0 && 2 * s < n && s < markStart) {
            markStart = s;
            markEnd = end;
        }
    }
    // The first item begins after the protocol and its ":" and "/".
    int itemStart = markEnd + 1;
    while (itemStart < n && (FirstCode(rec, itemStart) == u':' || FirstCode(rec, itemStart) == u'/')) ++itemStart;
    // The www group of the first item, if it opens the item.
    int ownGroup = Find(chars, "ww", itemStart);
    if (ownGroup > itemStart + 1) ownGroup = -1;
    const int secondFrom = ownGroup >= 0 ? ownGroup + 3 : itemStart + 1;

    const auto size = AverageCharSize(rec);
    const auto gaps = CharGaps(rec);
    int widest = INT32_MIN, widestAt = -1;
    for (int k = std::max(itemStart + 1, 1); k < n; ++k)
        if (GapBefore(rec, k) > widest) {
            widest = GapBefore(rec, k);
            widestAt = k;
        }
    int cut = -1;
    if (widestAt > 0 && widest > std::max(3 * gaps.first, 2 * size.first)) {
        const uint16_t c = FoldCase(FirstCode(rec, widestAt));
        if ((c == u'w' || c == u'h') && FirstCode(rec, widestAt - 1) != u':') cut = widestAt;
    }
    if (cut < 0) {
        // A second "www" group; when a protocol stands in front of it the
        // cut goes before the protocol.
        int group = Find(chars, "www", secondFrom);
        const int dotted = Find(chars, "ww.", secondFrom);
        if (dotted >= 0 && (group < 0 || dotted < group)) group = dotted;
        if (group > 0) {
            int start = group;
            const int protocol = Find(chars, "h*p", std::max(secondFrom, group - 8));
            if (protocol >= 0 && protocol < group) start = protocol;
            if (start > 0) cut = start;
        }
    }
    if (cut < 0 && n >= 19) {
        for (int i = n - 10; i >= 9 && cut < 0; --i) {
            const uint16_t c = FirstCode(rec, i);
            if (c != u',' && c != u';' && c != u'|') continue;
            const CharCodes rest = CharCodes::FromText(FoldedText(rec).substr(static_cast<size_t>(i + 1)));
            for (const char *start : {"http", "h*p:", "ww.", "www"}) {
                int end = 0;
                if (Find(rest, start, 0, end, true, 1) >= 0) {
                    cut = i + 1;
                    break;
                }
            }
        }
    }
    if (cut < 1 || cut >= n) return false;
    return CutLine(line, GapMiddle(rec, cut), left, right);
}

// ---------------------------------------------------------------------------
// Ending repair and the web prefix.

void RepairEmailEndings(LineRecognition &line) {
    static const EndingLists lists{kEmailEndingsOneLabel, std::size(kEmailEndingsOneLabel),
                                   kEmailEndingsTwoLabels, std::size(kEmailEndingsTwoLabels)};
    std::vector<int> ats;
    for (int i = 0; i < CharCount(line); ++i)
        if (FirstCode(line, i) == u'@') ats.push_back(i);
    if (ats.empty()) return;
    // From the last e-mail backwards, so that earlier indices stay valid.
    for (size_t k = ats.size(); k-- > 0;) {
        const int at = ats[k];
        const bool lastEmail = k + 1 == ats.size();
        const int limit = lastEmail ? CharCount(line) : ats[k + 1];
        int nextStart = lastEmail ? limit : LocalPartStart(line, ats[k + 1], at + 1);
        int hostEnd = HostEnd(line, at + 1, nextStart);
        bool runsOn = false;
        if (!lastEmail && nextStart == at + 1) {
            // Nothing separates the next e-mail: the host runs into its
            // name, and the repaired ending decides where it stops.
            hostEnd = HostEnd(line, at + 1, limit);
            runsOn = true;
        }
        const int newEnd = RepairHostEnding(line, at + 1, hostEnd, lists, false);
        const int shift = newEnd - hostEnd;
        if (runsOn) nextStart = hostEnd;
        if (lastEmail) EraseChars(line, newEnd, CharCount(line) - newEnd);
        else SeparateLocators(line, newEnd, nextStart + shift);
    }
}

void RepairWebsiteEndings(LineRecognition &line) {
    static const EndingLists lists{kWebsiteEndingsOneLabel, std::size(kWebsiteEndingsOneLabel),
                                   kWebsiteEndingsTwoLabels, std::size(kWebsiteEndingsTwoLabels)};
    const int n = CharCount(line);
    if (n == 0) return;
    // Website starts: the text start and every "www.", "wap." or "http:"
    // that is not the "www" of a protocol in front of it.
    std::vector<int> starts{0};
    for (int i = 1; i < n; ++i) {
        const bool opens = ReadsAt(line, i, "www.") || ReadsAt(line, i, "wap.") || ReadsAt(line, i, "http:");
        if (!opens) continue;
        const uint16_t before = FirstCode(line, i - 1);
        if (before == u'/' || before == u':') continue;
        if (i - starts.back() < 4) continue;
        starts.push_back(i);
    }
    for (size_t k = starts.size(); k-- > 0;) {
        const int s = starts[k];
        const int limit = k + 1 < starts.size() ? starts[k + 1] : CharCount(line);
        int host = s;
        for (int i = s; i + 1 < limit && i < s + 9; ++i)
            if (FirstCode(line, i) == u'/' && FirstCode(line, i + 1) == u'/') {
                host = i + 2;
                break;
            }
        const int hostEnd = HostEnd(line, host, limit);
        const int newEnd = RepairHostEnding(line, host, hostEnd, lists, true);
        const int shift = newEnd - hostEnd;
        if (k + 1 == starts.size()) EraseChars(line, newEnd, CharCount(line) - newEnd);
        else SeparateLocators(line, newEnd, limit + shift);
    }
}

namespace {

// The prefix a website text is brought to: "http://", then the "www" group.
constexpr const char *kProtocol = "http://";
constexpr const char *kGroup = "www";
constexpr int kProtocolLength = 7;
constexpr int kGroupLength = 3;
// Where the ':' of "http:" stands.
constexpr int kProtocolColonAt = 4;

// What the reader made of a website's prefix.
struct WebPrefixReading {
    bool group = false;     // a "www" group, or a reading of one, stands in front
    bool protocol = false;  // a protocol stands in front
    int groupAt = 0;        // where the group starts (where the search began when none was read)
    int firstDot = -1;      // the first '.' from where the prefix was found; -1 when none
};

// Writes `ascii` over the characters from `at` on.
void WriteAt(LineRecognition &line, int at, const char *ascii) {
    for (int k = 0; ascii[k]; ++k) SetFirstCode(line, at + k, static_cast<uint16_t>(ascii[k]));
}

// Inserts copies of the first character in front of the line, or erases the
// first characters, so that character `at` comes to stand at `column`.
// Returns how far it moved.
int MoveToColumn(LineRecognition &line, int at, int column) {
    if (at > column) EraseChars(line, 0, at - column);
    for (int k = at; k < column; ++k) InsertCharCopy(line, 0, 0);
    return column - at;
}

// Whether the reader made a "w" of something before `dot`: 0 candidates
// means the usual two for longer patterns, 1 the first candidate only.
bool GroupReadBefore(const CharCodes &chars, int dot) {
    struct Probe {
        const char *text;
        int candidates;
    };
    static const Probe kProbes[] = {{"w", 1}, {"xv", 0}, {"nv", 1}, {"av", 1}, {"mnm", 1}};
    int end = 0;
    for (const Probe &probe : kProbes)
        if (Find(chars, probe.text, 0, end, true, probe.candidates) >= 0) return end < dot;
    return false;
}

// Finds the "www" group and the protocol among the first characters: "ww"
// with more than three characters (a protocol) in front of it, or after
// "h*p"; "w." with more than five in front; else the first protocol mark
// ("ht", "tp", "p:", "h*p") among the first five characters.
WebPrefixReading ReadWebPrefix(const CharCodes &chars, const LineRecognition &line) {
    WebPrefixReading prefix;
    int searchFrom = 0;
    const int ww = Find(chars, "ww");
    if (ww >= 0) {
        prefix.group = true;
        searchFrom = ww;
        const int hp = ww == 3 ? Find(chars, "h*p") : -1;
        prefix.protocol = ww > 3 || hp >= 0;
        if (hp >= 0) searchFrom = std::max(3, hp);
    } else if (const int wd = Find(chars, "w."); wd >= 0) {
        prefix.group = true;
        searchFrom = wd;
        prefix.protocol = wd > 5;
    } else {
        for (const char *mark : {"ht", "tp", "p:", "h*p"}) {
            const int at = Find(chars, mark);
            if (at < 0) continue;
            searchFrom = at;
            prefix.protocol = at <= 4;
            break;
        }
    }
    prefix.groupAt = ww >= 0 ? ww : searchFrom;
    prefix.firstDot = FindFirst(line, u'.', searchFrom);
    if (!prefix.group && prefix.firstDot >= 0)
        prefix.group = GroupReadBefore(chars, prefix.firstDot);
    return prefix;
}

// Where the ':' of the protocol stands: before "//", in "p:", or after
// "tp"; -1 when none of these was read.
int ProtocolColon(const CharCodes &chars) {
    int end = 0;
    const int slashes = Find(chars, "//", 0, end, false);
    if (slashes >= 1) return slashes - 1;
    if (Find(chars, "p:", 0, end, false) >= 0) return end;
    if (Find(chars, "tp", 0, end, false) >= 0) return end + 1;
    return -1;
}

// Protocol and group: "http://www" in front of the first dot (a "wap" group
// stays).
void WriteProtocolAndGroup(LineRecognition &line, int dot) {
    if (dot < 2) return;
    MoveToColumn(line, dot, kProtocolLength + kGroupLength);
    WriteAt(line, 0, kProtocol);
    if (!ReadsAt(line, kProtocolLength, "wap")) WriteAt(line, kProtocolLength, kGroup);
}

// A protocol without a group: "http:" is aligned on its colon, and written
// when a host follows it.
void WriteProtocol(LineRecognition &line, const CharCodes &chars, int dot) {
    const int colon = ProtocolColon(chars);
    if (colon < 0 || colon >= dot) return;
    dot += MoveToColumn(line, colon, kProtocolColonAt);
    if (dot > kProtocolLength) WriteAt(line, 0, kProtocol);
}

// A group without a protocol: "www" in front of the first dot (a "wap"
// group stays).
void WriteGroup(LineRecognition &line, int group, int dot) {
    // The group read whole without the dot after it (the dot was lost): the
    // dot goes back after the group, and whatever stood in front of the
    // group goes.
    if (dot != group + kGroupLength && ReadsAt(line, group, kGroup) && group <= 3) {
        InsertMark(line, group + kGroupLength, u'.');
        EraseChars(line, 0, group);
        WriteAt(line, 0, kGroup);
        return;
    }
    // More than three characters in front of the group: left as read.
    if (dot > 6) return;
    // Only characters in front of the group are dropped; a group cut short
    // stays as read.
    if (dot > kGroupLength && dot - kGroupLength > group) return;
    MoveToColumn(line, dot, kGroupLength);
    if (!ReadsAt(line, 0, "wap")) WriteAt(line, 0, kGroup);
}

}  // namespace

void NormaliseWebPrefix(LineRecognition &line) {
    if (CharCount(line) == 0) return;
    const CharCodes chars(line);
    const WebPrefixReading prefix = ReadWebPrefix(chars, line);
    if (prefix.firstDot < 0) return;
    if (prefix.protocol && prefix.group) WriteProtocolAndGroup(line, prefix.firstDot);
    else if (prefix.protocol) WriteProtocol(line, chars, prefix.firstDot);
    else if (prefix.group) WriteGroup(line, prefix.groupAt, prefix.firstDot);
    // Neither a protocol nor a "www" group: a bare host stays as read.
}

// ---------------------------------------------------------------------------
// Analysers.

void CEmail::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kEmailRows, languageMode);
}

void CWebsite::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kWebsiteRows, languageMode);
}

namespace {

bool TextStartSet(const FieldRecord &record) {
    for (const EdgeSlot &slot : record.edgeSlots)
        if (slot.isSet && slot.kind == EdgeSlot::kTextStart) return true;
    return false;
}

// Records that a label ended before character `keep`: the label edge is
// known, and later label cuts leave the text alone.
void MarkLabelCut(FieldRecord &record, const LineRecognition &line, int keep) {
    for (EdgeSlot &slot : record.edgeSlots)
        if (slot.kind == EdgeSlot::kTextStart) {
            slot.isSet = 1;
            slot.value = CharBox(line, keep).left;
            return;
        }
}

// A character that stands where a dot was printed: punctuation the reader
// gave the dot's place.
bool IsMisreadDot(uint16_t c) {
    return c == u',' || c == u';' || c == u':' || c == u'\'' || c == u'`' || c == 0x00B7 || c == 0x3002 ||
           c == 0xFF0C || c == 0xFF0E;
}

// Puts back a dot lost in front of a domain word that ends the text, after
// the character at `anchor` (the '@', or the start of the host).
void RestoreDomainDots(LineRecognition &line, int anchor, const std::vector<KXString> &words) {
    for (const KXString &word : words) {
        const int n = CharCount(line);
        const int len = static_cast<int>(word.size());
        const int s = n - len;
        if (s <= anchor + 1 || len == 0) continue;
        bool ends = true;
        for (int k = 0; k < len && ends; ++k) ends = FoldCase(FirstCode(line, s + k)) == word[static_cast<size_t>(k)];
        if (!ends || FirstCode(line, s - 1) == u'.') continue;
        bool hostHasDot = false;
        for (int i = anchor + 1; i < s && !hostHasDot; ++i) hostHasDot = FirstCode(line, i) == u'.';
        const auto gaps = CharGaps(line);
        const int g = gaps.first;
        const int need = std::min(std::max(g, 2), Width(CharBox(line, s)) / 2);
        const int gap = GapBefore(line, s);
        // A host without any dot has lost one for certain; in a host that
        // has dots only a clearly wide gap shows a lost one.
        const bool wide = hostHasDot ? gap >= std::max({need, 2 * g, Width(CharBox(line, s)) / 2}) : gap >= need;
        if (IsMisreadDot(FirstCode(line, s - 1))) SetFirstCode(line, s - 1, u'.');
        else if (wide || !hostHasDot) InsertMark(line, s, u'.');
    }
}

std::vector<KXString> DomainWords(bool website) {
    std::vector<KXString> words;
    if (website) words.push_back(KX_TEXT("www"));
    for (const char *w : kDomainWords) words.push_back(KxFromUtf8(w));
    return words;
}

const std::vector<KXString> &EmailDomainWords() {
    static const std::vector<KXString> words = DomainWords(false);
    return words;
}

const std::vector<KXString> &WebsiteDomainWords() {
    static const std::vector<KXString> words = DomainWords(true);
    return words;
}

// Wide gaps inside a locator are lost separators: '_' in the local part,
// '.' in the host. Pairs next to a separator, and narrow letters that simply
// stand apart, are left alone.
void RestoreSeparators(LineRecognition &line, int from, int hostStart, bool underscoreBeforeHost) {
    const auto size = AverageCharSize(line);
    const auto gaps = CharGaps(line);
    const int threshold = static_cast<int>(std::max(2.0 * gaps.first, 1.1 * size.first));
    const auto isSeparator = [](uint16_t c) {
        return c == u'.' || c == u' ' || c == u'@' || c == u'_' || c == u'-';
    };
    const auto isNarrow = [](uint16_t c) { return c == u'1' || c == u'i' || c == u'l'; };
    for (int i = std::max(from, 0); i + 1 < CharCount(line); ++i) {
        const int n = CharCount(line);
        const uint16_t a = FirstCode(line, i), b = FirstCode(line, i + 1);
        if (isSeparator(a) || isSeparator(b)) continue;
        const int gap = GapBefore(line, i + 1);
        if (gap <= threshold) continue;
        if (isNarrow(a) && isNarrow(b) && gap < 2 * size.first) continue;
        const auto dotOrUnderscore = [&](int k) {
            const uint16_t c = FirstCode(line, k);
            return k >= 0 && k < n && (c == u'.' || c == u'_');
        };
        if (i >= 1) {
            if (i + 1 == n - 1 || dotOrUnderscore(i - 1) || dotOrUnderscore(i + 2)) continue;
        } else if (dotOrUnderscore(2)) {
            continue;
        }
        const bool local = underscoreBeforeHost && i < hostStart;
        InsertMark(line, i + 1, local ? u'_' : u'.');
        if (i < hostStart) ++hostStart;
        ++i;
    }
}

// A locator never holds two dots in a row: a mark read beside a dot was
// made a dot too.
void CollapseDotRuns(LineRecognition &line) {
    for (int i = CharCount(line) - 1; i >= 1; --i)
        if (FirstCode(line, i) == u'.' && FirstCode(line, i - 1) == u'.') EraseChars(line, i, 1);
}

// Removes dots that sit far closer to their neighbours than the real dots of
// the locator do.
void DropCrowdedDots(LineRecognition &line) {
    const int n = CharCount(line);
    std::vector<int> dots;
    for (int i = 1; i + 1 < n; ++i)
        if (FirstCode(line, i) == u'.') dots.push_back(i);
    if (dots.size() < 2) return;
    int widest = INT32_MIN;
    for (int i : dots) widest = std::max(widest, GapBefore(line, i) + GapBefore(line, i + 1));
    const int g = CharGaps(line).first;
    if (widest < std::max(14, 2 * g)) return;
    const double limit = std::max(widest / 2.0, static_cast<double>(g));
    for (size_t k = dots.size(); k-- > 0;) {
        const int i = dots[k];
        if (GapBefore(line, i) + GapBefore(line, i + 1) <= limit) EraseChars(line, i, 1);
    }
}

// A leading envelope mark of an e-mail line.
void DropMailPictogram(FieldRecord &record) {
    LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    if (n <= 3) return;
    if (record.primaryLine.rect.left != record.secondaryLine.rect.left ||
        record.primaryLine.rect.right != record.secondaryLine.rect.right)
        return;
    PixelRect box = CharBox(line, 0);
    const PixelRect second = CharBox(line, 1);
    const bool joined = std::abs(box.top - second.top) <= 1 && std::abs(box.bottom - second.bottom) <= 1 &&
                        std::abs(second.left - box.right) <= 1;
    if (joined) box.right = std::max(box.right, second.right);
    if (Height(box) >= 5) {
        box.top += 1;
        box.bottom -= 2;
    }
    const int nextIndex = joined ? 2 : 1;
    const int gap = CharBox(line, nextIndex).left - box.right;
    const int ratio = 100 * Width(box) / std::max(Height(box), 1);
    if (Confidence(line, 0) >= 85 && (ratio < 106 || ratio > 179)) return;
    if (IsMailPictogram(line.binaryLine, box, gap)) EraseChars(line, 0, joined ? 2 : 1);
}

// A new record of `type` for characters [from, to) of the record's line;
// the pipeline reads it with its own field's settings.
FieldRecord PartRecord(const FieldRecord &record, int type, int from, int to) {
    FieldRecord part = record;
    const LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    const int leftX = from > 0 ? GapMiddle(line, from) : 0;
    const int rightX = to < n ? GapMiddle(line, to) : record.secondaryLine.rect.right - record.secondaryLine.rect.left;
    part.fieldType = type;
    part.fieldName[0] = 0;  // not set up yet
    for (LineResult *l : {&part.primaryLine, &part.secondaryLine}) {
        const int left = record.secondaryLine.rect.left;
        l->rect.left = left + leftX;
        l->rect.right = left + std::max(rightX, leftX + 1);
        l->segments.clear();
        l->recognition.ClearCharacters();
    }
    for (EdgeSlot &slot : part.edgeSlots) slot.isSet = 0;
    return part;
}

// Cuts the record's line so that it keeps characters [0, to).
void KeepFront(FieldRecord &record, int to) {
    LineResult &l = record.secondaryLine;
    const int n = CharCount(l.recognition);
    if (to <= 0 || to >= n) return;
    const int x = GapMiddle(l.recognition, to);
    EraseChars(l.recognition, to, n - to);
    l.rect.right = l.rect.left + x;
    l.recognition.lineRect.right = l.recognition.lineRect.left + x;
}

// A long e-mail line that holds a second item at its widest gap: a mobile
// number in front, or a website or another e-mail behind. The items go to
// `split` in line order.
void SplitSecondItems(FieldRecord &record, std::vector<FieldRecord> &split) {
    LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    if (n <= 20) return;
    const auto gaps = CharGaps(line);
    const int widest = gaps.second;
    if (widest < 2 * gaps.first || widest <= 0) return;
    const uint16_t c0 = FirstCode(line, 0), c1 = FirstCode(line, 1);
    if (c0 == u'1' && (c1 == u'3' || c1 == u'5' || c1 == u'8')) {
        for (int k : {11, 12}) {
            const uint16_t c = FirstCode(line, k);
            const bool atGap = GapBefore(line, k) == widest;
            if (!atGap && c != u'9' && c != u',') continue;
            FieldRecord mobile = PartRecord(record, kFieldMobile, 0, k);
            // The e-mail keeps the rest of the line (its boxes stay in the
            // coordinates of the line image).
            EraseChars(line, 0, atGap ? k : k + 1);
            split.push_back(std::move(mobile));
            return;
        }
        return;
    }
    std::vector<int> cuts;
    std::vector<int> types;
    bool emailBefore = false;
    for (int i = 0; i < n; ++i) {
        if (FirstCode(line, i) == u'@') emailBefore = true;
        const int k = i + 1;
        if (k >= n || GapBefore(line, k) != widest) continue;
        int partEnd = n;
        for (int j = k + 1; j < n; ++j)
            if (GapBefore(line, j) == widest) {
                partEnd = j;
                break;
            }
        bool partHasAt = false;
        for (int j = k; j < partEnd; ++j) partHasAt = partHasAt || FirstCode(line, j) == u'@';
        const uint16_t first = FirstCode(line, k);
        int type = -1;
        if (first == u'H' || ReadsAt(line, k, "www")) type = kFieldWebsite;
        else if (FirstCode(line, k - 1) == u',' || FirstCode(line, k + 1) == u':') type = kFieldEmail;
        else if (partHasAt && emailBefore) type = kFieldEmail;  // a second e-mail
        if (type < 0) continue;
        cuts.push_back(k);
        types.push_back(type);
    }
    if (cuts.empty()) return;
    for (size_t c = 0; c < cuts.size(); ++c) {
        const int to = c + 1 < cuts.size() ? cuts[c + 1] : n;
        split.push_back(PartRecord(record, types[c], cuts[c], to));
    }
    KeepFront(record, cuts.front());
}

// What stands in front of the first e-mail's name goes: marks left of a
// label ("：", "|"), and the stops and dashes no printed name starts with.
void DropLeadBeforeLocalPart(LineRecognition &line) {
    const int at = FindFirst(line, u'@');
    if (at < 1) return;
    int start = LocalPartStart(line, at, 0);
    while (start + 1 < at && (FirstCode(line, start) == u'.' || FirstCode(line, start) == u'-' ||
                              FirstCode(line, start) == u'_'))
        ++start;
    if (start > 0) EraseChars(line, 0, start);
}

// What a cut label leaves in front of a website: its colon or bar, and an
// English label behind a Chinese one ("网址 Web：lrlogi.cn").
void DropWebsiteLead(LineRecognition &line) {
    // "url" third: it alone goes without a mark after it.
    static const std::vector<KXString> labels = KxFromUtf8List({"website", "web", "url", "site", "homepage"});
    const auto isMark = [](uint16_t c) {
        return c == u':' || c == u'：' || c == u'|' || c == u'｜' || c == u';' || c == u'.' || c == u'·';
    };
    const auto dropMarks = [&] {
        int k = 0;
        while (k < CharCount(line) && isMark(FirstCode(line, k))) ++k;
        if (k > 0) EraseChars(line, 0, k);
    };
    dropMarks();
    const KXString text = FoldedText(line);
    for (const KXString &label : labels) {
        const size_t n = label.size();
        if (text.size() <= n + 1 || text.compare(0, n, label) != 0) continue;
        const uint16_t after = static_cast<uint16_t>(text[n]);
        // "web.example.com" is a host: a dot ends no label here. No host
        // starts with "url": that label goes without a mark too.
        const bool urlLabel = label == labels[2];
        if (after == u'.' || (!isMark(after) && !urlLabel)) continue;
        EraseChars(line, 0, static_cast<int>(n));
        dropMarks();
        return;
    }
}

// An e-mail whose host runs into a website printed after it on the same
// row ("jacob@apexsystems.comurlapexsystems.com", "...com.cnwww.x.cn"): the
// host ends at its first known ending when a website label or "www" follows
// straight after; the rest becomes a website record.
void SplitWebsiteRunOn(FieldRecord &record, std::vector<FieldRecord> &split) {
    LineRecognition &line = record.secondaryLine.recognition;
    const int at = FindFirst(line, u'@');
    if (at < 1) return;
    const KXString text = FoldedText(line);
    static const std::vector<KXString> endings = KxFromUtf8List({".com.cn", ".com", ".net", ".org", ".cn"});
    static const std::vector<KXString> starts = KxFromUtf8List({"www", "url", "web", "http"});
    for (const KXString &ending : endings) {
        const size_t e = text.find(ending, static_cast<size_t>(at) + 1);
        if (e == KXString::npos) continue;
        const size_t rest = e + ending.size();
        for (const KXString &start : starts)
            if (text.compare(rest, start.size(), start) == 0 && rest + start.size() < text.size()) {
                const int cut = static_cast<int>(rest);
                split.push_back(PartRecord(record, kFieldWebsite, cut, CharCount(line)));
                KeepFront(record, cut);
                return;
            }
    }
}

// Every e-mail of the text has a name in front of its '@' and a host
// with a known ending behind it.
bool LooksLikeEmail(const LineRecognition &line) {
    const int n = CharCount(line);
    bool any = false;
    for (int at = 0; at < n; ++at) {
        if (FirstCode(line, at) != u'@') continue;
        any = true;
        if (at == 0 || !IsDomainChar(FirstCode(line, at - 1))) return false;
        if (!HostLooksReal(line, at + 1, HostEnd(line, at + 1, n))) return false;
    }
    return any;
}

bool LooksLikeWebsite(const LineRecognition &line) {
    const int n = CharCount(line);
    int host = 0;
    for (int i = 0; i + 1 < n && i < 9; ++i)
        if (FirstCode(line, i) == u'/' && FirstCode(line, i + 1) == u'/') {
            host = i + 2;
            break;
        }
    return HostLooksReal(line, host, HostEnd(line, host, n));
}

// No '@' among the first two readings of any character, and a "www" group
// (or its halves read as v), or a protocol.
// A host of one name and a known ending ("sterling.co.uk"), alone on its
// line or behind a website label ("URL apexsystems.com"). A host of more
// names is more likely the rest of an e-mail whose '@' was lost.
bool IsBareHost(const KXString &original) {
    KXString folded = original;
    for (KXChar &c : folded) c = static_cast<KXChar>(FoldCase(static_cast<uint16_t>(c)));
    static const std::vector<KXString> labels =
        KxFromUtf8List({"website:", "website", "web:", "web", "url:", "url", "site:", "w:", "网址:", "网址：",
                        "网址", "官网:", "官网：", "官网"});
    KXString host = folded;
    for (const KXString &label : labels)
        if (host.size() > label.size() && host.compare(0, label.size(), label) == 0) {
            host.erase(0, label.size());
            break;
        }
    const size_t dot = host.find(u'.');
    if (dot == KXString::npos || dot == 0) return false;
    for (size_t i = 0; i < dot; ++i)
        if (!IsLetterOrDigit(host[i]) && host[i] != u'-') return false;
    // Printed hosts are lower case, or capitalised: a capital inside the
    // name ("gRjiaguang") is a label read as letters.
    for (size_t i = 1; i < dot; ++i)
        if (IsUpper(original[i + (folded.size() - host.size())])) return false;
    const KXString ending = host.substr(dot + 1);
    return InList(ending, kWebsiteEndingsOneLabel, std::size(kWebsiteEndingsOneLabel)) ||
           InList(ending, kWebsiteEndingsTwoLabels, std::size(kWebsiteEndingsTwoLabels)) ||
           InList(ending, kOtherRealEndings, std::size(kOtherRealEndings)) ||
           InList(ending, kEmailEndingsTwoLabels, std::size(kEmailEndingsTwoLabels));
}

// Also a bare host (see IsBareHost) with no '@' anywhere.
bool ReadsAsWebsite(const LineRecognition &line) {
    const CharCodes chars(line);
    for (int i = 0; i < chars.size(); ++i)
        if (chars.Code(i, 0) == u'@' || chars.Code(i, 1) == u'@') return false;
    for (const char *shape : {"ww", "wv", "vw", "vv.", "http", "h*p:", "://"})
        if (Find(chars, shape) >= 0) return true;
    // An e-mail label says the '@' was lost rather than never there.
    static const std::vector<KXString> mailLabels =
        KxFromUtf8List({"email", "e-mail", "mail", "邮箱", "邮件", "电邮", "e."});
    const KXString text = FoldedText(line);
    for (const KXString &label : mailLabels)
        if (text.rfind(label, 0) == 0) return false;
    return IsBareHost(LineText(line));
}

}  // namespace

void CEmail::StripEmailLabel(FieldRecord &record) {
    if (TextStartSet(record)) return;
    LineRecognition &line = record.secondaryLine.recognition;
    if (StripLabel(record, record.secondaryLine)) return;
    const int n = CharCount(line);
    if (n <= line.settings->minChars + 5) return;
    const auto size = AverageCharSize(line);
    const auto gaps = CharGaps(line);
    const int W = size.first, H = size.second, g = gaps.first, G = gaps.second;
    for (int k = 1; k <= 5 && k < n; ++k)
        if (GapBefore(line, k) >= std::max(W, H)) {
            MarkLabelCut(record, line, k);
            EraseChars(line, 0, k);
            return;
        }
    // "Email.", "E-mail.", "E.": an 'm' follows the E closely. A name
    // with a dot behind a bare "E" label ("E steven.lee@") keeps it.
    const bool mailWord = FoldCase(FirstCode(line, 1)) == u'm' || FoldCase(FirstCode(line, 2)) == u'm';
    if (FirstCode(line, 0) == u'E' && (mailWord || FirstCode(line, 1) == u'.')) {
        int dot = -1;
        for (int k = 3; k <= 7 && k < n && dot < 0; ++k)
            if (FirstCode(line, k) == u'.') dot = k;
        if (dot < 0 && FirstCode(line, 1) == u'.') dot = 1;
        if (dot >= 0 && dot + 1 < n) {
            MarkLabelCut(record, line, dot + 1);
            EraseChars(line, 0, dot + 1);
            return;
        }
    }
    if (G >= 2 * g) {
        // The widest gap in front of the e-mail: from the first character
        // on, so that a one-letter label ("E nicholasr@...", "E | hr@...")
        // goes too.
        int best = -1;
        for (int k = 1; k <= 7 && k < n; ++k)
            if (best < 0 || GapBefore(line, k) > GapBefore(line, best)) best = k;
        // Only the line's widest gap, as wide as a space, ends a label; not
        // the gap beside a separator of the e-mail itself, nor one that
        // leaves no name in front of the '@'.
        const int at = FindFirst(line, u'@');
        if (best < 0 || GapBefore(line, best) != G || 2 * G < W || at < best + 1) return;
        const auto separator = [](uint16_t c) { return c == u'.' || c == u'-' || c == u'_' || c == u'@'; };
        if (separator(FirstCode(line, best - 1)) || separator(FirstCode(line, best))) return;
        MarkLabelCut(record, line, best);
        EraseChars(line, 0, best);
    }
}

FieldCleanup CEmail::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last || first < 0 || static_cast<size_t>(first) >= records.size())
        return FieldCleanup::Drop();
    FieldRecord &record = records[static_cast<size_t>(first)];
    LineRecognition &line = record.secondaryLine.recognition;
    if (CharCount(line) < line.settings->minChars) return FieldCleanup::Drop();
    // A line that scored as much for website as for e-mail and was given to
    // e-mail: without any '@' but with the shape of a website it is read as
    // the website it is.
    if (ReadsAsWebsite(line)) {
        // A copy of a website line that scored for both fields: the website
        // record reports it.
        for (size_t k = 0; k < records.size(); ++k)
            if (k != static_cast<size_t>(first) && records[k].fieldType == kFieldWebsite &&
                records[k].primaryLine.rect.Intersects(record.primaryLine.rect))
                return FieldCleanup::Drop();
        static const KXString websiteName = KxFromUtf8("网址");
        record.fieldType = kFieldWebsite;
        KxCopyFixed(record.fieldName, FieldRecord::kNameUnits, websiteName.c_str());
        // Its labels are the website's ("URL", "网址").
        CWebsite website(languageMode);
        website.BuildKeywords(record.keywords);
        NormaliseKeywords(record.keywords);
        return website.PostProcessField(records, first, last);
    }
    StripEmailLabel(record);
    DropMailPictogram(record);
    // The items split off stay records whatever becomes of this one.
    FieldCleanup cleanup;
    SplitSecondItems(record, cleanup.split);
    SplitWebsiteRunOn(record, cleanup.split);
    StripEmailLabel(record);
    RepairLocatorText(line, LocatorForm::kEmail);
    CollapseDotRuns(line);

    DropCrowdedDots(line);
    const int at = FindLast(line, u'@');
    if (at < 0) {
        cleanup.verdict = FieldVerdict::kDrop;
        return cleanup;
    }
    RestoreDomainDots(line, at, EmailDomainWords());
    DropLeadBeforeLocalPart(line);
    if (CharCount(line) > 4) {
        const int firstAt = FindFirst(line, u'@');
        if (FindFirst(line, u'.', firstAt + 1) < 0) {
            int sep = -1;
            for (int i = firstAt + 1; i < CharCount(line); ++i)
                if (FirstCode(line, i) == u'-') sep = i;
            if (sep < 0)
                for (int i = firstAt + 1; i < CharCount(line); ++i)
                    if (FirstCode(line, i) == u'_') sep = i;
            if (sep >= 0) SetFirstCode(line, sep, u'.');
        }
        int D = FindFirst(line, u'.', firstAt + 1);
        if (D < 0) D = firstAt + 1;
        RestoreSeparators(line, 0, D, true);
    }
    RepairEmailEndings(line);
    CorrectByTable(EmailCorrections(), line);
    if (!LooksLikeEmail(line)) cleanup.verdict = FieldVerdict::kDrop;
    return cleanup;
}

FieldCleanup CWebsite::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last || first < 0 || static_cast<size_t>(first) >= records.size())
        return FieldCleanup::Drop();
    FieldRecord &record = records[static_cast<size_t>(first)];
    LineRecognition &line = record.secondaryLine.recognition;
    if (CharCount(line) < line.settings->minChars) return FieldCleanup::Drop();
    if (!TextStartSet(record)) StripLabel(record, record.secondaryLine);
    DropWebsiteLead(line);
    RepairLocatorText(line, LocatorForm::kWebsite);
    CollapseDotRuns(line);

    // Where the host begins: after "//", else after a "www." group, else at
    // the start.
    int host = 0;
    const int n = CharCount(line);
    for (int i = 0; i + 1 < n && i < 9; ++i)
        if (FirstCode(line, i) == u'/' && FirstCode(line, i + 1) == u'/') {
            host = i + 2;
            break;
        }
    RestoreDomainDots(line, host - 1, WebsiteDomainWords());
    RestoreSeparators(line, host, host, false);
    if (CharCount(line) > 5) NormaliseWebPrefix(line);
    RepairWebsiteEndings(line);
    CorrectByTable(WebsiteCorrections(), line);
    return LooksLikeWebsite(line) ? FieldCleanup::Keep() : FieldCleanup::Drop();
}

void CWebsite::WebsitePass(std::vector<FieldRecord> &candidates) {
    static const KXString emailName = KxFromUtf8("电子邮箱");
    for (FieldRecord &record : candidates) {
        if (record.fieldType != kFieldWebsite) continue;
        const KXString text = FoldedText(record.secondaryLine.recognition);
        if (text.find(u'@') == KXString::npos) continue;
        bool provider = false;
        for (const char *name : kMailProviders)
            provider = provider || text.find(KxFromUtf8(name)) != KXString::npos;
        if (provider) continue;
        record.fieldType = kFieldEmail;
        KxCopyFixed(record.fieldName, FieldRecord::kNameUnits, emailName.c_str());
    }
}
