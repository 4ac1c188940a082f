#include "fields/analysers/NameFields.h"

#include <algorithm>
#include <cstdlib>

#include "fields/base/CharRoutines.h"
#include "fields/base/LineChars.h"
#include "image/BasicOperations.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"

namespace {

// Surname characters, tested one by one; compound surnames stand as their
// single characters, and some characters are repeated.
const char kSurnameTable[] =
    "玉馬許赵宝付趙钱孙仝孫李周吴郑王冯馮陈陳褚卫蒋沈韩杨朱秦尤许何吕施张張"
    "孔曹严华金魏陶姜戚谢邹喻柏水窦章云苏潘葛奚范彭郎鲁韦昌马苗凤花方俞任袁"
    "柳酆鲍史唐费廉岑薛雷贺倪汤滕殷罗毕郝邬安常乐于时傅皮卞齐康伍余元卜顾孟"
    "平黄和穆萧尹姚邵湛汪祁毛禹狄米贝明臧计伏成戴谈宋茅庞熊纪舒屈项祝董梁杜"
    "阮蓝闵席季麻强贾路娄危江童颜郭梅盛林刁钟徐邱骆高夏蔡田樊胡凌霍虞万支柯"
    "昝管卢莫房裘缪干解应宗丁宣贲邓郁单杭洪包诸左石崔吉钮龚程嵇邢滑裴陆荣翁"
    "荀羊於惠甄诎家封芮羿储靳汲邴糜松井段富巫乌焦巴弓牧隗山谷车侯宓蓬全郗班"
    "仰秋仲伊宫宁仇栾暴甘钭厉戎祖武符刘劉景詹束龙叶幸司韶郜黎蓟薄印宿白怀蒲"
    "邰从鄂索咸籍赖卓蔺屠蒙池乔阴鬱胥能苍双闻莘党翟谭贡劳逄姬申扶堵冉宰芦旷"
    "肖茆果鄒郦雍舄璩桑桂濮牛寿通边扈燕冀郏浦尚农温别庄晏柴翟阎充慕连茹习宦"
    "艾鱼容向古易延慎戈廖庾终暨居仉督衡步都耿满弘匡国文寇广禄阙东殴晋楚阎归"
    "海法汝岳帅缑鄢涂钦殳沃亢况后有琴利商墨哈谯笪年爱阳佟牟佘佴伯赏蔚越夔隆"
    "师巩厍聂晁勾敖融冷訾辛阚那简饶空曾毋沙养鞠须丰巢关蒯相查後荆红游竺权逯"
    "盖益桓公言福万俟司马上官欧阳夏侯诸葛闻人东方赫连皇甫尉迟公羊澹台公冶宗"
    "政濮阳淳于单于太叔申屠公孙仲孙轩辕令狐钟离宇文长孙慕容鲜于闾丘司徒司空"
    "亓官司寇子车颛孙端木巫马公西漆雕乐正壤驷公良拓拔夹谷宰父谷粱段干百里东"
    "郭南门呼延微生羊舌梁丘左丘东门西门南宫斯琴陸龔闽望代占衣闫朴瞿兰贯郄苟"
    "栗麦邝来留冼布区招列丛问覃隋敬达铁豆息曲由大永火苑普筱庭渠谌粟纵信预逄";

// When none of the first three candidates of a name's first character is a
// surname, these misreadings still stand for one.
struct SurnameRepair {
    const char *firstCandidates;  // any of these read first
    const char *secondCandidate;  // "": no condition on the second candidate
    int distanceDiffBelow;        // 0: no condition; else the first two distances
                                  // differ by less than this
    const char *becomes;
};
const SurnameRepair kSurnameRepairs[] = {
    // first candidate   second  distances  becomes
    {"昌",               "吕",   1000,      "吕"},
    {"昊",               "吴",   0,         "吴"},
    {"丑主工",           "",     0,         "王"},
    {"同",               "",     0,         "周"},
    {"百",               "",     0,         "白"},
    {"粱",               "",     0,         "梁"},
};

// Where in the name a character repair applies.
enum class InName { kAnywhere, kFirstOnly, kNotFirst };

// Misread name characters. With `followedBy` set, the character and a close
// next character (gap x 6 below the smaller width) become one character.
struct NameCharRepair {
    const char *characters;  // any of these
    const char *followedBy;  // "": a single character
    InName where;
    int confidenceAtMost;    // repaired only at or below this confidence
    const char *result;
};
constexpr int kAnyConfidence = 100;
const NameCharRepair kNameCharRepairs[] = {
    // character  followed by  where               confidence      result
    {"吉",        "吉",        InName::kAnywhere,  kAnyConfidence, "喆"},
    {"器龉",      "",          InName::kAnywhere,  84,             "喆"},  // below 85
    {"孑",        "小卜",      InName::kAnywhere,  kAnyConfidence, "孙"},
    {"殉",        "",          InName::kAnywhere,  kAnyConfidence, "珣"},
    {"异",        "",          InName::kNotFirst,  85,             "昇"},
    {"杈",        "",          InName::kNotFirst,  85,             "权"},
    {"卜",        "",          InName::kFirstOnly, 85,             "丁"},
    {"正",        "",          InName::kFirstOnly, 85,             "王"},
    {"朽",        "",          InName::kAnywhere,  85,             "韦"},
    {"劫",        "",          InName::kAnywhere,  85,             "劼"},
};

// Characters below this are not Chinese as far as names go.
constexpr uint16_t kFirstNameIdeograph = 0x4000;
// A Latin tail is cut off at a gap at least this wide (and twice the mean).
constexpr int kMinTailGap = 20;
// Names of up to this many characters are checked against the surnames.
constexpr int kMaxCheckedNameLength = 4;
// Scores for what the surname check found.
constexpr int kSurnameBonus = 8;
constexpr int kRepairedSurnamePenalty = 5;

bool OneOf(uint16_t code, const char *utf8) {
    if (code == 0) return false;
    const KXString set = KxFromUtf8(utf8);
    return set.find(static_cast<KXChar>(code)) != KXString::npos;
}

uint16_t FirstUnit(const char *utf8) {
    const KXString s = KxFromUtf8(utf8);
    return s.empty() ? 0 : static_cast<uint16_t>(s[0]);
}

int Confidence(const LineRecognition &line, int i) {
    return CandidateConfidence(CharResultAt(line, i), 0);
}

int Width(const PixelRect &b) { return b.right - b.left; }
int Height(const PixelRect &b) { return b.bottom - b.top; }

// Two characters that close up enough to be the halves of one.
bool HalvesOfOne(const PixelRect &a, const PixelRect &b) {
    const int gap = b.left - a.right;
    return 6L * gap < std::min(Width(a), Width(b));
}

// Keeps the part of a line left of x (line-image coordinates): the
// characters that start there, the rectangle and the line images.
void KeepLeftOf(LineResult &line, int x) {
    LineRecognition &rec = line.recognition;
    const int n = CharCount(rec);
    int kept = n;
    for (int i = 0; i < n; ++i)
        if (CharBox(rec, i).left >= x) {
            kept = i;
            break;
        }
    EraseChars(rec, kept, n - kept);
    const int width = line.rect.right - line.rect.left;
    if (x <= 0 || x >= width) return;
    for (CRawImage *image : {&rec.grayLine, &rec.binaryLine}) {
        if (image->IsEmpty()) continue;
        CRawImage part;
        if (x < image->width && Crop(*image, part, PixelRect{0, 0, x, image->height})) *image = part;
    }
    rec.readings.clear();
    line.rect.right = line.rect.left + x;
    rec.lineRect.right = rec.lineRect.left + x;
    line.segments.clear();
}

// A name printed with its Latin spelling on the same line keeps the part
// before the widest gap. False when the line has no such gap.
bool CutLatinTail(FieldRecord &record) {
    const LineRecognition &first = record.primaryLine.recognition;
    const int n = CharCount(first);
    int latin = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t c = FirstCode(first, i);
        if (c < kFirstNameIdeograph && c != u'-') ++latin;
    }
    if (latin < std::max(2, n / 2)) return true;
    const int meanGap = CharGaps(first).first;
    int widest = -1, at = -1;
    for (int i = 1; i < n; ++i) {
        const int gap = CharBox(first, i).left - CharBox(first, i - 1).right;
        if (gap > widest) {
            widest = gap;
            at = i;
        }
    }
    if (at < 0 || widest < std::max(kMinTailGap, 2 * meanGap)) return false;
    const int x = (CharBox(first, at - 1).right + CharBox(first, at).left) / 2;
    KeepLeftOf(record.primaryLine, x);
    KeepLeftOf(record.secondaryLine, x);
    return true;
}

