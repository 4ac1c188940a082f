#include "fields/analysers/AddressFields.h"

#include <algorithm>
#include <cstdlib>

#include "fields/address/AddressCorrection.h"
#include "fields/address/EnglishAddress.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "recog/LineReader.h"
#include "platform/CharClasses.h"

namespace {

using namespace KeywordPlace;

// Keywords of Chinese address lines. None is normalised: "Add" and "ADD" are
// both listed, and "\\D室" and "\\D\\D信箱" are matched as written. The edge
// offsets are the label margin (15) and its half (7) and third (5).
const KeywordRow kChineseAddressKeywords[] = {
    // text              mode group norm start end  place        score edge rules
    {":",                  0,  0,   0,   0,   0,  kInside,         0,  "1:5"},
    {"通*地址",            0,  1,   0,   0,   0,  kStartOrInside, 10,  "0:-15, 1:7"},
    {"地址",               0,  1,   0,   0,   0,  kStart,         10,  "0:-15, 1:7"},
    {"地止",               0,  1,   0,   0,   0,  kStart,         10,  "0:-15, 1:7"},
    {"地址",               0,  1,   0,   0,   0,  kInsideOrEnd,    6,  "0:-15, 1:7"},
    {"地*:",               0,  1,   0,   0,   0,  kStartOrInside, 10,  "0:-15, 1:7"},
    {"Add",                0,  1,   0,   0,   0,  kStart,          9,  "0:-15, 1:7"},
    {"ADD",                0,  1,   0,   0,   0,  kStart,          9,  "0:-15, 1:7"},
    {"通信******",         0,  2,   0,   0,  -6,  kStart,         10,  "0:-15, 1:7"},
    {"大厦",               0,  3,   0,   0,   0,  kAnywhere,       7,  ""},
    {"路",                 0,  4,   0,   0,   0,  kAnywhere,       4,  ""},
    {"号",                 0,  5,   0,   0,   0,  kAnywhere,       4,  ""},
    {"层",                 0,  6,   0,   0,   0,  kAnywhere,       6,  ""},
    {"楼",                 0,  7,   0,   0,   0,  kAnywhere,       3,  ""},
    {"市",                 0,  8,   0,   0,   0,  kAnywhere,       3,  ""},
    {"区",                 0,  9,   0,   0,   0,  kAnywhere,       3,  ""},
    {"街",                 0, 10,   0,   0,   0,  kAnywhere,       6,  ""},
    {"\\D室",              0, 11,   0,   0,   0,  kAnywhere,      10,  ""},
    {"室",                 0, 11,   0,   0,   0,  kAnywhere,       3,  ""},
    {"座",                 0, 12,   0,   0,   0,  kAnywhere,       6,  ""},
    {"省",                 0, 13,   0,   0,   0,  kInside,         3,  ""},
    {"园",                 0, 14,   0,   0,   0,  kInsideOrEnd,    2,  ""},
    {"信息",               0, 15,   0,   0,   0,  kInside,         2,  ""},
    {"中国*北京",          0, 16,   0,   0,   0,  kStart,          6,  ""},
    {"中国北京",           0, 16,   0,   0,   0,  kStart,          6,  ""},
    {"中国北京",           0, 16,   0,   0,   0,  kInside,         3,  ""},
    {"\\D\\D信箱",         0, 17,   0,   0,   0,  kAnywhere,       8,  ""},
    {"信箱",               0, 17,   0,   0,   0,  kStartOrEnd,     8,  ""},
    {"单元",               0, 18,   0,   0,   0,  kInside,         3,  ""},
    {"#",                  0, 19,   0,   1,   1,  kInside,         3,  ""},
    {"栋",                 0, 20,   0,   0,   0,  kInside,         3,  ""},
    {"公寓",               0, 21,   0,   0,   0,  kInsideOrEnd,    3,  ""},
};

// Keywords of English address lines; the first ten compare case as written,
// the rest case-folded.
const KeywordRow kEnglishAddressKeywords[] = {
    // text              mode group norm start end  place        score edge rules
    {":",                  0,  0,   0,   0,   0,  kInside,         0,  "1:5"},
    {"Address",            0,  1,   0,   0,   0,  kStartOrInside, 10,  "0:-15, 1:15"},
    {"Add",                0,  1,   0,   0,   0,  kStart,         10,  "0:-15, 1:15"},
    {"Add:",               0,  1,   0,   0,   0,  kInside,        10,  "0:-15, 1:15"},
    {"Institute",          0,  2,   0,   0,   0,  kInside,         6,  ""},
    {"Information",        0,  3,   0,   0,   0,  kInside,         2,  ""},
    {"Technology",         0,  4,   0,   0,   0,  kInsideOrEnd,    2,  ""},
    {"Building",           0,  5,   0,   0,   0,  kAnywhere,       7,  ""},
    {"Road",               0,  6,   0,   0,   0,  kAnywhere,       7,  ""},
    {"No",                 0,  7,   0,   0,   0,  kAnywhere,       2,  ""},
    {"Floor",              0,  8,   1,   0,   0,  kAnywhere,       3,  ""},
    {"Room",               0,  9,   1,   0,   0,  kAnywhere,       3,  ""},
    {"District",           0, 10,   1,   0,   0,  kAnywhere,       3,  ""},
    {"China",              0, 11,   1,   0,   0,  kEnd,            7,  ""},
    {"street",             0, 12,   1,   0,   0,  kAnywhere,       7,  ""},
    {"tower",              0, 13,   1,   0,   0,  kAnywhere,       7,  ""},
    {"to**er",             0, 13,   1,   0,   0,  kAnywhere,       7,  ""},
    {"zone",               0, 14,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Prov.",              0, 15,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Dist.",              0, 16,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Vil.",               0, 17,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Rd.",                0, 18,   1,   0,   0,  kAnywhere,       7,  ""},
    {"St.",                0, 19,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Blvd.",              0, 20,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Ln.",                0, 21,   1,   0,   0,  kAnywhere,       7,  ""},
    {"Aly.",               0, 22,   1,   0,   0,  kAnywhere,       7,  ""},
    {"USA",                0, 23,   1,   0,   0,  kAnywhere,       7,  ""},
    {"P.R.C",              0, 23,   1,   0,   0,  kAnywhere,       7,  ""},
    {"avenue",             0, 24,   1,   0,   0,  kAnywhere,       7,  ""},
    {"drive",              0, 25,   1,   0,   0,  kAnywhere,       7,  ""},
    {"parkway",            0, 26,   1,   0,   0,  kAnywhere,       7,  ""},
    {"lane",               0, 27,   1,   0,   0,  kAnywhere,       7,  ""},
    {"square",             0, 28,   1,   0,   0,  kAnywhere,       7,  ""},
    {"suite",              0, 29,   1,   0,   0,  kAnywhere,       3,  ""},
    {"Ste.",               0, 29,   1,   0,   0,  kAnywhere,       3,  ""},
    {"unit",               0, 30,   1,   0,   0,  kStart,          3,  ""},
};

// Known misreadings of addresses: pattern (exact case, two candidates unless
// said otherwise), replacement, text that is already right there (empty for
// none), where the match may lie (a KeywordPlace).
struct AddressCorrectionRow {
    const char *search;
    const char *replacement;
    const char *already;
    int positions;
    bool twoCandidates;
};

const AddressCorrectionRow kAddressCorrectionRows[] = {
    /*   1 */ {"褛", "楼", "", kInsideOrEnd, true},
    /*   2 */ {"搂", "楼", "", kInsideOrEnd, true},
    /*   3 */ {"耧", "楼", "", kInsideOrEnd, true},
    /*   4 */ {"梭", "楼", "", kInsideOrEnd, true},
    /*   5 */ {"按", "楼", "", kEnd, true},
    /*   6 */ {"桉", "楼", "", kEnd, true},
    /*   7 */ {"榛", "楼", "", kEnd, true},
    /*   8 */ {"号橙", "号楼", "", kInsideOrEnd, true},
    /*   9 */ {"号.委", "号楼", "", kInsideOrEnd, true},
    /*  10 */ {"北橙", "北楼", "", kInsideOrEnd, true},
    /*  11 */ {"主嵝", "主楼", "", kInsideOrEnd, true},
    /*  12 */ {"犬街", "大街", "六街", kInsideOrEnd, true},
    /*  13 */ {"太街", "大街", "六街", kInsideOrEnd, true},
    /*  14 */ {"大衡", "大街", "六街", kInsideOrEnd, true},
    /*  15 */ {"太学", "大学", "", kInside, true},
    /*  16 */ {"太厦", "大厦", "太原", kInsideOrEnd, true},
    /*  17 */ {"犬厦", "大厦", "太原", kInsideOrEnd, true},
    /*  18 */ {"大夏", "大厦", "太原", kInsideOrEnd, true},
    /*  19 */ {"火厦", "大厦", "太原", kInsideOrEnd, true},
    /*  20 */ {"大鏖", "大厦", "太原", kInsideOrEnd, true},
    /*  21 */ {"大覆", "大厦", "太原", kInsideOrEnd, true},
    /*  22 */ {"大麇", "大厦", "太原", kInsideOrEnd, true},
    /*  23 */ {"大嗄", "大厦", "太原", kInsideOrEnd, true},
    /*  24 */ {"大篡", "大厦", "太原", kInsideOrEnd, true},
    /*  25 */ {"大瓞", "大厦", "太原", kInsideOrEnd, true},
    /*  26 */ {"入囊", "大厦", "太原", kInsideOrEnd, true},
    /*  27 */ {"天厦", "大厦", "太原", kInsideOrEnd, true},
    /*  28 */ {"呔厦", "大厦", "太原", kInsideOrEnd, true},
    /*  29 */ {"大爨", "大厦", "太原", kInsideOrEnd, true},
    /*  30 */ {"大原", "大厦", "太原", kEnd, true},
    /*  31 */ {"大屡", "大厦", "太原", kInsideOrEnd, true},
    /*  32 */ {"天夏", "大厦", "太原", kEnd, true},
    /*  33 */ {"O座", "C座", "", kInside, true},
    /*  34 */ {"舂", "春", "", kInside, true},
    /*  35 */ {"知眷路", "知春路", "", kInside, true},
    /*  36 */ {"知饔路", "知春路", "", kInside, true},
    /*  37 */ {"园叹", "园区", "", kInsideOrEnd, true},
    /*  38 */ {"新叹", "新区", "", kInside, true},
    /*  39 */ {"K春市", "长春市", "", kStartOrInside, true},
    /*  40 */ {"蜜", "室", "", kEnd, true},
    /*  41 */ {"塞", "室", "", kEnd, true},
    /*  42 */ {"足", "室", "", kEnd, true},
    /*  43 */ {"壅", "室", "", kEnd, true},
    /*  44 */ {"申路", "中路", "", kInsideOrEnd, true},
    /*  45 */ {"酉路", "西路", "", kInsideOrEnd, true},
    /*  46 */ {"酉城", "西城", "西域", kInsideOrEnd, true},
    /*  47 */ {"酉环", "西环", "", kInside, false},
    /*  48 */ {"杳石口", "杏石口", "", kInsideOrEnd, true},
    /*  49 */ {"申心", "中心", "", kInsideOrEnd, true},
    /*  50 */ {"中缗", "中心", "", kInsideOrEnd, true},
    /*  51 */ {"教有", "教育", "", kInsideOrEnd, true},
    /*  52 */ {"阍", "阁", "", kInsideOrEnd, true},
    /*  53 */ {"花圃", "花园", "", kInsideOrEnd, true},
    /*  54 */ {"体膏馆", "体育馆", "", kInsideOrEnd, true},
    /*  55 */ {"汊", "汉", "", kInside, true},
    /*  56 */ {"爿晾", "北京", "", kStartOrInside, true},
    /*  57 */ {"北痃", "北京", "", kStart, true},
    /*  58 */ {"科妓", "科技", "", kInside, true},
    /*  59 */ {"膏龙", "青龙", "", kInside, true},
    /*  60 */ {"肛联", "丰联", "", kInside, true},
    /*  61 */ {"北袁", "北京", "", kStart, true},
    /*  62 */ {"弓", "号", "", kEnd, true},
    /*  63 */ {"熹园", "嘉园", "", kInsideOrEnd, true},
    /*  64 */ {"开友区", "开发区", "", kInsideOrEnd, true},
    /*  65 */ {"开段区", "开发区", "", kInsideOrEnd, true},
    /*  66 */ {"JF发区", "开发区", "", kInsideOrEnd, true},
    /*  67 */ {"深堋市", "深圳市", "", kStartOrInside, true},
    /*  68 */ {"深绷市", "深圳市", "", kStartOrInside, true},
    /*  69 */ {"深*H市", "深圳市", "", kStartOrInside, true},
    /*  70 */ {"深翊1市", "深圳市", "", kStartOrInside, true},
    /*  71 */ {"深翊肺", "深圳市", "", kStartOrInside, true},
    /*  72 */ {"山叹", "山区", "", kInside, true},
    /*  73 */ {"馘", "城", "", kInside, true},
    /*  74 */ {"军以", "军区", "", kInside, true},
    /*  75 */ {"军叹", "军区", "", kInside, true},
    /*  76 */ {"酋都", "首都", "", kStartOrInside, true},
    /*  77 */ {"东衡", "东街", "", kInside, true},
    /*  78 */ {"咸路", "成路", "", kInside, true},
    /*  79 */ {"莘福", "幸福", "", kInside, true},
    /*  80 */ {"珠洵市", "珠海市", "", kStartOrInside, true},
    /*  81 */ {"大遒", "大道", "六道", kInside, true},
    /*  82 */ {"离中", "高中", "", kInside, true},
    /*  83 */ {"铁蛉", "铁岭", "", kInside, true},
    /*  84 */ {"山蹈", "山路", "", kInside, true},
    /*  85 */ {"围际", "国际", "", kInside, true},
    /*  86 */ {"屠际", "国际", "", kInside, true},
    /*  87 */ {"圈际", "国际", "", kInside, true},
    /*  88 */ {"北以", "北区", "", kInside, true},
    /*  89 */ {"儿京", "北京", "", kStart, true},
    /*  90 */ {"儿京", "北京", "", kInside, true},
    /*  91 */ {"牝京", "北京", "", kStartOrInside, true},
    /*  92 */ {"研岁", "研发", "", kInside, true},
    /*  93 */ {"E业", "工业", "", kInside, true},
    /*  94 */ {"牝大", "北大", "北太", kInside, true},
    /*  95 */ {"胄岛", "青岛", "", kStartOrInside, true},
    /*  96 */ {"脔岛", "青岛", "", kStartOrInside, true},
    /*  97 */ {"倩岛市", "青岛市", "", kStartOrInside, true},
    /*  98 */ {"门扑", "门外", "", kInside, true},
    /*  99 */ {"门扑", "门外", "", kInside, true},
    /* 100 */ {"痤", "座", "", kInside, true},
    /* 101 */ {"孽元", "单元", "", kInside, true},
    /* 102 */ {"冈景", "风景", "", kInside, true},
    /* 103 */ {"晦腚区", "海淀区", "", kInside, true},
    /* 104 */ {"侮淀区", "海淀区", "", kInside, true},
    /* 105 */ {"洵淀区", "海淀区", "", kInside, true},
    /* 106 */ {"淘淀区", "海淀区", "", kInside, true},
    /* 107 */ {"海淀醒", "海淀区", "", kInside, true},
    /* 108 */ {"海淀箧", "海淀区", "", kInside, true},
    /* 109 */ {"观臼", "观日", "", kInside, true},
    /* 110 */ {"申芙村", "中关村", "", kInside, true},
    /* 111 */ {"粥阳区", "朝阳区", "", kInside, true},
    /* 112 */ {"蕲阳区", "朝阳区", "", kInside, true},
    /* 113 */ {"戟阳区", "朝阳区", "", kInside, true},
    /* 114 */ {"朝阳箧", "朝阳区", "", kInside, true},
    /* 115 */ {"蕊阳区", "朝阳区", "", kInside, true},
    /* 116 */ {"朝阳倨", "朝阳区", "", kInside, true},
    /* 117 */ {"朝88区", "朝阳区", "", kInside, true},
};

// Characters that end the name of a unit (a building, a room, a floor ...).
constexpr const KXChar *kUnitSuffixes = KX_TEXT("幢室户栋单房排楼弄组段层级座巷");
// Characters that stand after the number of a unit, and the same with 路.
constexpr const KXChar *kUnitChars = KX_TEXT("号幢室户栋单房排楼弄组门段层委级队区座巷街之社届");
constexpr const KXChar *kUnitCharsWithRoad = KX_TEXT("号幢室户栋单房排楼弄组门段层委级队区座巷街之社届路");
constexpr const KXChar *kChineseNumerals = KX_TEXT("一二三四五六七八九十");

bool IsIn(uint16_t c, const KXChar *set) {
    if (c == 0) return false;
    for (const KXChar *p = set; *p; ++p)
        if (*p == c) return true;
    return false;
}

bool IsLatin(uint16_t c) { return c < 255; }

// Ideographs but 一: on an address line a flat stroke reads as 一 as often
// as '-' (FixAddressChars tells them apart by width), so the walk before
// units passes over it like the other marks instead of stopping there or
// re-cutting it.
bool IsIdeographBesidesOne(uint16_t c) { return IsIdeograph(c) && c != u'一'; }

int Width(const PixelRect &b) { return b.right - b.left; }
int Height(const PixelRect &b) { return b.bottom - b.top; }

// Boxes are at least a pixel each way; a degenerate one is measured as one
// pixel so that no ratio divides by zero.
int AtLeastOne(int v) { return std::max(v, 1); }

LineRecognition &Chars(FieldRecord &record) { return record.secondaryLine.recognition; }

int Confidence(const LineRecognition &line, int i) {
    return std::clamp(CharChoiceAt(line, i).score, 0, 100);
}

void SetConfidence(LineRecognition &line, int i, int confidence) {
    CharChoice choice = CharChoiceAt(line, i);
    choice.score = confidence;
    SetChar(line, i, CharBox(line, i), CharResultAt(line, i), choice);
}

PixelRect Union(const PixelRect &a, const PixelRect &b) {
    return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

// Characters i and i + 1 become one character `code` over both boxes (the
// first keeps its reading's other candidates and its choice).
void MergeWithNext(LineRecognition &line, int i, uint16_t code) {
    CharResult result = CharResultAt(line, i);
    result.codes[0] = code;
    SetChar(line, i, Union(CharBox(line, i), CharBox(line, i + 1)), result, CharChoiceAt(line, i));
    EraseChars(line, i + 1, 1);
}

// Whether the piece rule of CharConfidence keeps a code's own confidence.
bool IsAddressSymbol(uint16_t c) {
    return IsDigit(c) || IsLetter(c) || c == u'#' || c == u'(' || c == u')' || c == u'-' ||
           c == u'/' || c == u'一';
}

bool IsFlatPiece(const PixelRect &box) {
    const int w = Width(box), h = Height(box);
    return !(w < 2 * AtLeastOne(h) || h < 2);
}

// The records of the address run: record first, then the address records
// up to last that hold characters. A record of another field inside the
// range (the continuation walk passes over lines to the right of the
// address) or an address line the walk did not read is no part of it.
std::vector<int> RunMembers(RecordSpan records, int first, int last) {
    std::vector<int> members;
    const int n = static_cast<int>(records.size());
    if (first < 0 || first >= n) return members;
    last = std::min(last, n - 1);
    members.push_back(first);
    for (int i = first + 1; i <= last; ++i) {
        const FieldRecord &r = records[static_cast<size_t>(i)];
        if (r.fieldType == kFieldAddress && CharCount(r.secondaryLine.recognition) > 0)
            members.push_back(i);
    }
    return members;
}

// A line is Chinese when at least half of it (and, for long lines, all but
// eleven characters) are ideographs or digits.
bool IsChineseLine(const LineRecognition &line) {
    const int n = CharCount(line);
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t c = FirstCode(line, i);
        if (IsDigit(c) || c > 255) ++m;
    }
    return n - m < std::min(12, n / 2);
}

// 省, 市 or 区 early in a line (not in 开发区) says that it starts another
// address.
bool StartsAnotherAddress(const LineRecognition &line) {
    const int n = CharCount(line);
    const CharCodes chars(line);
    for (const KXChar region : {u'省', u'市', u'区'}) {
        const KXChar pattern[2] = {region, 0};
        int start = 0, end = 0;
        if (!FindPattern(1, chars, false, pattern, start, end, false)) continue;
        if (start < 2) continue;
        if (region == u'区' && start != n - 1 &&
            !(FirstCode(line, start - 1) >= 255 && FirstCode(line, start + 1) >= 255))
            continue;
        if (start >= 3 && FirstCode(line, start - 2) == u'开' && FirstCode(line, start - 1) == u'发')
            continue;
        return true;
    }
    return false;
}

// Ends the run early where a second address begins: a unit suffix after a
// Latin character in two lines not far apart, or a long line followed by a
// long line that opens with a province, city or district. Returns the index
// into `members` of the run's new last record.
size_t FindAddressEnd(RecordSpan records, const std::vector<int> &members) {
    int mark = -1;  // index into members
    for (size_t k = 0; k < members.size(); ++k) {
        LineRecognition &line = Chars(records[static_cast<size_t>(members[k])]);
        if (mark >= 0 && CharCount(line) < 10) {
            mark = -1;
            continue;
        }
        const CharCodes chars(line);
        for (const KXChar *u = kUnitSuffixes; *u; ++u) {
            const KXChar pattern[2] = {*u, 0};
            int start = 0, end = 0;
            if (!FindPattern(1, chars, false, pattern, start, end, false)) continue;
            if (start < 2 || !IsLatin(FirstCode(line, start - 1))) continue;
            if (mark >= 0) return static_cast<size_t>(mark);
            mark = static_cast<int>(k);
            break;
        }
        if (k + 1 < members.size()) {
            const LineRecognition &next = Chars(records[static_cast<size_t>(members[k + 1])]);
            if (FirstCode(next, 0) == u'(') continue;
            if (CharCount(line) > 12 && CharCount(next) > 12 && StartsAnotherAddress(next)) return k;
        }
    }
    return members.empty() ? 0 : members.size() - 1;
}


// The confidence CharConfidence gives a piece (see AcceptAddressPiece).
int PieceConfidence(const LineRecognition &line, int i) {
    if (i < 0 || i >= CharCount(line)) return 0;
    const uint16_t c = FirstCode(line, i);
    const int confidence = Confidence(line, i);
    if (IsAddressSymbol(c)) return confidence;
    if (!IsFlatPiece(CharBox(line, i))) return IsIn(c, kUnitCharsWithRoad) ? confidence : 0;
    return std::max(confidence, 90);
}

// Tries to cut character i in two. The pieces must together be more
// confident than the character's own reading: an ideograph that is read
// well (山, 水) is not cut into two letters however well its halves read,
// while a misreading that hides two digits reads poorly. An accepted cut's
// pieces are written as CharConfidence judged them.
bool SplitAddressChar(LineRecognition &line, int i, CFieldBase &analyser) {
    const int own = Confidence(line, i);
    LineRecognition before = line;
    if (!TrySplitChar(line, i, analyser)) return false;
    if (PieceConfidence(line, i) + PieceConfidence(line, i + 1) <= 2 * own) {
        line = std::move(before);
        return false;
    }
    AcceptAddressPiece(line, i);
    AcceptAddressPiece(line, i + 1);
    return true;
}

// A label mark: what ends "Add:", "A|" or "Address：".
bool IsLabelMark(uint16_t c) {
    return c == u':' || c == u'：' || c == u';' || c == u'；' || c == u'|' || c == u'｜' || c == u'.';
}

// The English label of a Chinese address ("Add：", "ADD", "A|", or the end
// of an "Address" the line was cut in): a Latin word in front of the
// ideographs, ended by a label mark, or three letters or more run straight
// into them. A block letter run into the ideographs ("A座", "B区") stays.
void DropLatinLabel(LineRecognition &line) {
    const int n = CharCount(line);
    int letters = 0;
    while (letters < n && letters < 8 && IsLetter(FirstCode(line, letters))) ++letters;
    if (letters == 0 || letters >= n) return;
    int end = letters;
    const bool marked = IsLabelMark(FirstCode(line, end));
    while (end < n && IsLabelMark(FirstCode(line, end))) ++end;
    if (end >= n || !IsIdeograph(FirstCode(line, end))) return;
    if (!marked && letters < 3) return;
    EraseChars(line, 0, end);
}

// Label remains and specks at the start of the first line: separators in
// the first four characters, stray dots, characters far smaller than the
// line's and flat marks read as something else.
void CleanAddressStart(FieldRecord &record, CFieldBase &analyser) {
    const EdgeSlot *start = nullptr;
    for (const EdgeSlot &slot : record.edgeSlots)
        if (slot.kind == EdgeSlot::kTextStart) {
            start = &slot;
            break;
        }
    if (!start || !start->isSet) analyser.StripLabel(record, record.secondaryLine);

    LineRecognition &line = Chars(record);
    DropLatinLabel(line);
    const std::pair<int, int> average = AverageCharSize(line);
    const int avgW = average.first, avgH = average.second;
    for (int i = 0; i < CharCount(line);) {
        const int n = CharCount(line);
        const uint16_t c = FirstCode(line, i);
        const PixelRect box = CharBox(line, i);
        const int w = Width(box), h = Height(box);
        const bool flat = 100L * w / AtLeastOne(h) >= 150 && h <= avgH / 3;
        if ((c == u':' || c == u';' || c == u'：' || c == u'；') && i <= 3) {
            EraseChars(line, i, 1);
            i = 0;
            continue;
        }
        if (c == u'.' || c == u'·') {
            if (flat && i >= 6) {
                SetFirstCode(line, i, u'-');
            } else if (h / AtLeastOne(w) >= 3 && w <= avgW / 3) {
                SetFirstCode(line, i, u'1');
            } else if (i == n - 1) {
                // A closing bracket read as a dot.
                bool opened = false;
                for (int k = 0; k < i; ++k) opened = opened || FirstCode(line, k) == u'(';
                if (opened) SetFirstCode(line, i, u')');
            } else {
                EraseChars(line, i, 1);
                continue;
            }
        } else if (w <= avgW / 2 && h <= avgH / 2) {
            const bool smallByNature =
                c == u',' || c == u'-' || c == u'l' || c == u'、' || c == u'一';
            if (!(smallByNature && i >= 5)) {
                EraseChars(line, i, 1);
                continue;
            }
        } else if (flat) {
            SetFirstCode(line, i, u'-');
        }
        ++i;
    }
}

// Two characters of one kind on either side of a separator.
bool FormPair(uint16_t a, uint16_t b) {
    return (IsDigit(a) && IsDigit(b)) || (IsIn(a, kChineseNumerals) && IsIn(b, kChineseNumerals)) ||
           (IsUpper(a) && IsUpper(b));
}

// Appends the characters of `from` to `to`; their boxes move into `to`'s
// frame so that every box of the joined address stays where it is on the
// card.
void AppendLine(LineRecognition &to, const LineRecognition &from) {
    const int dx = from.lineRect.left - to.lineRect.left, dy = from.lineRect.top - to.lineRect.top;
    const int n = CharCount(from);
    for (int i = 0; i < n; ++i) {
        PixelRect box = CharBox(from, i);
        box.left += dx;
        box.right += dx;
        box.top += dy;
        box.bottom += dy;
        InsertChar(to, CharCount(to), box, CharResultAt(from, i), CharChoiceAt(from, i));
    }
}

}  // namespace

