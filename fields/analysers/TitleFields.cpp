/*
 * Finds and cleans job titles on card lines. The Chinese and English keyword tables feed the
 * BuildKeywords methods of CTitle and CTitleEN, filtered by language mode. PostProcessField cleans
 * a kept one-record title: in mode 1 it applies the correction table, drops stray end marks, turns
 * small marks into separators and trims brackets and separators, and in English mode it normalises
 * Latin case. In both analysers a title that ends like a company name is handed over to the
 * company field. SplitTitleLine cuts a title line holding two titles at the one point allowed by
 * bracket, gap or height rules, and asks for both parts to be scored again when either is short.
 */
#include "fields/analysers/TitleFields.h"

#include <algorithm>
#include <cstdlib>

#include "fields/analysers/CompanyFields.h"
#include "fields/analysers/NameFields.h"
#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"
#include "platform/CharClasses.h"

namespace {

using namespace KeywordPlace;

// Rows of the Chinese title list that every mode but 2 adds.
constexpr int kUnlessMode2 = -2;

// Chinese analyser: rows 6..107 (Chinese words) in mode 1, rows 108..127
// (English words) unless mode 2. No title word carries edge rules.
const KeywordRow kTitleKeywords[] = {
    // text           mode         group norm start end place     score rules   #
    {"MBA",           0,             0, 0,   0, 0, kEnd,            10, ""},  // 1
    {"COO",           0,             1, 0,   0, 0, kStartOrEnd,      7, ""},  // 2
    {"CFO",           0,             2, 0,   0, 0, kAnywhere,       10, ""},  // 3
    {"CTO",           0,             3, 0,   0, 0, kAnywhere,        6, ""},  // 4
    {"CEO",           0,             4, 0,   0, 0, kAnywhere,        6, ""},  // 5
    {"经理",            1,             5, 1,   0, 0, kInsideOrEnd,    10, ""},  // 6
    {"副理",            1,             5, 1,   0, 0, kInsideOrEnd,    10, ""},  // 7
    {"总*理",           1,             5, 1,   0, 0, kStartOrEnd,     10, ""},  // 8
    {"总经*",           1,             5, 1,   0, 0, kStartOrEnd,     10, ""},  // 9
    {"高级项目经*",        1,             5, 1,   0, 0, kStart,          10, ""},  // 10
    {"教授",            1,             6, 1,   0, 0, kAnywhere,       10, ""},  // 11
    {"专家",            1,             7, 1,   0, 0, kEnd,            10, ""},  // 12
    {"助理",            1,             8, 1,   0, 0, kEnd,            10, ""},  // 13
    {"工程",            1,             9, 1,   0, 1, kEnd,            10, ""},  // 14
    {"主任",            1,            10, 1,   0, 0, kInsideOrEnd,    10, ""},  // 15
    {"总监",            1,            11, 1,   0, 0, kAnywhere,       10, ""},  // 16
    {"总裁",            1,            12, 1,   0, 0, kEnd,            10, ""},  // 17
    {"主编",            1,            13, 1,   0, 0, kEnd,            10, ""},  // 18
    {"董事",            1,            14, 1,   0, 0, kEnd,            10, ""},  // 19
    {"书记",            1,            15, 1,   0, 0, kInsideOrEnd,    10, ""},  // 20
    {"秘书",            1,            16, 1,   0, 0, kStartOrEnd,     10, ""},  // 21
    {"代表",            1,            17, 1,   0, 0, kEnd,            10, ""},  // 22
    {"员",             1,            18, 1,   0, 0, kEnd,            10, ""},  // 23
    {"专员",            1,            18, 1,   0, 0, kInsideOrEnd,     6, ""},  // 24
    {"策划",            1,            19, 1,   0, 0, kEnd,            10, ""},  // 25
    {"师",             1,            20, 1,   0, 0, kEnd,            10, ""},  // 26
    {"副总",            1,            21, 1,   0, 0, kAnywhere,       10, ""},  // 27
    {"硕士",            1,            22, 1,   0, 0, kAnywhere,       10, ""},  // 28
    {"博士",            1,            23, 1,   0, 0, kAnywhere,       10, ""},  // 29
    {"博士后",           1,            24, 1,   0, 0, kInsideOrEnd,    10, ""},  // 30
    {"院士",            1,            25, 1,   0, 0, kAnywhere,       10, ""},  // 31
    {"理事",            1,            26, 1,   0, 0, kEnd,            10, ""},  // 32
    {"支持",            1,            27, 1,   0, 0, kEnd,            10, ""},  // 33
    {"编辑",            1,            28, 1,   0, 0, kAnywhere,       10, ""},  // 34
    {"顾问",            1,            29, 1,   0, 0, kInsideOrEnd,    10, ""},  // 35
    {"产品顾*司",         1,            29, 1,   0, 0, kInsideOrEnd,    10, ""},  // 36
    {"编审",            1,            30, 1,   0, 0, kEnd,            10, ""},  // 37
    {"管",             1,            31, 1,   0, 0, kEnd,            10, ""},  // 38
    {"长",             1,            32, 1,  -3, 0, kEnd,            10, ""},  // 39
    {"*事长",           1,            33, 1,   0, 0, kInsideOrEnd,    10, ""},  // 40
    {"董*长",           1,            33, 1,   0, 0, kInsideOrEnd,    10, ""},  // 41
    {"董事*",           1,            33, 1,   0, 0, kInsideOrEnd,    10, ""},  // 42
    {"处长",            1,            34, 1,   0, 0, kInsideOrEnd,    10, ""},  // 43
    {"社长",            1,            35, 1,   0, 0, kInsideOrEnd,    10, ""},  // 44
    {"校长",            1,            36, 1,   0, 0, kInsideOrEnd,    10, ""},  // 45
    {"部长",            1,            37, 1,   0, 0, kInsideOrEnd,    10, ""},  // 46
    {"局长",            1,            38, 1,   0, 0, kInsideOrEnd,    10, ""},  // 47
    {"行长",            1,            39, 1,   0, 0, kInsideOrEnd,    10, ""},  // 48
    {"院长",            1,            40, 1,   0, 0, kInsideOrEnd,    10, ""},  // 49
    {"馆长",            1,            41, 1,   0, 0, kAnywhere,       10, ""},  // 50
    {"台长",            1,            42, 1,   0, 0, kAnywhere,       10, ""},  // 51
    {"站长",            1,            43, 1,   0, 0, kAnywhere,       10, ""},  // 52
    {"所长",            1,            44, 1,   0, 0, kAnywhere,       10, ""},  // 53
    {"组长",            1,            45, 1,   0, 0, kAnywhere,       10, ""},  // 54
    {"市长",            1,            46, 1,   0, 0, kEnd,            10, ""},  // 55
    {"会长",            1,            47, 1,   0, 0, kEnd,            10, ""},  // 56
    {"首席",            1,            48, 1,   0, 0, kStartOrInside,  10, ""},  // 57
    {"高工",            1,            49, 1,   0, 0, kEnd,            10, ""},  // 58
    {"总工",            1,            50, 1,   0, 0, kEnd,            10, ""},  // 59
    {"记者",            1,            51, 1,   0, 0, kEnd,            10, ""},  // 60
    {"销售",            1,            52, 1,   0, 0, kEnd,            10, ""},  // 61
    {"常委",            1,            53, 1,   0, 0, kInsideOrEnd,    10, ""},  // 62
    {"伙人",            1,            54, 1,   0, 0, kEnd,            10, ""},  // 63
    {"片人",            1,            55, 1,   0, 0, kEnd,            10, ""},  // 64
    {"制*人",           1,            55, 1,   0, 0, kEnd,            10, ""},  // 65
    {"持人",            1,            56, 1,   0, 0, kEnd,            10, ""},  // 66
    {"主*人",           1,            56, 1,   0, 0, kEnd,            10, ""},  // 67
    {"办人",            1,            57, 1,   0, 0, kInsideOrEnd,    10, ""},  // 68
    {"人",             1,            58, 1,  -3, 0, kEnd,            10, ""},  // 69
    {"团队",            1,            59, 1,   0, 0, kEnd,            10, ""},  // 70
    {"导演",            1,            60, 1,   0, 0, kEnd,            10, ""},  // 71
    {"主办",            1,            61, 1,   0, 0, kEnd,            10, ""},  // 72
    {"者",             1,            62, 1,  -4, 0, kEnd,            10, ""},  // 73
    {"业务",            1,            63, 1,   0, 0, kEnd,            10, ""},  // 74
    {"司长",            1,            64, 1,   0, 0, kEnd,            10, ""},  // 75
    {"合伙人",           1,            65, 1,   0, 0, kEnd,            10, ""},  // 76
    {"代理",            1,            66, 1,   0, 0, kEnd,            10, ""},  // 77
    {"总编",            1,            67, 1,   0, 0, kEnd,            10, ""},  // 78
    {"研究生",           1,            68, 1,   0, 0, kEnd,            10, ""},  // 79
    {"主席",            1,            69, 1,   0, 0, kEnd,            10, ""},  // 80
    {"主委",            1,            70, 1,   0, 0, kEnd,            10, ""},  // 81
    {"监理",            1,            71, 1,   0, 0, kEnd,            10, ""},  // 82
    {"研究员",           1,            72, 1,   0, 0, kAnywhere,       10, ""},  // 83
    {"博导",            1,            73, 1,   0, 0, kAnywhere,       10, ""},  // 84
    {"发明人",           1,            74, 1,   0, 0, kAnywhere,       10, ""},  // 85
    {"总括",            1,            75, 1,   0, 0, kAnywhere,       10, ""},  // 86
    {"副\\S",          1,            76, 1,   0, 0, kStart,           6, ""},  // 87
    {"管理*",           1,            77, 1,   0, 0, kAnywhere,       10, ""},  // 88
    {"监控**",          1,            78, 1,   0, 0, kAnywhere,       10, ""},  // 89
    {"经}*",           1,            79, 1,   0, 0, kStartOrInside,   6, ""},  // 90
    {"客服",            1,            80, 1,   0, 0, kStartOrInside,   6, ""},  // 91
    {"客**监",          1,            80, 1,   0, 0, kEnd,             6, ""},  // 92
    {"软件",            1,            81, 1,   0, 0, kEnd,             6, ""},  // 93
    {"律师",            1,            82, 1,   0, 0, kEnd,             6, ""},  // 94
    {"编导",            1,            83, 1,   0, 0, kEnd,             6, ""},  // 95
    {"商务",            1,            84, 1,   0, 0, kEnd,             6, ""},  // 96
    {"学士",            1,            85, 1,   0, 0, kEnd,             6, ""},  // 97
    {"学者",            1,            86, 1,   0, 0, kEnd,             6, ""},  // 98
    {"科长",            1,            87, 1,   0, 0, kAnywhere,        6, ""},  // 99
    {"工程师",           1,            88, 1,   0, 0, kAnywhere,        6, ""},  // 100
    {"业务*展",          1,            89, 1,   0, 0, kEnd,             6, ""},  // 101
    {"采购",            1,            90, 1,   0, 0, kStartOrEnd,      6, ""},  // 102
    {"董秘",            1,            91, 1,   0, 0, kAnywhere,        6, ""},  // 103
    {"负责人",           1,            92, 1,   0, 0, kAnywhere,       10, ""},  // 104
    {"经纪人",           1,            93, 1,   0, 0, kAnywhere,       10, ""},  // 105
    {"创始人",           1,            94, 1,   0, 0, kAnywhere,       10, ""},  // 106
    {"策划人",           1,            95, 1,   0, 0, kAnywhere,       10, ""},  // 107
    {"nager",         kUnlessMode2,   5, 1,   0, 0, kAnywhere,       10, ""},  // 108
    {"President",     kUnlessMode2,   6, 1,   0, 0, kAnywhere,       10, ""},  // 109
    {"rector",        kUnlessMode2,   7, 1,   0, 0, kInsideOrEnd,    10, ""},  // 110
    {"Partner",       kUnlessMode2,   8, 1,   0, 0, kAnywhere,       10, ""},  // 111
    {"ineer",         kUnlessMode2,   9, 1,   0, 0, kStartOrEnd,     10, ""},  // 112
    {"Supervisor",    kUnlessMode2,  10, 1,   0, 0, kAnywhere,       10, ""},  // 113
    {"cer",           kUnlessMode2,  11, 1,  -2, 0, kEnd,            10, ""},  // 114
    {"Chairman",      kUnlessMode2,  12, 1,  -2, 0, kAnywhere,       10, ""},  // 115
    {"Chair",         kUnlessMode2,  12, 1,   0, 0, kStart,          10, ""},  // 116
    {"Master",        kUnlessMode2,  13, 1,  -2, 0, kAnywhere,       10, ""},  // 117
    {"Professor",     kUnlessMode2,  14, 1,   0, 0, kAnywhere,       10, ""},  // 118
    {"V.P",           kUnlessMode2,  15, 1,   0, 0, kAnywhere,       10, ""},  // 119
    {"ph.D",          kUnlessMode2,  16, 1,   0, 0, kAnywhere,       10, ""},  // 120
    {"consultant",    kUnlessMode2,  17, 1,   0, 0, kAnywhere,       10, ""},  // 121
    {"Associate",     kUnlessMode2,  18, 1,   0, 0, kStart,          10, ""},  // 122
    {"archer",        kUnlessMode2,  19, 1,   0, 0, kEnd,            10, ""},  // 123
    {"ator",          kUnlessMode2,  20, 1,   0, 0, kEnd,            10, ""},  // 124
    {"assistant",     kUnlessMode2,  21, 1,   0, 0, kEnd,            10, ""},  // 125
    {"secretary",     kUnlessMode2,  22, 1,   0, 0, kEnd,            10, ""},  // 126
    {"attorney",      kUnlessMode2,  23, 1,   0, 0, kEnd,            10, ""},  // 127
};

// English analyser: rows 6..27 in mode 3.
const KeywordRow kTitleENKeywords[] = {
    // text           mode         group norm start end place   score rules   #
    {"MBA",           0,             0, 0,   0, 0, kEnd,          10, ""},  // 1
    {"COO",           0,             1, 0,   0, 0, kAnywhere,     10, ""},  // 2
    {"CFO",           0,             2, 0,   0, 0, kAnywhere,     10, ""},  // 3
    {"CTO",           0,             3, 0,   0, 0, kAnywhere,      6, ""},  // 4
    {"CEO",           0,             4, 0,   0, 0, kAnywhere,      6, ""},  // 5
    {"nager",         3,             5, 1,   0, 0, kAnywhere,     10, ""},  // 6
    {"President",     3,             6, 1,   0, 0, kAnywhere,     10, ""},  // 7
    {"rector",        3,             7, 1,   0, 0, kInsideOrEnd,  10, ""},  // 8
    {"Partner",       3,             8, 1,   0, 0, kAnywhere,     10, ""},  // 9
    {"ineer",         3,             9, 1,   0, 0, kStartOrEnd,   10, ""},  // 10
    {"Supervisor",    3,            10, 1,   0, 0, kAnywhere,     10, ""},  // 11
    {"cer",           3,            11, 1,  -2, 0, kEnd,          10, ""},  // 12
    {"Chairman",      3,            12, 1,  -2, 0, kAnywhere,     10, ""},  // 13
    {"Chair",         3,            12, 1,   0, 0, kStart,        10, ""},  // 14
    {"Master",        3,            13, 1,  -2, 0, kAnywhere,     10, ""},  // 15
    {"Professor",     3,            14, 1,   0, 0, kAnywhere,     10, ""},  // 16
    {"V.P",           3,            15, 1,   0, 0, kAnywhere,     10, ""},  // 17
    {"ph.D",          3,            16, 1,   0, 0, kAnywhere,     10, ""},  // 18
    {"consultant",    3,            17, 1,   0, 0, kAnywhere,     10, ""},  // 19
    {"Associate",     3,            18, 1,   0, 0, kStart,        10, ""},  // 20
    {"archer",        3,            19, 1,   0, 0, kEnd,          10, ""},  // 21
    {"ator",          3,            20, 1,   0, 0, kEnd,          10, ""},  // 22
    {"assistant",     3,            21, 1,   0, 0, kEnd,          10, ""},  // 23
    {"secretary",     3,            22, 1,   0, 0, kEnd,          10, ""},  // 24
    {"attorney",      3,            23, 1,   0, 0, kEnd,          10, ""},  // 25
    {"PMP",           3,            24, 1,   0, 0, kEnd,          10, ""},  // 26
    {"Designer",      3,            25, 1,   0, 0, kEnd,          10, ""},  // 27
    {"Executive",     3,            26, 1,   0, 0, kEnd,          10, ""},  // 28
    {"Analyst",       3,            27, 1,   0, 0, kEnd,          10, ""},  // 29
    {"Associate",     3,            18, 1,   0, 0, kEnd,          10, ""},  // 30
    {"Head of",       3,            28, 1,   0, 0, kStart,        10, ""},  // 31
    {"Headof",        3,            28, 1,   0, 0, kStart,        10, ""},  // 32
    {"Controller",    3,            29, 1,   0, 0, kEnd,          10, ""},  // 33
    {"Founder",       3,            30, 1,   0, 0, kAnywhere,     10, ""},  // 34
    {"Specialist",    3,            31, 1,   0, 0, kEnd,          10, ""},  // 35
    {"Accountant",    3,            32, 1,   0, 0, kEnd,          10, ""},  // 36
};

// One misreading rule: MakeCorrection turns each row into a CorrectionEntry. TitleCorrections
// keeps the rows in table order, and the placeholder pairs described below rely on that order.
struct CorrectionRow {
    // Text to look for in the recognised title.
    const char *search;
    // Text written in place of a match.
    const char *replacement;
    const char *alreadyCorrect;  // "": no exception
    // A KeywordPlace value (kEnd, kAnywhere, ...) saying where in the line a match may stand.
    int positions;
    // Stored as 0 or 1 and passed to MakeCorrection as a bool; only row 36 uses 0.
    int twoCandidates;
};

// Rows 2-8 keep 营业部, 行业部 and 作业部 away from row 5 by rewriting them
// to placeholders and back; rows 14 and 21 do the same for 总代理 against
// row 15.
const CorrectionRow kTitleCorrectionRows[] = {
    // search       replacement      already correct  place      two   #
    {"董*长",         "董事长",           "",          kStartOrEnd,    1},  // 1
    {"营业部",         "营营部",           "",          kEnd,           1},  // 2
    {"行业部",         "行行部",           "",          kEnd,           1},  // 3
    {"作业部",         "作作部",           "",          kEnd,           1},  // 4
    {"*业部",         "事业部",           "",          kEnd,           1},  // 5
    {"作作部",         "作业部",           "",          kEnd,           1},  // 6
    {"行行部",         "行业部",           "",          kEnd,           1},  // 7
    {"营营部",         "营业部",           "",          kEnd,           1},  // 8
    {"工*师",         "工程师",           "",          kEnd,           1},  // 9
    {"*程师",         "工程师",           "",          kEnd,           1},  // 10
    {"高级工程*",       "高级工程师",         "",          kEnd,           1},  // 11
    {"产晶",          "产品",            "",          kStartOrInside, 1},  // 12
    {"商晶",          "商品",            "",          kStartOrInside, 1},  // 13
    {"总代理",         "总代代",           "",          kEnd,           1},  // 14
    {"总*理",         "总经理",           "",          kEnd,           1},  // 15
    {"总经*",         "总经理",           "",          kEnd,           1},  // 16
    {"急经理",         "总经理",           "",          kEnd,           1},  // 17
    {"皂经理",         "总经理",           "",          kEnd,           1},  // 18
    {"忘经理",         "总经理",           "",          kEnd,           1},  // 19
    {"副*经理",        "副总经理",          "",          kEnd,           1},  // 20
    {"总代代",         "总代理",           "",          kEnd,           1},  // 21
    {"*裁",          "总裁",            "",          kEnd,           1},  // 22
    {"*监",          "总监",            "",          kEnd,           1},  // 23
    {"技*总监",        "技术总监",          "",          kEnd,           1},  // 24
    {"土任",          "主任",            "",          kAnywhere,      1},  // 25
    {"*主任",         "副主任",           "",          kStart,         1},  // 26
    {"顾向",          "顾问",            "",          kAnywhere,      1},  // 27
    {"顾间",          "顾问",            "",          kAnywhere,      1},  // 28
    {"顾闷",          "顾问",            "",          kAnywhere,      1},  // 29
    {"颐问",          "顾问",            "",          kAnywhere,      1},  // 30
    {"颇问",          "顾问",            "",          kAnywhere,      1},  // 31
    {"*目经理",        "项目经理",          "",          kAnywhere,      1},  // 32
    {"项目经**",       "项目经理",          "",          kEnd,           1},  // 33
    {"项*经理",        "项目经理",          "",          kEnd,           1},  // 34
    {"经理助**",       "经理助理",          "",          kEnd,           1},  // 35
    {"*展经理",        "发展经理",          "拓展经理",      kAnywhere,      0},  // 36
    {"铺售",          "销售",            "",          kAnywhere,      1},  // 37
    {"邰",           "部",             "",          kInsideOrEnd,   1},  // 38
    {"金*产品部",       "金融产品部",         "",          kEnd,           1},  // 39
    {"销*经理",        "销售经理",          "",          kEnd,           1},  // 40
    {"博土",          "博士",            "",          kEnd,           1},  // 41
    {"客尸",          "客户",            "",          kAnywhere,      1},  // 42
    {"离级",          "高级",            "",          kStartOrInside, 1},  // 43
    {"台作",          "合作",            "",          kAnywhere,      1},  // 44
};

// Linear scan of a zero-terminated UTF-16 set. An empty set matches nothing.
bool OneOf(uint16_t code, const char16_t *set) {
    for (; *set; ++set)
        if (code == static_cast<uint16_t>(*set)) return true;
    return false;
}

// Box extents as differences of edges, used for the size comparisons below.
int Width(const PixelRect &b) { return b.right - b.left; }
int Height(const PixelRect &b) { return b.bottom - b.top; }

// A first or last character that stands apart by the widest gap of the line
// is a stray mark (a logo edge, a bullet), unless it opens a bracket.
void DropStrayEnds(LineRecognition &line, int averageWidth, int averageHeight) {
    const int n = CharCount(line);
    // Lines of two characters or fewer are left whole, so a short title is never cut down to one
    // character.
    if (n <= 2) return;
    const std::pair<int, int> gaps = CharGaps(line);
    const int largest = gaps.second;
    // Threshold: the larger of twice the first value CharGaps reports and the smaller average
    // dimension. With a first value of 5 and an average of 20x24 pixels, h = max(10, 20) = 20, so
    // only a largest gap above 20 drops anything.
    const int h = std::max(2 * gaps.first, std::min(averageWidth, averageHeight));
    if (largest <= h) return;
    // The first character goes only when its own gap to the second is the largest one. Both ends
    // can go when both gaps tie for largest.
    const bool dropFirst = CharBox(line, 1).left - CharBox(line, 0).right == largest &&
                           FirstCode(line, 0) != u'(';
    const bool dropLast = CharBox(line, n - 1).left - CharBox(line, n - 2).right == largest &&
                          FirstCode(line, n - 2) != u'(';
    // The last character is erased before the first, so index n - 1 still names it. Erasing index
    // 0 first would shift every index down by one.
    if (dropLast) EraseChars(line, n - 1, 1);
    if (dropFirst) EraseChars(line, 0, 1);
}

// Small marks between titles ("经理·工程师") are separators: Chinese ones
// read as '、', and two in a row as one '/'.
void MarkSeparators(LineRecognition &line, int averageWidth, int averageHeight) {
    // A separator is narrower than half the average width and at most 70% of the average height.
    // With an average of 20x30 pixels, an 8x20 box qualifies (16 < 20, 200 <= 210).
    const auto isSeparator = [&](int i) {
        const PixelRect b = CharBox(line, i);
        return 2 * Width(b) < averageWidth && 10 * Height(b) <= 7 * averageHeight;
    };
    // Characters 0 and 1 are never examined. CharCount is read again on each pass because erasing
    // shrinks the line.
    for (int i = 2; i < CharCount(line); ++i) {
        if (!isSeparator(i)) continue;
        // A pair of marks becomes a single '/': the first is rewritten and the second removed. The
        // loop then moves on to the character that followed the pair.
        if (i + 1 < CharCount(line) && isSeparator(i + 1)) {
            SetFirstCode(line, i, u'/');
            EraseChars(line, i + 1, 1);
            continue;
        }
        // Only codes above 0xFF are turned into '、'. ASCII and Latin-1 marks such as '.' keep
        // their reading.
        const uint16_t c = FirstCode(line, i);
        if (c > 0xFF && c != u'、') SetFirstCode(line, i, u'、');
    }
}

// A separator left at either end, and brackets around the whole title, go.
void TrimTitle(LineRecognition &line) {
    // Comma, slash and full stop count as end separators; '、' does not.
    const char16_t *separators = u",/.";
    int n = CharCount(line);
    // The trailing separator is removed before the bracket test, so "(经理)." loses the '.', then
    // both brackets, leaving "经理".
    if (n > 0 && OneOf(FirstCode(line, n - 1), separators)) EraseChars(line, --n, 1);
    if (n >= 2) {
        const uint16_t open = FirstCode(line, 0), close = FirstCode(line, n - 1);
        // Brackets are removed only as a matching pair around the whole line, and only for '('
        // with ')' or '[' with ']'.
        if ((open == u'(' && close == u')') || (open == u'[' && close == u']')) {
            EraseChars(line, n - 1, 1);
            EraseChars(line, 0, 1);
            n -= 2;
        }
    }
    // The leading separator is tested after the brackets are gone, so a separator just inside an
    // opening bracket is removed too. A trailing one exposed by removing ')' is not.
    if (n > 0 && OneOf(FirstCode(line, 0), separators)) EraseChars(line, 0, 1);
}

// The integer mean of the considered gaps and the largest of them. A tiny
// gap between characters of very different heights (a dot beside a letter)
// is not considered.
struct TitleGaps {
    std::vector<int> at;  // character index after each considered gap
    // Pixel width of each considered gap, parallel to `at`. It can be negative where boxes
    // overlap.
    std::vector<int> value;
    int mean = 0, largest = 0;
};

// Gaps are taken before characters 1 through n - 2. A line of two characters or fewer yields no
// gaps, with mean and largest left at 0.
TitleGaps MeasureGaps(const LineRecognition &rec) {
    TitleGaps gaps;
    const int n = CharCount(rec);
    long sum = 0;
    for (int k = 1; k <= n - 2; ++k) {
        const PixelRect a = CharBox(rec, k - 1), b = CharBox(rec, k);
        const int gap = b.left - a.right;
        const int ha = Height(a), hb = Height(b);
        // A gap is skipped only when it is at most one pixel and the shorter box is under a third
        // of the taller. Heights 8 and 30 are skipped (24 < 30); heights 10 and 30 are kept.
        if (gap <= 1 && 3L * std::min(ha, hb) < std::max(ha, hb)) continue;
        // The first considered gap sets largest outright, so negative gaps are handled correctly.
        gaps.largest = gaps.at.empty() ? gap : std::max(gaps.largest, gap);
        gaps.at.push_back(k);
        gaps.value.push_back(gap);
        sum += gap;
    }
    // The sum is kept in a long and the mean truncates toward zero. Gaps 3, 4 and 4 give a mean of
    // 3.
    if (!gaps.at.empty()) gaps.mean = static_cast<int>(sum / static_cast<long>(gaps.at.size()));
    return gaps;
}

// Where characters of one height give way to characters of another: groups
// by height in reading order (a character joins the group with the nearest
// mean within 5 pixels); two groups that split the line into a head and a
// tail of at least two characters each give the tail's first index, else 0.
int HeightChange(const LineRecognition &rec) {
    struct Group {
        int mean, count;
    };
    const int n = CharCount(rec);
    std::vector<Group> groups;
    std::vector<int> member(static_cast<size_t>(n), 0);
    // Each character is placed once, against the group means as they stand at that moment. Later
    // changes to a mean never move earlier members.
    for (int i = 0; i < n; ++i) {
        const int h = Height(CharBox(rec, i));
        int nearest = -1, nearestDiff = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const int diff = std::abs(groups[g].mean - h);
            // With equal differences, the earlier group wins because the comparison is strict.
            if (nearest < 0 || diff < nearestDiff) {
                nearest = static_cast<int>(g);
                nearestDiff = diff;
            }
        }
        // A character joins only if its height is within 5 pixels of the nearest mean; otherwise
        // it starts a new group with itself as the mean.
        if (nearest >= 0 && nearestDiff <= 5) {
            Group &g = groups[static_cast<size_t>(nearest)];
            // Integer running mean. Heights 30 and 31 give (30 + 31) / 2 = 30; adding 29 gives (60
            // + 29) / 3 = 29.
            g.mean = static_cast<int>((static_cast<long>(g.mean) * g.count + h) / (g.count + 1));
            ++g.count;
            member[static_cast<size_t>(i)] = nearest;
        } else {
            member[static_cast<size_t>(i)] = static_cast<int>(groups.size());
            groups.push_back({h, 1});
        }
    }
    // Any number of groups other than exactly two means there is no single height change.
    if (groups.size() != 2) return 0;
    int p = 0;
    while (p < n && member[static_cast<size_t>(p)] == 0) ++p;
    for (int i = p; i < n; ++i)
        if (member[static_cast<size_t>(i)] != 1) return 0;
    // Heights 30, 31, 29, 20, 21 form groups of means 29 and 20, so p = 3. The head has 3
    // characters and the tail 2, and the function returns 3.
    return (p >= 2 && n - p >= 2) ? p : 0;
}