// Neighbouring characters of one name are of one size and stand in one row.
bool LooksLikeOneRow(const LineRecognition &name) {
    const int n = CharCount(name);
    for (int i = 1; i < n; ++i) {
        const PixelRect a = CharBox(name, i - 1), b = CharBox(name, i);
        const int wa = Width(a), wb = Width(b), ha = Height(a), hb = Height(b);
        if (std::min(a.bottom, b.bottom) - std::max(a.top, b.top) < -5) return false;
        const bool narrowB = wb < 2 * hb;
        if (narrowB && 2L * b.top > static_cast<long>(a.top) + a.bottom) return false;
        if (10L * std::abs(wa - wb) >= 9L * std::min(wa, wb)) return false;
        if (wa < 2 * ha && narrowB) {
            if (10L * std::abs(ha - hb) >= 9L * std::min(ha, hb)) return false;
            const long areaA = static_cast<long>(wa) * ha, areaB = static_cast<long>(wb) * hb;
            if (10 * std::max(areaA, areaB) >= 23 * std::min(areaA, areaB)) return false;
        }
    }
    return true;
}

// The surname check moves the record's score: a surname read first raises
// short names, one found among later candidates or by a repair replaces the
// first character at a cost, and short names without one lose half.
void ScoreBySurname(FieldRecord &record) {
    LineRecognition &name = record.secondaryLine.recognition;
    int &score = record.secondaryLine.fieldScore;
    const int n = CharCount(name);
    CharResult first = CharResultAt(name, 0);
    const uint16_t read = first.codes[0];
    if (!CheckSurname(first)) {
        if (n <= 3) score = std::max(1, score / 2);
        return;
    }
    if (first.codes[0] != read) {
        SetFirstCode(name, 0, first.codes[0]);
        score = std::max(1, score - kRepairedSurnamePenalty);
    } else if (n <= 3 && CharCount(record.primaryLine.recognition) <= 3) {
        score += kSurnameBonus;
    }
}

}  // namespace