void AcceptAddressPiece(LineRecognition &line, int charIndex) {
    if (charIndex < 0 || charIndex >= CharCount(line)) return;
    if (!IsAddressSymbol(FirstCode(line, charIndex)) && IsFlatPiece(CharBox(line, charIndex))) {
        SetFirstCode(line, charIndex, u'-');
        SetConfidence(line, charIndex, std::max(Confidence(line, charIndex), 90));
    }
}

void SplitBeforeUnits(RecordSpan records, const std::vector<int> &members, CFieldBase &analyser) {
    // Positions count the characters of the run's records as one sequence,
    // as they stand after the cuts made so far; cuts only ever happen after
    // the last stop, so a stop's position stays valid.
    int stopped = -1;
    int offset = 0;
    for (size_t k = 0; k < members.size(); ++k) {
        LineRecognition &line = Chars(records[static_cast<size_t>(members[k])]);
        const bool lastRecord = k + 1 == members.size();
        const std::pair<int, int> average = AverageCharSize(line);
        const int avgW = average.first;
        const int aspect = 100 * avgW / AtLeastOne(average.second);
        for (int b = 0; b < CharCount(line); ++b) {
            // A Latin character is a boundary by its own code, and its other
            // candidates are not looked at: a digit whose second reading is
            // 之 stays a digit.
            const CharResult result = CharResultAt(line, b);
            const bool latin = IsLatin(result.codes[0]);
            int unitAt = -1;
            for (int q = 0; q < 4 && !latin && result.codes[q] != 0; ++q)
                if (IsIn(result.codes[q], kUnitChars)) {
                    unitAt = q;
                    break;
                }
            const bool boundary = latin || unitAt >= 0;
            const bool addressEnd = lastRecord && b == CharCount(line) - 1;
            if (!boundary && !addressEnd) continue;
            if (unitAt > 0 && b > 0) {
                const uint16_t unit = result.codes[unitAt], before = FirstCode(line, b - 1);
                if (IsLatin(before) || (unit == u'楼' && before == u'号')) SetFirstCode(line, b, unit);
            }
            // The walk goes back from the character before the boundary, or
            // at the end of the address from its last character. It stays
            // inside its own line: the end of the line above is no part of
            // the number that opens this one.
            int splits = 0;
            for (int at = boundary ? b - 1 : b; at >= 0 && offset + at > stopped + 1; --at) {
                const uint16_t c = FirstCode(line, at);
                if (c > 254 && !IsIdeographBesidesOne(c)) continue;
                const PixelRect box = CharBox(line, at);
                const int w = Width(box), h = Height(box);
                const bool stop = IsIdeographBesidesOne(c) ? h > 0 && 100L * w / h < 65
                                                 : w < avgW || 100L * w / AtLeastOne(h) <= aspect;
                if (!stop && SplitAddressChar(line, at, analyser)) {
                    ++splits;
                    continue;
                }
                stopped = offset + at;
                break;
            }
            b += splits;
        }
        offset += CharCount(line);
    }
}