// Where the line should be cut, or 0: the one candidate of the bracket,
// gap or height rule, when the characters around it allow a cut there.
int TitleCutPoint(const LineResult &line) {
    const LineRecognition &rec = line.recognition;
    const int n = CharCount(rec);
    const TitleGaps gaps = MeasureGaps(rec);
    std::vector<int> candidates;

    // Only positions 1 to n - 2 are searched, so a bracket opening or closing the line does not
    // count.
    int brackets = 0, bracketAt = 0;
    for (int k = 1; k <= n - 2; ++k)
        if (OneOf(FirstCode(rec, k), u"([")) {
            ++brackets;
            bracketAt = k;
        }
    // The bracket rule needs exactly one '(' or '[' within the first four characters, with the
    // character before it at least 1.25 times its height (4 x before >= 5 x bracket).
    const bool bracketRule = brackets == 1 && bracketAt <= 3 &&
                             4L * Height(CharBox(rec, bracketAt - 1)) >=
                                 5L * Height(CharBox(rec, bracketAt));
    if (bracketRule) {
        // When the bracket rule holds, the gap and height rules are not tried. A bracket at index
        // 1 therefore gives no cut at all.
        if (bracketAt >= 2) candidates.push_back(bracketAt);
    } else {
        const long g = gaps.mean, G = gaps.largest;
        // Gap rule: the largest gap is at least 20 pixels and 1.65 times the mean, or the line has
        // eight or more characters and the gap is 2.3 times the mean. With a mean of 6 and a
        // largest of 25: 25 >= 20 and 2500 >= 990.
        const bool wideGapped = (!gaps.at.empty() && G >= 20 && 100 * G >= 165 * g) ||
                                (n >= 8 && !gaps.at.empty() && 10 * G >= 23 * g);
        // Every gap equal to the largest becomes a candidate. Two tied widest gaps therefore give
        // two candidates and no cut.
        if (wideGapped)
            for (size_t k = 0; k < gaps.at.size(); ++k)
                if (gaps.value[k] == gaps.largest) candidates.push_back(gaps.at[k]);
        // The height rule is tried only on lines of five or more characters, and only when the gap
        // rule found nothing.
        if (candidates.empty() && n >= 5) {
            const int p = HeightChange(rec);
            if (p > 0) candidates.push_back(p);
        }
    }
    // Zero candidates or several candidates both leave the line uncut.
    if (candidates.size() != 1) return 0;
    const int p = candidates[0];
    // Both parts must keep at least two characters.
    if (p <= 1 || n - p <= 1) return 0;
    const uint16_t at = FirstCode(rec, p), before = FirstCode(rec, p - 1);
    // Only ideographs may be told apart by their shape alone.
    const bool shapeAllows = (IsIdeograph(at) || OneOf(at, u"(,[")) && IsIdeograph(before);
    // Wide-gap test, applied whatever rule chose p: the largest gap must reach four times the
    // mean, capped by the line's height. With a mean of 6 and a height of 30, a largest gap of 25
    // passes (25 >= 24).
    const bool gapAllows = gaps.largest >= std::min(4 * gaps.mean, line.rect.bottom - line.rect.top);
    if (!shapeAllows && !gapAllows) return 0;
    // 区, 台 and 课 end unit names (园区, 前台, 课长), not titles.
    if (OneOf(before, u"区台课")) return 0;
    return p;
}

