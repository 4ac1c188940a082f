/*
 * Produces address inputs for the address-correction benchmark. Chinese address strings are taken
 * from the cards' JSON-lines truth files and turned into per-character candidate lists like a
 * recognizer's output. AsRead fills each character's alternatives from a fixed look-alike table.
 * Misread starts from AsRead and replaces chosen characters with a look-alike, driven by a seeded
 * generator so that runs repeat. DataFolder locates the dictionary folder.
 */
#include "bench/address/AddressSamples.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "platform/CharClasses.h"
#include "platform/ExecutablePath.h"

namespace addresssamples {
namespace {

// Look-alikes of characters common in addresses, as a classifier of printed
// hanzi mixes them up: a shared radical or a stroke more or less.
const char *const kLookAlikes[][2] = {
    {"区", "叹以医"}, {"市", "币布巿"}, {"省", "眷肯"}, {"县", "昙悬"}, {"路", "璐跻"},
    {"号", "兮弓"}, {"大", "太犬"}, {"厦", "夏厘"}, {"东", "朱乐"}, {"南", "甫雨"},
    {"州", "川卅"}, {"江", "汪扛"}, {"苏", "芬苻"}, {"西", "酉四"}, {"山", "出岀"},
    {"安", "妾宴"}, {"广", "厂庄"}, {"北", "比兆"}, {"湖", "潮瑚"}, {"天", "夭无"},
    {"海", "悔诲"}, {"京", "凉景"}, {"河", "何阿"}, {"武", "式戎"}, {"汉", "汊仅"},
    {"福", "褔幅"}, {"长", "氏仗"}, {"城", "域诚"}, {"莞", "苋蔻"}, {"郑", "邦郊"},
    {"津", "律肆"}, {"宁", "宇守"}, {"无", "元天"}, {"锡", "钖锅"}, {"吴", "昊吕"},
    {"沙", "抄纱"}, {"阳", "阴旧"}, {"鼓", "彭鼔"}, {"青", "肯菁"}, {"岛", "鸟乌"},
    {"上", "土止"}, {"重", "童量"}, {"庆", "床厌"}, {"济", "挤剂"}, {"合", "含舍"},
    {"陕", "峡狭"}, {"辽", "边订"}, {"沈", "沉枕"}, {"徽", "微撤"}, {"肥", "把肌"},
    {"碑", "啤牌"}, {"林", "材休"}, {"杭", "抗坑"}, {"姑", "始沽"}, {"云", "去芸"},
    {"昆", "混皂"}, {"龙", "尤龛"}, {"渝", "喻榆"}, {"浙", "淅逝"}, {"玄", "弦炫"},
    {"珠", "株诛"}, {"深", "探琛"}, {"佛", "拂沸"}, {"历", "厉万"}, {"下", "卞干"},
    {"都", "郁部"}, {"庐", "芦卢"}, {"滨", "宾滇"}, {"香", "杳番"}, {"港", "巷浩"},
    {"洪", "拱供"}, {"圳", "川垧"}, {"甘", "廿其"}, {"井", "并开"}, {"番", "審香"},
    {"禺", "离禹"}, {"梁", "粱樑"}, {"溪", "漠淡"}, {"浦", "哺捕"}, {"盘", "盆盗"},
    {"墅", "野坚"}, {"闵", "闽阅"}, {"雁", "鹰曆"}, {"塔", "搭培"}, {"官", "宫管"},
    {"渡", "度波"}, {"鄞", "勤郓"}, {"禅", "蝉弹"}, {"埔", "浦铺"}, {"静", "靖睁"},
    {"未", "末米"}, {"央", "夹尖"}, {"中", "申巾"}, {"新", "薪斩"}, {"高", "亮蒿"},
    {"成", "戍咸"}, {"宝", "室玉"}, {"平", "乎半"}, {"和", "利私"}, {"门", "闩问"},
};

// Built once on first use. The key is the first code unit of the left column, and the value holds
// that row's alternatives with the key itself and any ASCII removed.
const std::map<KXChar, KXString> &LookAlikes() {
    static const std::map<KXChar, KXString> table = [] {
        std::map<KXChar, KXString> t;
        for (const auto &row : kLookAlikes) {
            const KXString key = KxFromUtf8(row[0]);
            KXString alikes;
            for (KXChar c : KxFromUtf8(row[1]))
                if (c != key[0] && c > 0x7F) alikes.push_back(c);
            // A repeated key in the table would overwrite the earlier row.
            t[key[0]] = alikes;
        }
        return t;
    }();
    return table;
}

// Reads the JSON string starting at `s[i]` (just after its opening quote).
std::string JsonString(const std::string &s, size_t &i) {
    std::string out;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char e = s[i + 1];
            if (e == 'u' && i + 5 < s.size()) {
                const unsigned code = unsigned(std::stoul(s.substr(i + 2, 4), nullptr, 16));
                out += KxToUtf8(KXString(1, KXChar(code)));
                i += 6;
                continue;
            }
            // Any other escape keeps the escaped character and only \n maps to a newline, so \"
            // gives a quote and \t gives a plain t.
            out.push_back(e == 'n' ? '\n' : e);
            i += 2;
            continue;
        }
        out.push_back(s[i++]);
    }
    // Steps over the closing quote, leaving i just past the string.
    ++i;
    return out;
}

