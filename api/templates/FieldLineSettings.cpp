/*
 * Builds the LineSettings that a template builder writes for one kind of line from three tables:
 * segmentation values per setting and kind, three binarisation strategies per kind and strategy
 * set, and recogniser plans chosen by kind, pass and mode. WriteLineSettings is the only entry
 * point. It writes the segmentation values first and applies the desktop mobile aspect override on
 * top of them. It then appends the strategies and rebuilds the recogniser settings from the plan.
 * Table rows are indexed by the LineKind value, so their order must follow that enum.
 */
#include "api/templates/FieldLineSettings.h"

#include <vector>

#include "image/steps/ProcessStep.h"

namespace {

// ---- Segmentation values ---------------------------------------------------

// How a setting's value depends on the language and the pass.
enum class By {
    All,                // one value
    Language,           // a for Chinese, b for English
    Pass,               // a for a Chinese first reading, b otherwise
    ChineseSecondPass,  // b for a Chinese second reading, a otherwise
    ChineseOnly,        // a for Chinese; English leaves the setting as it is
    Skip,               // never written: the value carries over
    MaxAspect           // the value just written for maxAspect
};

// How `a` and `b` are read depends on `by`. V copies its value into both, so a cell written with V
// gives the same result whichever branch WriteSegmentation takes.
struct Value {
    By by;
    int a, b;
};

// Shorthands for table cells, one per kind of dependence. For example, PO(400, 280) gives 400 to a
// Chinese first reading and 280 to every English reading and every second reading.
constexpr Value V(int v) { return {By::All, v, v}; }
constexpr Value CE(int c, int e) { return {By::Language, c, e}; }
constexpr Value PO(int p, int o) { return {By::Pass, p, o}; }
constexpr Value C2(int v, int chineseSecond) { return {By::ChineseSecondPass, v, chineseSecond}; }
constexpr Value COnly(int c) { return {By::ChineseOnly, c, 0}; }
// Used only in the removeNoiseFirst row; for those kinds the field keeps whatever the settings
// held when WriteLineSettings was called.
constexpr Value kSkip{By::Skip, 0, 0};
constexpr Value kAsMaxAspect{By::MaxAspect, 0, 0};

// Row order of kSegmentation and the order WriteSegmentation writes in. kMaxAspect must stay
// before kShapeAspect, because kAsMaxAspect cells read maxAspect after it has been written in the
// same call.
enum Setting {
    kNoiseCapFive,
    kRemoveNoiseFirst,
    kRemoveNoise,
    kMaxNoiseWidth,
    kMaxNoiseHeight,
    kMinChars,
    kMaxChars,
    kMinCharWidth,
    kMaxCharWidth,
    kMinCharHeight,
    kMaxCharHeight,
    kMergeGap,
    kMaxGapSum,
    kMinAspect,
    kMaxAspect,
    kSplitWideAlt,
    kSplitAspect,
    kMergeByRecognition,
    kReRecognizeGroups,
    kShapeAspect,
    kSettingCount
};

// Rows: settings; columns: General, Name, Address, Title, Phone, Mobile, Fax,
// Website, Company, Email, Postcode, Other.
const Value kSegmentation[kSettingCount][kLineKindCount] = {
    /* noiseCapFive */ {V(0), V(0), V(0), CE(1, 0), V(0), V(0), V(0), V(0), V(0), V(0), V(0), V(0)},
    /* removeNoiseFirst */
    {kSkip, kSkip, V(0), kSkip, V(1), V(1), V(1), kSkip, V(1), kSkip, V(1), kSkip},
    /* removeNoise */
    {V(0), V(0), V(0), V(0), PO(0, 1), V(1), PO(0, 1), V(0), V(1), V(0), V(1), V(0)},
    /* maxNoiseWidth */
    {V(50), V(50), V(50), V(50), V(50), V(30), V(50), V(50), V(50), V(50), V(50), V(50)},
    /* maxNoiseHeight */
    {V(50), V(50), V(60), V(50), V(50), V(30), V(50), V(50), V(50), V(50), V(50), V(50)},
    /* minChars */
    {V(2), CE(2, 4), V(3), CE(2, 3), V(5), V(8), V(7), V(7), CE(3, 10), PO(10, 8), V(6),
     CE(8, 12)},
    /* maxChars */
    {V(150), CE(9, 25), V(-1), CE(20, 100), V(-1), V(-1), V(-1), V(-1), CE(28, 80), V(-1),
     V(-1), V(150)},
    /* minCharWidth */
    {V(10), CE(160, 20), V(10), CE(10, 20), V(10), V(10), V(20), PO(20, 10), CE(10, 20), V(10),
     V(20), V(10)},
    /* maxCharWidth */
    {V(1000), CE(1250, 500), CE(600, 300), CE(1000, 600), PO(400, 280), PO(600, 300),
     PO(600, 300), PO(600, 400), CE(1000, 500), PO(600, 420), PO(600, 260), V(1000)},
    /* minCharHeight */
    {CE(20, 10), CE(70, 100), V(20), CE(20, 200), PO(10, 20), V(20), V(10), PO(100, 10),
     CE(50, 100), V(20), PO(100, 50), CE(20, 10)},
    /* maxCharHeight */
    {V(1400), CE(1900, 1100), CE(900, 600), CE(1100, 800), PO(650, 700), PO(600, 800), V(700),
     PO(600, 650), CE(1500, 900), PO(650, 700), V(600), V(1400)},
    /* mergeGap */
    {V(0), CE(15, 80), V(0), CE(-30, 0), PO(0, 10), V(0), PO(0, 10), PO(0, 30), CE(-30, 80),
     PO(0, 1), PO(0, 30), V(0)},
    /* maxGapSum */
    {V(200), V(200), CE(100, 50), CE(150, 30), V(200), PO(100, 200), V(200), PO(100, 200),
     CE(200, 150), PO(100, 80), PO(100, 600), V(200)},
    /* minAspect */
    {V(10), CE(40, 10), V(10), V(10), PO(10, 5), V(10), V(10), V(6), V(10), PO(6, 5), V(10),
     V(10)},
    /* maxAspect */
    {CE(180, 120), CE(190, 140), CE(175, 150), CE(200, 160), PO(140, 120), PO(140, 110),
     PO(140, 120), V(175), CE(200, 160), V(175), PO(140, 110), CE(180, 120)},
    /* splitWideAlt */
    {V(0), V(0), C2(0, 1), CE(1, 0), V(0), V(0), V(0), V(0), COnly(1), V(0), V(0), V(0)},
    /* splitAspect */
    {CE(160, 100), V(100), C2(100, 160), CE(140, 100), V(100), V(100), V(100), V(100),
     COnly(165), PO(100, 160), V(100), CE(160, 100)},
    /* mergeByRecognition */
    {CE(1, 0), CE(1, 0), CE(1, 0), CE(1, 0), PO(1, 0), PO(1, 0), PO(1, 0), PO(1, 0), CE(1, 0),
     PO(1, 0), PO(1, 0), CE(1, 0)},
    /* reRecognizeGroups */
    {V(0), V(0), C2(0, 1), CE(1, 0), V(0), V(0), V(0), V(0), CE(1, 0), V(0), V(0), V(0)},
    /* shapeAspect */
    {kAsMaxAspect, kAsMaxAspect, kAsMaxAspect, kAsMaxAspect, kAsMaxAspect, kAsMaxAspect,
     kAsMaxAspect, V(175),
     kAsMaxAspect, PO(175, 40), kAsMaxAspect, kAsMaxAspect},
};

// Maps a setting to its int field, or to null for the bool settings. With BoolSetting, each of the
// twenty settings lands in exactly one field.
int *IntSetting(LineSettings &r, int setting) {
    switch (setting) {
        case kMaxNoiseWidth: return &r.maxNoiseWidth;
        case kMaxNoiseHeight: return &r.maxNoiseHeight;
        case kMinChars: return &r.minChars;
        case kMaxChars: return &r.maxChars;
        case kMinCharWidth: return &r.minCharWidth;
        case kMaxCharWidth: return &r.maxCharWidth;
        case kMinCharHeight: return &r.minCharHeight;
        case kMaxCharHeight: return &r.maxCharHeight;
        case kMergeGap: return &r.mergeGap;
        case kMaxGapSum: return &r.maxGapSum;
        case kMinAspect: return &r.minAspect;
        case kMaxAspect: return &r.maxAspect;
        case kSplitAspect: return &r.splitAspect;
        case kShapeAspect: return &r.shapeAspect;
        default: return nullptr;
    }
}

// Bool counterpart of IntSetting; WriteSegmentation stores true for any nonzero table value.
bool *BoolSetting(LineSettings &r, int setting) {
    switch (setting) {
        case kNoiseCapFive: return &r.noiseCapFive;
        case kRemoveNoiseFirst: return &r.removeNoiseFirst;
        case kRemoveNoise: return &r.removeNoise;
        case kSplitWideAlt: return &r.splitWideAlt;
        case kMergeByRecognition: return &r.mergeByRecognition;
        case kReRecognizeGroups: return &r.reRecognizeGroups;
        default: return nullptr;
    }
}

// Writes the column for `kind` row by row, in Setting order. Trace for Email, mode 3, primary:
// chinese and chineseFirst are false, so minChars PO(10, 8) gives 8, maxAspect V(175) gives 175
// and shapeAspect PO(175, 40) gives 40.
void WriteSegmentation(LineKind kind, bool primary, int mode, LineSettings &r) {
    // Any mode but 3 counts as Chinese here, including mode 0. PlanFor differs: for most kinds,
    // only modes 1 and 2 choose the Chinese rules.
    const bool chinese = mode != 3;
    const bool chineseFirst = primary && chinese;
    for (int s = 0; s < kSettingCount; ++s) {
        const Value &v = kSegmentation[s][static_cast<int>(kind)];
        int value = 0;
        switch (v.by) {
            case By::All: value = v.a; break;
            case By::Language: value = chinese ? v.a : v.b; break;
            case By::Pass: value = chineseFirst ? v.a : v.b; break;
            // Only a Chinese second reading takes b. For example, the address splitWideAlt C2(0,
            // 1) is true only then.
            case By::ChineseSecondPass: value = (chinese && !primary) ? v.b : v.a; break;
            case By::ChineseOnly:
                // The continue skips the store below, so an English reading leaves the company
                // splitWideAlt and splitAspect as they were.
                if (!chinese) continue;
                value = v.a;
                break;
            case By::Skip: continue;
            // Every kind writes maxAspect earlier in this loop and none skips it, so this copies
            // the value of the current call.
            case By::MaxAspect: value = r.maxAspect; break;
        }
        // For each setting exactly one of the two pointers is non-null, so each value is stored
        // once.
        if (int *i = IntSetting(r, s)) *i = value;
        if (bool *b = BoolSetting(r, s)) *b = value != 0;
    }
    // Written as zero by every operation.
    r.exactCount = false;
    r.splitWords = false;
    r.expandBoxes = false;
    r.trimFromFront = false;
    r.mergeByShape = false;
}

// ---- Segmentation strategies -----------------------------------------------

using Passes = std::vector<BinaryPass>;

// Three strategies per kind; no passes means a single CNoProcess step,
// otherwise gray conversion (method 0) then binarisation with the passes.
struct StrategyRow {
    // Appended by WriteStrategies in this order, becoming strategies 0, 1 and 2.
    Passes k0, k1, k2;
};

const Passes kNone;
// Pass lists shared between rows; each list is handed whole to the CKXGrayToBinaryEx step.
const Passes B3{{3, 1}}, B5{{5, 1}}, B6{{6, 1}}, B8{{8, 1}};
const Passes B3_72{{3, 1}, {7, 2}};

// Rows in LineKind order.
const StrategyRow kScannerStrategies[kLineKindCount] = {
    /* General */ {B8, B3, B5},
    /* Name */ {kNone, B3, B5},
    /* Address */ {kNone, B3, B5},
    /* Title */ {kNone, B3, B5},
    /* Phone */ {kNone, B3, B5},
    /* Mobile */ {B3, {{8, 1}, {7, 1}}, {{7, 2}, {5, 1}}},
    /* Fax */ {kNone, B3, {{7, 2}, {5, 1}}},
    /* Website */ {kNone, B3, B5},
    /* Company */ {kNone, B3, B5},
    /* Email */ {kNone, B3, B5},
    /* Postcode */ {B3, B8, B5},
    /* Other */ {B3_72, B8, B5},
};

const StrategyRow kDesktopCameraStrategies[kLineKindCount] = {
    /* General */ {B3_72, B8, B5},
    /* Name */ {kNone, B8, B5},
    /* Address */ {kNone, B8, B5},
    /* Title */ {kNone, B8, B5},
    /* Phone */ {kNone, B8, B5},
    /* Mobile */ {kNone, B5, B5},
    /* Fax */ {kNone, B8, B5},
    /* Website */ {kNone, B8, B5},
    /* Company */ {kNone, B8, B5},
    /* Email */ {kNone, B8, B5},
    /* Postcode */ {kNone, B8, B5},
    /* Other */ {B3_72, B8, B5},
};

const StrategyRow kPhoneCameraStrategies[kLineKindCount] = {
    /* General */ {B3_72, B8, B5},
    /* Name */ {kNone, B8, B5},
    /* Address */ {kNone, B8, B5},
    /* Title */ {kNone, B8, B5},
    /* Phone */ {kNone, {{3, 1}, {6, 1}}, B8},
    /* Mobile */ {kNone, B8, B5},
    /* Fax */ {kNone, B8, {{7, 2}, {5, 1}}},
    /* Website */ {kNone, B8, B5},
    /* Company */ {kNone, B6, B8},
    /* Email */ {kNone, B8, B5},
    /* Postcode */ {kNone, B6, {{7, 1}, {8, 1}}},
    /* Other */ {B3_72, B8, B5},
};

// Every strategy uses the component segmentation method, and only the step chain differs. With
// passes, gray conversion is appended before binarisation.
SegmentStrategy MakeStrategy(const Passes &passes) {
    SegmentStrategy s;
    s.method = SegmentMethod::kComponents;
    if (passes.empty()) {
        s.steps.Append(kStepNoProcess);
    } else {
        const CKXTrueColorToGrayEx gray(0);
        const CKXGrayToBinaryEx binary(passes);
        s.steps.Append(kStepTrueColorToGray, &gray);
        s.steps.Append(kStepGrayToBinary, &binary);
    }
    return s;
}

void WriteStrategies(LineKind kind, StrategySet set, LineSettings &r) {
    // Any set other than Scanner or DesktopCamera falls to the phone-camera rows.
    const StrategyRow *table = set == StrategySet::Scanner         ? kScannerStrategies
                               : set == StrategySet::DesktopCamera ? kDesktopCameraStrategies
                                                                   : kPhoneCameraStrategies;
    const StrategyRow &row = table[static_cast<int>(kind)];
    // Appends without clearing. WriteLineSettings clears the list beforehand, so a call ends with
    // exactly three strategies.
    r.strategies.push_back(MakeStrategy(row.k0));
    r.strategies.push_back(MakeStrategy(row.k1));
    r.strategies.push_back(MakeStrategy(row.k2));
}

// ---- Recogniser settings ---------------------------------------------------

// A rule: the class of candidates it accepts and the box shape (100 *
// width / height) it expects of them.
struct RuleSpec {
    CandidateRule::Kind kind;
    int aspect;
    // Read only by kListedChar rules; the other helpers pass an empty list.
    const char *chars;
};
using Rules = std::vector<RuleSpec>;

constexpr RuleSpec Ideographs(int aspect) { return {CandidateRule::kIdeograph, aspect, ""}; }
constexpr RuleSpec Digits(int aspect) { return {CandidateRule::kDigit, aspect, ""}; }
constexpr RuleSpec Capitals(int aspect) { return {CandidateRule::kUpperAscii, aspect, ""}; }
// For example, OneOf(200, "-") expects a box twice as wide as it is high, while OneOf(40, "()")
// expects a box 40 wide for every 100 of height.
constexpr RuleSpec Letters(int aspect) { return {CandidateRule::kAsciiLetter, aspect, ""}; }
// ASCII and the Latin-1 supplement.
constexpr RuleSpec Latin1(int aspect) { return {CandidateRule::kLatin1, aspect, ""}; }
// One of the listed characters; a list of one names the character outright.
constexpr RuleSpec OneOf(int aspect, const char *chars) {
    return {CandidateRule::kListedChar, aspect, chars};
}

// Every plan's first recogniser setting uses kSubtypeGeneral. A second setting appears only when
// the plan names secondSubtype.
constexpr int kSubtypeGeneral = 12;   // CGrayGeneralKX
constexpr int kSubtypeXingkai = 13;   // CGrayXingkai
constexpr int kSubtypeCompany = 16;   // CGrayKXCompany
constexpr int kRangeLatin = kLatinRange;

// What one operation asks of the recognisers: the range, the subtype of a
// second setting (0: only one setting) and the candidate rules.
struct RecognizerPlan {
    int range;
    int secondSubtype;
    Rules rules;
};

const Rules kGeneralChinese = {Ideographs(100), Latin1(50), OneOf(200, "-"), OneOf(100, "mwWM"),
                               OneOf(40, "()/:、《》")};
const Rules kGeneralLatin = {Latin1(50), OneOf(200, "-"), OneOf(100, "mwWM")};
const Rules kNameChinese = {Ideographs(107), OneOf(300, "一")};
const Rules kLetters = {Letters(40)};
const Rules kAddressChinese = {Ideographs(100), Digits(20), Capitals(30), OneOf(30, ",#/+.、<>"),
                               OneOf(200, "-一二"), OneOf(25, "1l:()[]")};
const Rules kAddressLatin = {Latin1(30), OneOf(200, "-")};
const Rules kTitleChinese = {Ideographs(110), Capitals(50), Digits(50), OneOf(40, "()/\\Il,&"),
                             OneOf(80, "、《》"), OneOf(200, "-工")};
// Same as kTitleChinese except that '[' and ']' join the 40-aspect list.
const Rules kTitleChineseBrackets = {Ideographs(110), Capitals(50), Digits(50),
                                     OneOf(40, "()/\\Il,&[]"), OneOf(80, "、《》"), OneOf(200, "-工")};
const Rules kPhoneChineseFirst = {Ideographs(100), Latin1(50), OneOf(60, ":/+、"), OneOf(200, "-")};
const Rules kLatin30 = {Latin1(30)};
const Rules kPhoneSecond = {Digits(40), OneOf(200, "-"), OneOf(100, "转分机直线拨办宅车专至内或号几"),
                            OneOf(50, "Eext()/-#;*:+、,")};
const Rules kChineseAndLatin = {Ideographs(100), Latin1(50)};
const Rules kMobileSecond = {Digits(40), OneOf(200, "-"), OneOf(30, "-:+"), OneOf(40, "()+")};
const Rules kFaxLatinFirst = {Digits(30), OneOf(30, "()/#+"), OneOf(200, "-")};
const Rules kFaxSecond = {Digits(40), OneOf(200, "-"), OneOf(100, "转分机直线拨办宅车专至或号"),
                          OneOf(40, "Eext()/-#;*:+")};
const Rules kWebsiteChineseFirst = {Ideographs(100), Letters(40), Digits(40), OneOf(120, "-_"),
                                    OneOf(110, "mwMW.")};
const Rules kWebsiteLatin = {Letters(40), Digits(40), OneOf(120, "-_"), OneOf(110, "mwMW."),
                             OneOf(40, ";:/")};
const Rules kCompanyChinese = {Ideographs(110), Capitals(30), Digits(30), OneOf(30, "()/、《》,")};
const Rules kEmailChineseFirst = {Letters(40), Digits(40), OneOf(110, "电子邮箱件信"), OneOf(40, ";/:")};
const Rules kEmailLatin = {Letters(50), Digits(50), OneOf(90, "acenorsuvxz.@:"), OneOf(20, "ilI1"),
                           OneOf(120, "mwMW"), OneOf(200, "-_")};
const Rules kPostcodeChineseFirst = {Ideographs(110), Latin1(50)};
const Rules kPostcodeSecond = {Digits(40), OneOf(40, ":()")};
// Other lines use the same rule lists as general lines and differ only in how mode 0 is read.
const Rules kOtherChinese = kGeneralChinese;
const Rules kOtherLatin = kGeneralLatin;

// Most kinds choose Chinese rules for modes 1 and 2 and Latin rules with kRangeLatin for every
// other mode. Phone, Mobile, Fax and Postcode second readings use their own rules whatever the
// mode. Website and Email use their Latin rules on every second reading.
RecognizerPlan PlanFor(LineKind kind, bool primary, int mode, const LineVariant &variant) {
    const bool mode12 = mode == 1 || mode == 2;
    // Mode 2 gives range 2 and mode 1 gives range 1. For modes 0 and 3 this value is used only by
    // the General branch, with mode 0.
    const int chineseRange = mode == 2 ? 2 : 1;
    switch (kind) {
        case LineKind::General:
            // Mode 0 reads as mode 1 here.
            if (mode == 0 || mode12) return {chineseRange, 0, kGeneralChinese};
            return {kRangeLatin, 0, kGeneralLatin};
        case LineKind::Name:
            // Chinese names get two settings, general then Xingkai. Other modes also get two, both
            // with subtype 12 and the letter rule.
            if (mode12) return {chineseRange, kSubtypeXingkai, kNameChinese};
            return {kRangeLatin, kSubtypeGeneral, kLetters};
        case LineKind::Address:
            if (mode12) return {chineseRange, 0, kAddressChinese};
            return {kRangeLatin, 0, kAddressLatin};
        case LineKind::Title:
            if (mode12)
                return {chineseRange, 0,
                        variant.bracketTitleRule ? kTitleChineseBrackets : kTitleChinese};
            return {kRangeLatin, 0, kLetters};
        case LineKind::Phone:
            // Range 1 is fixed here, even for mode 2 or mode 3.
            if (!primary) return {1, 0, kPhoneSecond};
            if (mode12) return {chineseRange, 0, kPhoneChineseFirst};
            return {kRangeLatin, 0, kLatin30};
        case LineKind::Mobile:
            if (!primary) return {kRangeLatin, 0, kMobileSecond};
            if (mode12) return {chineseRange, 0, kChineseAndLatin};
            return {kRangeLatin, 0, kLatin30};
        case LineKind::Fax:
            if (!primary) return {1, 0, kFaxSecond};
            if (mode12) return {1, 0, kChineseAndLatin};  // range 1 in both Chinese modes
            return {kRangeLatin, 0, kFaxLatinFirst};
        case LineKind::Website:
            if (primary && mode12) return {chineseRange, 0, kWebsiteChineseFirst};
            return {kRangeLatin, 0, kWebsiteLatin};
        case LineKind::Company:
            // Company lines, like name lines, always get two recogniser settings; only the second
            // subtype and the rules depend on the mode.
            if (mode12) return {chineseRange, kSubtypeCompany, kCompanyChinese};
            return {kRangeLatin, kSubtypeGeneral, kLetters};
        case LineKind::Email:
            if (primary && mode12) return {chineseRange, 0, kEmailChineseFirst};
            return {kRangeLatin, 0, kEmailLatin};
        case LineKind::Postcode:
            if (!primary) return {kRangeLatin, 0, kPostcodeSecond};
            if (mode12) return {chineseRange, 0, kPostcodeChineseFirst};
            return {kRangeLatin, 0, kLatin30};
        case LineKind::Other:
            // Mode 0 reads as a non-Chinese mode here.
            if (mode12) return {chineseRange, 0, kOtherChinese};
            return {kRangeLatin, 0, kOtherLatin};
    }
    // Reached only for a kind value outside the enum; it falls back to the English general plan.
    return {kRangeLatin, 0, kGeneralLatin};
}

// Both settings of a plan get the same range and rules and differ only in subtype. The rules are
// built in plan order.
RecognizerSetting MakeSetting(int subtype, const RecognizerPlan &plan) {
    RecognizerSetting s;
    s.loaded = false;
    s.engineType = 1;
    s.subtype = subtype;
    s.range = plan.range;
    s.flags = 0;
    s.charList[0] = 0;
    s.perCharOnly = 1;
    s.imageSelect = 0;
    for (const RuleSpec &rule : plan.rules) s.rules.push_back(MakeRule(rule.kind, rule.aspect, rule.chars));
    return s;
}

}  // namespace

void WriteLineSettings(LineKind kind, StrategySet set, bool primary, int mode,
                       LineSettings &settings, const LineVariant &variant) {
    // Only strategies and recogniser settings are cleared. Segmentation fields are not, which is
    // what lets kSkip and COnly cells keep earlier values.
    settings.strategies.clear();
    WriteSegmentation(kind, primary, mode, settings);
    // Applies to English readings and to every second reading, the cases where the Mobile row
    // gives maxAspect 110. Both fields are set because shapeAspect copied maxAspect. Example: mode
    // 1, second reading gives 110 from the table, then 105 here.
    if (kind == LineKind::Mobile && variant.desktopMobileAspect && !(primary && mode != 3))
        settings.maxAspect = settings.shapeAspect = 105;
    WriteStrategies(kind, set, settings);

    settings.recognizerSettings.clear();
    const RecognizerPlan plan = PlanFor(kind, primary, mode, variant);
    // The first setting always uses the general subtype; the plan adds a second only when
    // secondSubtype is nonzero.
    settings.recognizerSettings.push_back(MakeSetting(kSubtypeGeneral, plan));
    if (plan.secondSubtype != 0)
        settings.recognizerSettings.push_back(MakeSetting(plan.secondSubtype, plan));
}