namespace {

// Mean widths of a line's ideographs (but 一) and of its Latin characters
// (but '-'); 0 for a kind the line has none of.
struct AddressCharWidths {
    int ideograph = 0;
    int latin = 0;
};

AddressCharWidths MeasureCharWidths(const LineRecognition &line) {
    long sumC = 0, sumL = 0;
    int countC = 0, countL = 0;
    for (int i = 0; i < CharCount(line); ++i) {
        const uint16_t c = FirstCode(line, i);
        const int w = Width(CharBox(line, i));
        if (c > 255 && c != u'一') {
            sumC += w;
            ++countC;
        } else if (c < 255 && c != u'-') {
            sumL += w;
            ++countL;
        }
    }
    AddressCharWidths widths;
    widths.ideograph = countC ? static_cast<int>(sumC / countC) : 0;
    widths.latin = countL ? static_cast<int>(sumL / countL) : 0;
    return widths;
}

// Character `at` of an address line as the repair rules read it: its code,
// its neighbours' codes (0 beyond the line's ends) and its width.
struct AddressCharView {
    int at = 0;
    int count = 0;  // characters on the line
    uint16_t code = 0, prev = 0, next = 0, afterNext = 0;
    uint16_t lastCode = 0;  // the line's last character
    int width = 0;