bool IsSurname(uint16_t code) {
    static const KXString table = KxFromUtf8(kSurnameTable);
    return code != 0 && table.find(static_cast<KXChar>(code)) != KXString::npos;
}

bool CheckSurname(CharResult &character) {
    for (int k = 0; k < 3 && character.codes[k] != 0; ++k)
        if (IsSurname(character.codes[k])) {
            character.codes[0] = character.codes[k];
            return true;
        }
    for (const SurnameRepair &repair : kSurnameRepairs) {
        if (!OneOf(character.codes[0], repair.firstCandidates)) continue;
        if (repair.secondCandidate[0] != 0 &&
            character.codes[1] != FirstUnit(repair.secondCandidate))
            continue;
        if (repair.distanceDiffBelow > 0 &&
            std::abs(static_cast<int>(character.distances[0]) - character.distances[1]) >=
                repair.distanceDiffBelow)
            continue;
        character.codes[0] = FirstUnit(repair.becomes);
        return true;
    }
    return false;
}

void RepairNameChars(LineRecognition &line) {
    for (int i = 0; i < CharCount(line); ++i) {
        const uint16_t code = FirstCode(line, i);
        for (const NameCharRepair &repair : kNameCharRepairs) {
            if (!OneOf(code, repair.characters)) continue;
            if (repair.where == InName::kFirstOnly && i != 0) continue;
            if (repair.where == InName::kNotFirst && i == 0) continue;
            if (Confidence(line, i) > repair.confidenceAtMost) continue;
            if (repair.followedBy[0] != 0) {
                if (!OneOf(FirstCode(line, i + 1), repair.followedBy) ||
                    !HalvesOfOne(CharBox(line, i), CharBox(line, i + 1)))
                    continue;
                const PixelRect a = CharBox(line, i), b = CharBox(line, i + 1);
                SetCharBox(line, i, PixelRect{std::min(a.left, b.left), std::min(a.top, b.top),
                                               std::max(a.right, b.right),
                                               std::max(a.bottom, b.bottom)});
                EraseChars(line, i + 1, 1);
            }
            SetFirstCode(line, i, FirstUnit(repair.result));
            break;
        }
    }
}