// "Clearwater Partners Inc." holds a title word but names a company: the
// company record of the same line reports it, else the title record becomes
// the company's.
FieldCleanup SettleCompanyInTitle(RecordSpan records, int first) {
    FieldRecord &record = records[static_cast<size_t>(first)];
    // Only the secondary line's text is checked. A title that does not end like a company name is
    // kept as it is.
    if (!EndsAsCompanyName(LineText(record.secondaryLine.recognition))) return FieldCleanup::Keep();
    // A company or English company record whose primary line has the same rectangle already
    // reports this line, so the title record is dropped.
    for (const FieldRecord &other : records)
        if ((other.fieldType == kFieldCompany || other.fieldType == kFieldCompanyEN) &&
            other.primaryLine.rect == record.primaryLine.rect)
            return FieldCleanup::Drop();
    // With no such company record, the record is retyped and kept as the English company field.
    record.fieldType = kFieldCompanyEN;
    return FieldCleanup::Keep();
}

}  // namespace

const std::vector<CorrectionEntry> &TitleCorrections() {
    // Built once, on first use, by a function-local static; every call returns the same table. The
    // rows keep the order of kTitleCorrectionRows.
    static const std::vector<CorrectionEntry> table = [] {
        std::vector<CorrectionEntry> t;
        for (const CorrectionRow &row : kTitleCorrectionRows)
            t.push_back(MakeCorrection(row.search, row.replacement, row.alreadyCorrect,
                                       row.positions, row.twoCandidates != 0));
        return t;
    }();
    return table;
}