    bool IsFirst() const { return at == 0; }
    bool IsLast() const { return at == count - 1; }
    bool Inside() const { return !IsFirst() && !IsLast(); }
};

AddressCharView ViewAt(const LineRecognition &line, int at) {
    AddressCharView v;
    v.at = at;
    v.count = CharCount(line);
    v.code = FirstCode(line, at);
    v.prev = v.IsFirst() ? 0 : FirstCode(line, at - 1);
    v.next = v.IsLast() ? 0 : FirstCode(line, at + 1);
    v.afterNext = at + 2 < v.count ? FirstCode(line, at + 2) : 0;
    v.lastCode = FirstCode(line, v.count - 1);
    v.width = Width(CharBox(line, at));
    return v;
}

// Whether a '(' stands anywhere before character `at`.
bool BracketOpenedBefore(const LineRecognition &line, int at) {
    for (int k = 0; k < at; ++k)
        if (FirstCode(line, k) == u'(') return true;
    return false;
}

// Whether the nearest bracket before character `at` is a '('.
bool InsideBracket(const LineRecognition &line, int at) {
    for (int k = at - 1; k >= 0; --k) {
        const uint16_t b = FirstCode(line, k);
        if (b == u')') return false;
        if (b == u'(') return true;
    }
    return false;
}

// Each rule below looks at one kind of character and says whether the
// character was of its kind (repaired or not); the first rule of the
// character's kind decides.

// '-' and 一: '-' between Latin characters; a doubled dash before a unit is
// one 一; 一 before 号 or 单; else the one whose typical width is nearer.
bool RepairDashOrOne(LineRecognition &line, const AddressCharView &v,
                     const AddressCharWidths &widths) {
    if (v.code != u'-' && v.code != u'一') return false;
    const auto set = [&](uint16_t code) { SetFirstCode(line, v.at, code); };
    const int w = v.width, wC = widths.ideograph, wL = widths.latin;
    const bool beforeUnit = v.afterNext == u'单' || v.afterNext == u'号' || v.afterNext == u'楼';
    if (v.Inside() && IsLatin(v.prev) && IsLatin(v.next)) {
        set(u'-');
    } else if (v.code == u'-' && v.at < v.count - 2 && (v.next == u'-' || v.next == u'一') &&
               beforeUnit) {
        MergeWithNext(line, v.at, u'一');
    } else if (v.Inside() && (v.next == u'号' || v.next == u'单')) {
        set(u'一');
    } else if (wL == 0) {
        if (wC != 0) set(std::abs(w - wC) <= wC / 3 ? u'一' : u'-');
    } else if (wC == 0) {
        set(std::abs(w - wL) > wL / 3 ? u'一' : u'-');
    } else {
        set(std::abs(wC - w) < std::abs(wL - w) ? u'一' : u'-');
    }
    return true;
}

// Letters and marks read for digits of a number, and the reverse.
bool RepairDigitLookalike(LineRecognition &line, const AddressCharView &v) {
    const auto set = [&](uint16_t code) { SetFirstCode(line, v.at, code); };
    switch (v.code) {
    case u'0':
    case u'O':
        if (!v.IsLast() && (IsDigit(v.next) || v.next == u'l' || v.next == u'室')) set(u'0');
        else if (v.Inside() && (IsDigit(v.prev) || v.next == u'l')) set(u'0');
        else if (!v.IsLast()) set(u'O');
        else set(IsDigit(v.prev) ? u'0' : u'O');
        return true;
    case u'I':
    case u'l':
        // A closing bracket at the end of a bracketed part.
        set(v.IsLast() && InsideBracket(line, v.at) ? u')' : u'1');
        return true;
    case u']':
        if (v.IsLast()) return false;
        set(u'1');
        return true;
    case u')':
        if (!BracketOpenedBefore(line, v.at)) set(u'1');
        return true;
    case u'S':
        if (v.IsLast() || v.next != u'楼') return false;
        set(u'5');
        return true;
    case u',':
        if (v.IsLast() || v.next != u'室') return false;
        set(u'1');
        return true;
    case u'彳':
        if (v.IsLast() || !IsDigit(v.next)) return false;
        set(u'1');
        return true;
    case u'Q':
    case u'U':
        if (!v.Inside() || !IsDigit(v.prev) || !IsDigit(v.next)) return false;
        set(u'0');
        return true;
    case u'C':
        // Inside a room or house number near the end of the line.
        if (!v.Inside() || v.at <= v.count - 5 || (v.lastCode != u'室' && v.lastCode != u'号') ||
            !IsDigit(v.prev) || !(IsDigit(v.next) || v.at == v.count - 2))
            return false;
        set(u'0');
        return true;
    default:
        return false;
    }
}

// 十 at an end of the line or beside an ideograph, else '+'.
bool RepairTenOrPlus(LineRecognition &line, const AddressCharView &v) {
    if (v.code != u'十' && v.code != u'+') return false;
    const bool ten = v.IsFirst() || v.IsLast() || v.prev > 254 || v.next > 254;
    SetFirstCode(line, v.at, ten ? u'十' : u'+');
    return true;
}

// The letter of a building before 座: C read as a bracket, B read as 8.
bool RepairBuildingLetter(LineRecognition &line, const AddressCharView &v) {
    if ((v.code == u'(' || v.code == u'<') && !v.IsLast() && v.next == u'座') {
        SetFirstCode(line, v.at, u'C');
        return true;
    }
    if (v.code == u'8' && v.Inside() && v.next == u'座' && v.prev >= 256) {
        SetFirstCode(line, v.at, u'B');
        return true;
    }
    return false;
}

// One character read as two: "()" is a 0, 爿 with 七 and 匕 with what
// stands before it are 北.
bool JoinCharPieces(LineRecognition &line, const AddressCharView &v) {
    if (v.code == u'(' && !v.IsLast() && v.next == u')') {
        MergeWithNext(line, v.at, u'0');
        return true;
    }
    if (v.code == u'爿' && !v.IsLast() && v.next == u'七') {
        MergeWithNext(line, v.at, u'北');
        return true;
    }
    if (v.code == u'匕' && v.at == 1 && v.count > 2 && v.next == u'京') {
        MergeWithNext(line, 0, u'北');
        return true;
    }
    return false;
}

// A postcode label left on the line (邮政编码, 邮编, 邮 before digits), and a
// stray 回 after the closing 号.
bool DropLabelRemnant(LineRecognition &line, const AddressCharView &v) {
    if (v.code == u'邮') {
        if (v.at < v.count - 3 && v.next == u'政' && v.afterNext == u'编' &&
            FirstCode(line, v.at + 3) == u'码') {
            EraseChars(line, v.at, 4);
            return true;
        }
        if (!v.IsLast() && v.next == u'编') {
            EraseChars(line, v.at, 2);
            return true;
        }
        if (!v.IsLast() && IsDigit(v.next)) {
            EraseChars(line, v.at, 1);
            return true;
        }
        return false;
    }
    if (v.code == u'回' && v.IsLast() && v.prev == u'号') {
        EraseChars(line, v.at, 1);
        return true;
    }
    return false;
}

// Separators read as letters: N between the digits of a floor, Z after 区
// before an ideograph.
bool RepairSeparator(LineRecognition &line, const AddressCharView &v) {
    if (v.code == u'N' && v.Inside() && v.lastCode == u'层' && IsDigit(v.prev)) {
        if (IsDigit(v.next)) SetFirstCode(line, v.at, u'\\');
        return true;
    }
    if (v.code == u'Z' && v.Inside() && v.prev == u'区' && v.next > 255) {
        SetFirstCode(line, v.at, u'/');
        return true;
    }
    return false;
}

}  // namespace