void MendNameMarks(LineRecognition &name) {
    for (int i = CharCount(name) - 1; i >= 0; --i) {
        const uint16_t c = FirstCode(name, i);
        const bool dash = c == u'-' || c == u'_' || c == 0x2013 || c == 0x2014 || c == 0xFF0D || c == 0xFF3F;
        const bool speck = c == u'.' || c == u',' || c == u'\'' || c == u'`' || c == 0x3002 || c == 0xFF0C ||
                           c == 0x3001 || c == 0xFF0E;
        if (dash && i > 0 && IsIdeograph(FirstCode(name, i - 1))) SetFirstCode(name, i, u'一');
        else if (speck && CharCount(name) > 2) EraseChars(name, i, 1);
    }
}

FieldCleanup CName::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last || !CFieldBase::PostProcessField(records, first, last).Kept())
        return FieldCleanup::Drop();
    FieldRecord &record = records[static_cast<size_t>(first)];
    const LineSettings &settings = *record.primaryLine.recognition.settings;
    const int count = CharCount(record.secondaryLine.recognition);
    if (count < settings.minChars || (settings.maxChars >= 0 && count > settings.maxChars))
        return FieldCleanup::Drop();

    if (languageMode == 1) {
        if (!CutLatinTail(record)) return FieldCleanup::Drop();
        LineRecognition &name = record.secondaryLine.recognition;
        MendNameMarks(name);
        for (int i = 0; i < CharCount(name); ++i)
            if (FirstCode(name, i) < kFirstNameIdeograph) return FieldCleanup::Drop();
        RepairNameChars(name);
        if (!LooksLikeOneRow(name)) return FieldCleanup::Drop();
        const int n = CharCount(name);
        int &score = record.secondaryLine.fieldScore;
        if (n >= 1 && n <= kMaxCheckedNameLength) ScoreBySurname(record);
        else if (n > kMaxCheckedNameLength) score = std::max(1, score / 2);
    } else if (languageMode == kEnglishLanguageMode) {
        for (const LineRecognition *reading :
             {&record.primaryLine.recognition, &record.secondaryLine.recognition}) {
            int others = 0;
            for (int i = 0; i < CharCount(*reading); ++i)
                if (!IsLetter(FirstCode(*reading, i))) ++others;
            if (others > 1) return FieldCleanup::Drop();
        }
    }
    return FieldCleanup::Keep();
}

FieldCleanup CNameEN::PostProcessField(RecordSpan records, int first, int last) {
    return PostProcessEnglishField(*this, records, first, last);
}

FieldCleanup PostProcessEnglishField(CFieldBase &analyser, RecordSpan records, int first,
                                     int last) {
    if (first != last || !analyser.CFieldBase::PostProcessField(records, first, last).Kept())
        return FieldCleanup::Drop();
    if (analyser.languageMode == kEnglishLanguageMode)
        NormaliseLatinCase(records[static_cast<size_t>(first)].secondaryLine.recognition);
    return FieldCleanup::Keep();
}