void CTitle::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    for (const KeywordRow &row : kTitleKeywords) {
        // Mode 0 rows are always taken, numbered modes only in that mode, and kUnlessMode2 rows in
        // every mode but 2. Mode 2 gets rows 1 to 5, mode 1 all 127 rows, and mode 3 rows 1 to 5
        // plus 108 to 127.
        const bool wanted = row.onlyInMode == 0 || row.onlyInMode == languageMode ||
                            (row.onlyInMode == kUnlessMode2 && languageMode != 2);
        if (wanted) list.push_back(MakeKeyword(row));
    }
}

FieldCleanup CTitle::PostProcessField(RecordSpan records, int first, int last) {
    // A title spanning more than one record is dropped, as is one that the base clean-up does not
    // keep.
    if (first != last || !CFieldBase::PostProcessField(records, first, last).Kept())
        return FieldCleanup::Drop();
    LineRecognition &line = records[static_cast<size_t>(first)].secondaryLine.recognition;
    // English mode only normalises Latin case; none of the Chinese clean-up below is applied.
    if (languageMode == kEnglishLanguageMode) {
        NormaliseLatinCase(line);
        return SettleCompanyInTitle(records, first);
    }
    // Modes other than 1 and English, and an empty line, are kept without change.
    if (languageMode != 1 || CharCount(line) == 0) return FieldCleanup::Keep();
    // Corrections run first, so the size and gap steps below see the corrected characters.
    CorrectByTable(TitleCorrections(), line);
    // The averages are measured once and reused by both steps, even after DropStrayEnds erases
    // characters. TrimTitle runs last so that a '/' made from two marks at the end is removed.
    const std::pair<int, int> size = AverageCharSize(line);
    DropStrayEnds(line, size.first, size.second);
    MarkSeparators(line, size.first, size.second);
    TrimTitle(line);
    return FieldCleanup::Keep();
}