void FixAddressChars(LineRecognition &line) {
    const AddressCharWidths widths = MeasureCharWidths(line);
    for (int i = 0; i < CharCount(line); ++i) {
        const AddressCharView v = ViewAt(line, i);
        if (RepairDashOrOne(line, v, widths) || RepairDigitLookalike(line, v) ||
            RepairTenOrPlus(line, v) || RepairBuildingLetter(line, v) || JoinCharPieces(line, v) ||
            DropLabelRemnant(line, v))
            continue;
        RepairSeparator(line, v);
    }
}

void RepairTailDigits(LineRecognition &line, CFieldBase &analyser) {
    const int n = CharCount(line);
    if (n <= 7) return;
    int digits = 0;
    for (int i = n - 1; i >= n - 7; --i) {
        const uint16_t c = FirstCode(line, i);
        if (IsIn(c, kUnitChars)) break;
        if (IsDigit(c)) ++digits;
    }
    const bool closes = FirstCode(line, n - 1) == u')';
    if (!((digits != 6 && digits >= 3) || (digits == 2 && closes))) return;

    // Worked on a copy: the line changes only when six digits come out.
    LineRecognition copy = line;
    int d = 0;
    bool closing = false;
    for (int i = n - 1; i >= n - 7; --i) {
        const uint16_t c = FirstCode(copy, i);
        if (c >= 256 || (c == u'0' && d == 5)) {
            SetConfidence(copy, i, Confidence(copy, i) / 2);
            if (SplitAddressChar(copy, i, analyser)) {
                uint16_t piece[2];
                for (int k = 0; k < 2; ++k) {
                    uint16_t p = FirstCode(copy, i + k);
                    if (p == u'C' || p == u'O' || p == u'Q' || p == u'U') p = u'0';
                    else if (p == u'I' || p == u'l') p = u'1';
                    SetFirstCode(copy, i + k, p);
                    piece[k] = p;
                }
                if (piece[0] == u'(' && closing && d == 5) {
                    // The opening bracket of the postcode: what follows it is
                    // its first digit.
                    if (IsDigit(piece[1])) ++d;
                } else if (IsDigit(piece[0])) {
                    ++d;
                    if (IsDigit(piece[1])) ++d;
                    else if (piece[1] == u')' && i == n - 1) closing = true;
                    else return;
                } else {
                    return;
                }
            }
        } else if (IsDigit(c)) {
            ++d;
        } else if (c == u'C' || c == u'Q' || c == u'U') {
            SetFirstCode(copy, i, u'0');
            ++d;
        } else if (c == u'S') {
            SetFirstCode(copy, i, u'8');
            ++d;
        } else if (c == u')' && i == n - 1) {
            closing = true;
        }
        if (d >= 6) {
            if (closing && FirstCode(copy, CharCount(copy) - 8) != u'(') return;
            line = std::move(copy);
            return;
        }
    }
}