// A linear congruential step; the top 24 bits are returned because the low bits of such a
// generator repeat quickly.
uint32_t Next(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

std::vector<KXString> LoadChineseAddresses(const std::string &cardsDir) {
    std::vector<KXString> out;
    std::set<KXString> seen;
    // Both files are read in order, and a missing file gives no lines; seen drops duplicates
    // across them, keeping the first occurrence's place.
    for (const char *file : {"/truth.jsonl", "/dev/truth.jsonl"}) {
        std::ifstream in(cardsDir + file);
        std::string line;
        while (std::getline(in, line)) {
            // Only lines with exactly this key spelling and spacing are used, and the array is
            // scanned up to the first ']' outside a string.
            const size_t key = line.find("\"address\": [");
            if (key == std::string::npos) continue;
            // 12 is the length of the key pattern, so i starts just after the '['.
            size_t i = key + 12;
            while (i < line.size() && line[i] != ']') {
                if (line[i] != '"') {
                    ++i;
                    continue;
                }
                ++i;
                const KXString text = KxFromUtf8(JsonString(line, i));
                bool chinese = false;
                for (KXChar c : text) chinese |= IsIdeograph(c);
                // Strings without a single ideograph are left out.
                if (chinese && seen.insert(text).second) out.push_back(text);
            }
        }
    }
    return out;
}

std::vector<AddressChar> AsRead(const KXString &text) {
    std::vector<AddressChar> chars(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The true character is candidate 0, and origin records its index in the text.
        chars[i].codes[0] = text[i];
        chars[i].origin = int(i);
        const auto it = LookAlikes().find(text[i]);
        if (it == LookAlikes().end()) continue;
        // Alternatives fill candidates 1 to kCandidates - 1, and any beyond that are dropped.
        for (size_t k = 0; k < it->second.size() && k + 1 < size_t(AddressChar::kCandidates); ++k)
            chars[i].codes[k + 1] = it->second[k];
    }
    return chars;
}

std::vector<AddressChar> Misread(const KXString &text, int count, uint32_t seed) {
    std::vector<AddressChar> chars = AsRead(text);
    std::vector<size_t> positions;
    // Only characters that have look-alikes can be misread.
    for (size_t i = 0; i < text.size(); ++i)
        if (auto it = LookAlikes().find(text[i]); it != LookAlikes().end() && !it->second.empty())
            positions.push_back(i);
    // The seed is mixed into the start state; the +1 makes seed 0 start at 1 rather than 0.
    uint32_t state = seed * 2654435761u + 1;
    for (int n = 0; n < count && !positions.empty(); ++n) {
        const size_t pick = Next(state) % positions.size();
        const size_t at = positions[pick];
        // Removing the pick means each position is misread at most once, and the loop stops early
        // once no positions remain.
        positions.erase(positions.begin() + long(pick));
        const KXString &alikes = LookAlikes().at(text[at]);
        AddressChar &c = chars[at];
        // The candidates are cleared, so none of AsRead's list survives at this position.
        c = AddressChar{};
        c.origin = int(at);
        c.codes[0] = alikes[Next(state) % alikes.size()];
        // The true reading second, third, or not among the candidates.
        const uint32_t where = Next(state) % 3;
        // Trace with look-alikes {A, B}, A read and where 1: A is skipped, B goes to slot 1, and
        // the true character to slot 2.
        int k = 1;
        if (where == 0) c.codes[k++] = text[at];
        for (KXChar other : alikes) {
            if (other == c.codes[0] || k >= AddressChar::kCandidates) continue;
            c.codes[k++] = other;
            if (where == 1 && k < AddressChar::kCandidates) c.codes[k++] = text[at];
        }
    }
    return chars;
}

KXString CodesOf(const std::vector<AddressChar> &chars) {
    KXString out;
    // Candidate 0 of each character, i.e. the text as read.
    for (const AddressChar &c : chars) out.push_back(c.codes[0]);
    return out;
}

std::string DataFolder() {
    // An empty variable counts as unset, and a trailing slash is added so file names can be
    // appended directly.
    if (const char *env = std::getenv("KARVEX_DATA_DIR"); env && *env) {
        std::string dir = env;
        if (dir.back() != '/') dir.push_back('/');
        return dir;
    }
    // Otherwise ../data/ is appended to ExecutableFolder().
    return ExecutableFolder() + "../data/";
}

}  // namespace addresssamples