void CTitleEN::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    // The English table is added through AppendKeywords with the analyser's language mode, not
    // filtered here.
    AppendKeywords(list, kTitleENKeywords, languageMode);
}

FieldCleanup CTitleEN::PostProcessField(RecordSpan records, int first, int last) {
    // Anything the shared English clean-up does not keep is returned unchanged, before any company
    // check.
    const FieldCleanup cleanup = PostProcessEnglishField(*this, records, first, last);
    if (!cleanup.Kept()) return cleanup;
    // A kept English title goes through the same company check as CTitle in English mode.
    return SettleCompanyInTitle(records, first);
}

TitleSplit SplitTitleLine(int lineIndex, std::vector<LineResult> &lines) {
    // An index outside the list means there is nothing to split.
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return TitleSplit::kNotTitle;
    LineResult &line = lines[static_cast<size_t>(lineIndex)];
    const int n = CharCount(line.recognition);
    // Only lines assigned to the title field with four or more characters are considered for
    // splitting.
    if (line.assignedField != kFieldTitle || n <= 3) return TitleSplit::kNotTitle;
    const int p = TitleCutPoint(line);
    // No cut point means the line stays whole as a title.
    if (p == 0) return TitleSplit::kTitles;

    // The cut falls midway, by integer division, between the right edge of character p - 1 and the
    // left edge of character p.
    const int x = (CharBox(line.recognition, p - 1).right + CharBox(line.recognition, p).left) / 2;
    // 1 < p < n - 1: both parts keep characters.
    if (SplitLineBefore(lines, lineIndex, p, x) != LineCut::kTwoParts) return TitleSplit::kTitles;
    // The parts keep no fragments and no readings cached for the whole
    // line's images. A part shorter than five characters may be no title:
    // both are scored again.
    const bool shortPart = p < 5 || n - p < 5;
    // SplitLineBefore leaves the second part directly after the first, at lineIndex + 1.
    for (int k : {lineIndex, lineIndex + 1}) {
        LineResult &part = lines[static_cast<size_t>(k)];
        part.segments.clear();
        part.recognition.readings.clear();
        if (shortPart) part.assignedField = kFieldNone;
    }
    // With n = 7 and p = 3, the parts have 3 and 4 characters, so both are unassigned and kRescore
    // is returned. With n = 10 and p = 5, both parts stay titles.
    return shortPart ? TitleSplit::kRescore : TitleSplit::kTitles;
}