void MarkSeparatorAtWideGap(LineRecognition &line) {
    const int n = CharCount(line);
    const std::pair<int, int> gaps = CharGaps(line);
    const int g = gaps.first, largest = gaps.second;
    if (n < 2 || largest < std::max(3 * g, 20)) return;
    const int wide = std::max(2 * g, 4 * largest / 5);
    for (int j = n - 2; j >= std::max(n / 2, 1); --j) {
        const int gap = CharBox(line, j).left - CharBox(line, j - 1).right;
        if (gap < wide) continue;
        const int lowered = std::abs(Height(CharBox(line, j - 1)));
        const int height = std::abs(Height(CharBox(line, j)));
        if (lowered < height / 2 && j > 2 && FormPair(FirstCode(line, j), FirstCode(line, j - 2))) {
            // A low mark between the two read as something else.
            SetFirstCode(line, j - 1, u'、');
        } else if (FormPair(FirstCode(line, j - 1), FirstCode(line, j))) {
            InsertCharCopy(line, j, j);
            SetFirstCode(line, j, u'、');
        }
        return;
    }
}

const std::vector<CorrectionEntry> &AddressCorrections() {
    static const std::vector<CorrectionEntry> table = [] {
        std::vector<CorrectionEntry> entries;
        for (const AddressCorrectionRow &row : kAddressCorrectionRows)
            entries.push_back(MakeCorrection(row.search, row.replacement, row.already,
                                             row.positions, row.twoCandidates));
        return entries;
    }();
    return table;
}

void CAddressKX::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kChineseAddressKeywords, languageMode);
}

int CAddressKX::CharConfidence(const LineRecognition &line, int charIndex) {
    return PieceConfidence(line, charIndex);
}

FieldCleanup CAddressKX::PostProcessField(RecordSpan records, int first, int last) {
    const int count = static_cast<int>(records.size());
    if (first < 0 || first >= count || last < first || last >= count) return FieldCleanup::Drop();
    FieldCleanup cleanup;
    std::vector<int> members = RunMembers(records, first, last);

    // Lines that are not Chinese leave the run: the first one drops the
    // run's first record, later ones are removed.
    std::vector<int> chinese{first};
    for (size_t k = 1; k < members.size(); ++k) {
        const int m = members[k];
        const bool isChinese = IsChineseLine(Chars(records[static_cast<size_t>(m)]));
        (isChinese ? chinese : cleanup.removed).push_back(m);
    }
    if (!IsChineseLine(Chars(records[static_cast<size_t>(first)]))) {
        cleanup.verdict = FieldVerdict::kDrop;
        return cleanup;
    }
    members = std::move(chinese);

    // A second address in the run stays a candidate of its own.
    members.resize(FindAddressEnd(records, members) + 1);

    CleanAddressStart(records[static_cast<size_t>(first)], *this);
    SplitBeforeUnits(records, members, *this);
    for (int m : members) FixAddressChars(Chars(records[static_cast<size_t>(m)]));
    LineRecognition &tail = Chars(records[static_cast<size_t>(members.back())]);
    RepairTailDigits(tail, *this);
    MarkSeparatorAtWideGap(tail);

    LineRecognition &address = Chars(records[static_cast<size_t>(first)]);
    for (size_t k = 1; k < members.size(); ++k)
        AppendLine(address, Chars(records[static_cast<size_t>(members[k])]));
    if (addresses_) CorrectAddressByDictionary(*addresses_, address);
    CorrectByTable(AddressCorrections(), address);
    cleanup.removed.insert(cleanup.removed.end(), members.begin() + 1, members.end());
    std::sort(cleanup.removed.begin(), cleanup.removed.end());

    const int n = CharCount(address);
    if (n >= 2) {
        const uint16_t c = FirstCode(address, n - 1);
        if (c <= 255 && !IsDigit(c) && !IsUpper(c) && c != u'#' && c != u')' && c != u']')
            EraseChars(address, n - 1, 1);
    }
    // Nothing left of the address (every character was a speck or a
    // label): no field.
    if (CharCount(address) == 0) cleanup.verdict = FieldVerdict::kDrop;
    return cleanup;
}

void CAddressEN::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kEnglishAddressKeywords, languageMode);
}

namespace {

int MeanConfidence(const LineRecognition &line) {
    const int n = CharCount(line);
    long sum = 0;
    for (int i = 0; i < n; ++i) sum += Confidence(line, i);
    return n ? static_cast<int>(sum / n) : 0;
}

// Line assignment copies a line that both the Chinese and the English
// address keywords take (an "Addr:" label before a Chinese address) into one
// candidate of each. The line is one address: the English reading gives way
// when the Chinese candidate's reading of the same line is a Chinese line
// and is read more confidently than the English one.
bool ReadBetterAsChineseAddress(RecordSpan records, int index) {
    const LineResult &own = records[static_cast<size_t>(index)].primaryLine;
    const int ownConfidence = MeanConfidence(own.recognition);
    for (size_t k = 0; k < records.size(); ++k) {
        const FieldRecord &other = records[k];
        if (static_cast<int>(k) == index || other.fieldType != kFieldAddress) continue;
        const LineResult &line = other.primaryLine;
        const bool sameLine = std::abs(line.rect.top - own.rect.top) <= 2 && std::abs(line.rect.bottom - own.rect.bottom) <= 2 &&
                              std::min(line.rect.right, own.rect.right) > std::max(line.rect.left, own.rect.left);
        if (sameLine && CharCount(line.recognition) > 0 && IsChineseLine(line.recognition) &&
            MeanConfidence(line.recognition) > ownConfidence)
            return true;
    }
    return false;
}

}  // namespace

FieldCleanup CAddressEN::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last || !CFieldBase::PostProcessField(records, first, last).Kept())
        return FieldCleanup::Drop();
    if (ReadBetterAsChineseAddress(records, first)) return FieldCleanup::Drop();
    // An e-mail or web locator is no address, whatever words it holds.
    const KXString text = LineText(Chars(records[static_cast<size_t>(first)]));
    if (text.find(u'@') != KXString::npos || text.find(KX_TEXT("www")) != KXString::npos)
        return FieldCleanup::Drop();
    // Nor is a line read mostly as signs (a Chinese line read as Latin).
    int letters = 0, marks = 0;
    for (KXChar c : text) {
        if (c == u' ') continue;
        if (IsLetter(c)) ++letters;
        else ++marks;
    }
    if (3 * letters < letters + marks) return FieldCleanup::Drop();
    if (languageMode == kEnglishLanguageMode) NormaliseAddressCase(Chars(records[static_cast<size_t>(first)]));
    return FieldCleanup::Keep();
}

namespace {

bool IsContactField(int type) {
    return type == kFieldEmail || type == kFieldWebsite || type == kFieldMobile || type == kFieldFax;
}

// A line starting under `above`, no more than a line's height away, and
// sharing at least half of the narrower one's width with it.
bool PrintedUnder(const TextLine &above, const TextLine &line) {
    const int h = std::max(above.rect.bottom - above.rect.top, 1);
    const int gap = line.rect.top - above.rect.bottom;
    const int overlap = std::min(line.rect.right, above.rect.right) - std::max(line.rect.left, above.rect.left);
    const int narrower = std::min(line.rect.right - line.rect.left, above.rect.right - above.rect.left);
    return line.rect.top > above.rect.top && gap >= -(h / 2) && gap <= h && 2 * overlap >= narrower;
}

// The record other than `self` read from `line` (candidates.size() when none).
size_t RecordOfLine(const std::vector<FieldRecord> &candidates, size_t self, const TextLine &line) {
    for (size_t k = 0; k < candidates.size(); ++k) {
        const PixelRect &r = candidates[k].primaryLine.rect;
        const int vertical = std::min(r.bottom, line.rect.bottom) - std::max(r.top, line.rect.top);
        const int horizontal = std::min(r.right, line.rect.right) - std::max(r.left, line.rect.left);
        if (k != self && 2 * vertical > line.rect.bottom - line.rect.top && horizontal > 0) return k;
    }
    return candidates.size();
}

void AppendSeparated(LineRecognition &to, const LineRecognition &from) {
    const int n = CharCount(to);
    PixelRect at = n ? CharBox(to, n - 1) : PixelRect{0, 0, 1, 1};
    at.left = at.right;
    CharResult mark;
    mark.box = at;
    if (n && FirstCode(to, n - 1) != u',') {
        mark.codes[0] = u',';
        InsertChar(to, CharCount(to), at, mark, CharChoice{});
    }
    mark.codes[0] = u' ';
    InsertChar(to, CharCount(to), at, mark, CharChoice{});
    AppendLine(to, from);
}

// The reading of a card line with the address's settings, words spaced and
// cased as NormaliseAddressCase leaves them.
LineResult ReadAsAddress(CLineReader &reader, const FieldRecord &address, const TextLine &line) {
    LineResult reading = address.secondaryLine;
    reading.AssignLayout(line);
    reader.Read(reading);
    NormaliseAddressCase(reading.recognition);
    return reading;
}

// Takes in the line printed right over the address when it opens one (a
// room, unit or floor); the record read from it, if any, goes.
void TakeLineAbove(CLineReader &reader, std::vector<FieldRecord> &candidates, size_t &i,
                   const std::vector<LineResult> &lines) {
    const TextLine first = candidates[i].primaryLine;
    const LineResult *over = nullptr;
    for (const LineResult &line : lines)
        if (PrintedUnder(line, first) && (!over || line.rect.top > over->rect.top)) over = &line;
    if (!over) return;
    const size_t holder = RecordOfLine(candidates, i, *over);
    const bool held = holder < candidates.size();
    if (held && (IsContactField(candidates[holder].fieldType) || candidates[holder].fieldType == kFieldAddressEN))
        return;
    LineResult reading = ReadAsAddress(reader, candidates[i], *over);
    EraseChars(reading.recognition, 0, AddressLabelLength(CharText(reading.recognition)));
    if (!StartsEnglishAddress(CharText(reading.recognition))) return;
    AppendSeparated(reading.recognition, Chars(candidates[i]));
    Chars(candidates[i]) = reading.recognition;
    if (held) {
        candidates.erase(candidates.begin() + static_cast<long>(holder));
        if (holder < i) --i;
    }
}

}  // namespace

void NormaliseAddressCase(LineRecognition &line) {
    const KXString read = CharText(line);
    NormaliseLatinCase(line);
    const int n = CharCount(line);
    // Where each character was in the reading; -1 for spaces put in.
    std::vector<int> origin(static_cast<size_t>(n), -1);
    size_t j = 0;
    for (int k = 0; k < n && j < read.size(); ++k)
        if (FirstCode(line, k) != u' ' || read[j] == u' ') origin[static_cast<size_t>(k)] = static_cast<int>(j++);
    const auto separates = [&](int k) { return FirstCode(line, k) == u' ' || FirstCode(line, k) == u','; };
    for (int a = 0; a < n;) {
        if (separates(a)) { ++a; continue; }
        int b = a;
        while (b < n && !separates(b)) ++b;
        bool digit = false, capitals = true;
        for (int k = a; k < b; ++k) {
            const int o = origin[static_cast<size_t>(k)];
            const uint16_t c = o < 0 ? 0 : read[static_cast<size_t>(o)];
            digit = digit || (c >= u'0' && c <= u'9');
            capitals = capitals && c >= u'A' && c <= u'Z';
        }
        if (digit || (capitals && b - a >= 2 && b - a <= 3))
            for (int k = a; k < b; ++k)
                if (origin[static_cast<size_t>(k)] >= 0) SetFirstCode(line, k, read[static_cast<size_t>(origin[static_cast<size_t>(k)])]);
        a = b;
    }
}

void JoinEnglishAddressLines(CLineReader &reader, std::vector<FieldRecord> &candidates,
                             const std::vector<LineResult> &lines) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].fieldType != kFieldAddressEN) continue;
        EraseChars(Chars(candidates[i]), 0, AddressLabelLength(CharText(Chars(candidates[i]))));
        if (!StartsEnglishAddress(CharText(Chars(candidates[i])))) TakeLineAbove(reader, candidates, i, lines);
        TextLine above = candidates[i].primaryLine;
        for (int joined = 1; joined < kMaxEnglishAddressLines; ++joined) {
            const LineResult *under = nullptr;
            for (const LineResult &line : lines)
                if (PrintedUnder(above, line) && (!under || line.rect.top < under->rect.top)) under = &line;
            if (!under) break;
            const size_t holder = RecordOfLine(candidates, i, *under);
            const bool held = holder < candidates.size();
            if (held && IsContactField(candidates[holder].fieldType)) break;

            const KXString sofar = CharText(Chars(candidates[i]));
            const bool afterComma = !sofar.empty() && sofar.back() == u',';
            LineResult reading;
            if (held && candidates[holder].fieldType == kFieldAddressEN) {
                reading = candidates[holder].secondaryLine;
            } else {
                reading = ReadAsAddress(reader, candidates[i], *under);
                if (!ContinuesEnglishAddress(CharText(reading.recognition), afterComma)) break;
            }
            // A rule or a stray mark in front of the line ("| Austin, TX") goes.
            EraseChars(reading.recognition, 0, AddressLabelLength(CharText(reading.recognition)));
            AppendSeparated(Chars(candidates[i]), reading.recognition);
            above = *under;
            if (held) {
                candidates.erase(candidates.begin() + static_cast<long>(holder));
                if (holder < i) --i;
            }
        }
    }
}
