#include "fields/address/AddressCorrection.h"

#include <algorithm>

#include "fields/base/LineChars.h"
#include "recog/LineResult.h"

namespace {

constexpr KXChar kProvince = u'省';
constexpr KXChar kCity = u'市';
constexpr KXChar kCounty = u'县';
constexpr KXChar kDistrict = u'区';
constexpr KXChar kRejected = 0xFFFF;
constexpr int kPer = TextAlignment::kPerChar;

// Region names often written without their suffix, in the order they are
// looked for.
const KXStringView kBareRegionNames[] = {KX_TEXT("西藏"), KX_TEXT("新疆"), KX_TEXT("广西"),
                                           KX_TEXT("宁夏"), KX_TEXT("内蒙古")};

// Only the opening of the text is matched against the divisions.
constexpr int kOpeningChars = 12;
// A character taking one of its other candidates starts the matching again;
// a text can take only so many such improvements. This bounds a correction
// that would otherwise swing between two readings for ever.
constexpr int kMaxPasses = 32;

bool IsUnitSuffix(KXChar c) {
    return c == kProvince || c == kCity || c == kCounty || c == kDistrict;
}

KXString FirstCodes(const std::vector<AddressChar> &chars) {
    KXString text(chars.size(), 0);
    for (size_t i = 0; i < chars.size(); ++i) text[i] = chars[i].codes[0];
    return text;
}

// Index of the first aligned character of `al` whose position in the second
// text lies after `after`, and of the last; -1 when there is none.
void MatchedAfter(const TextAlignment &al, int after, int &firstIndex, int &lastIndex) {
    firstIndex = lastIndex = -1;
    for (size_t k = 0; k < al.positionInB.size(); ++k) {
        if (al.positionInB[k] <= after) continue;
        if (firstIndex < 0) firstIndex = int(k);
        lastIndex = int(k);
    }
}

// Keeps the items with the highest score: a score at least the best so far
// joins, a higher one replaces those kept before.
template <typename T>
void KeepBest(std::vector<T> &kept, int &best, int score, T item) {
    if (score < best) return;
    if (score > best) {
        kept.clear();
        best = score;
    }
    kept.push_back(std::move(item));
}

class HierarchyMatcher {
public:
    HierarchyMatcher(const CAddressDictionary &dict, const std::vector<AddressChar> &chars)
        : dict_(dict), chars_(chars) {}

    int Run(std::vector<AddressChain> &chains) {
        chains.clear();
        if (dict_.Empty() || chars_.empty()) return 0;
        Cut();
        FindRegions();
        MatchCities();
        MatchDistrictsAndStreets();
        return Collect(chains);
    }

private:
    struct KeptDistrict {
        int index;
        int score = 0;
        std::vector<int> streets;
    };
    struct KeptCity {
        int index;
        int score = 0;
        std::vector<KeptDistrict> districts;
    };
    struct KeptRegion {
        int index;
        int result = 0;
        std::vector<KeptCity> cities;
    };

    // Where the region and city names should end: at the first 省, the first
    // 市 or 县, or a 区; the head H runs to there, the opening O is the first
    // twelve characters.
    void Cut() {
        KXString text = FirstCodes(chars_);
        const int n = int(text.size());
        int p = -1, q = -1, d = -1;
        for (int i = 2; i < n; ++i) {
            const KXChar c = text[i];
            if (c == kProvince && p < 0) p = i;
            if ((c == kCity || c == kCounty) && q < 0) q = i;
            if (c == kDistrict) d = i;
            if (q >= 0 && (p >= 0 || d >= 0 || i >= q + 4)) break;
        }
        // A 市 or 县 misread as something else may still be among the
        // candidates: it then counts as read.
        for (int i = 2; i < n && q < 0; ++i) {
            if (p >= 0 && i < p + 2) continue;
            for (int k = 0; k < AddressChar::kCandidates && chars_[i].codes[k] != 0; ++k) {
                const KXChar c = chars_[i].codes[k];
                if (c == kCity || c == kCounty) {
                    q = i;
                    text[i] = c;
                    break;
                }
            }
        }
        if (p < 0 && q < 0) {
            const KXStringView start(text.data(), size_t(std::min(n, 6)));
            for (KXStringView bare : kBareRegionNames) {
                const size_t at = start.find(bare);
                if (at != KXStringView::npos) {
                    p = int(at + bare.size()) - 1;
                    break;
                }
            }
            q = std::min(n - 1, 6);
        }
        int u = std::max(p, q);
        if (u < 0) u = d;
        if (u < 1) u = std::min(n - 1, 2);
        head_ = text.substr(0, size_t(std::clamp(u + 1, 0, n)));
        opening_ = text.substr(0, size_t(std::min(n, kOpeningChars)));
    }

    // Regions whose name (without a final 省 or 市) is more than half found
    // in the head; one found whole is the only candidate. When none is, every
    // region is a candidate and none counts as matched.
    void FindRegions() {
        const auto &regions = dict_.Regions();
        for (size_t r = 0; r < regions.size(); ++r) {
            const KXStringView name = dict_.Text(regions[r]);
            if (name.empty()) continue;
            int s = AlignmentScore(name, head_, &al_);
            int length = int(name.size());
            const bool lastMatched = al_.IsMatched(name.size() - 1);
            if (s == kPer && lastMatched) continue;  // only its suffix
            if (name.back() == kProvince || name.back() == kCity) {
                --length;
                if (lastMatched) s -= kPer;
            }
            if (length <= 0) continue;  // a name that is a suffix alone
            const int p = s / length;
            if (p == kPer) {
                candidates_.assign(1, int(r));
                break;
            }
            if (p > 50) candidates_.push_back(int(r));
        }
        regionsMatched_ = !candidates_.empty();
        if (!regionsMatched_) {
            for (size_t r = 0; r < regions.size(); ++r) candidates_.push_back(int(r));
        }
    }

    void MatchCities() {
        const auto &regions = dict_.Regions();
        const auto &cities = dict_.Cities();
        int bestResult = 0;
        for (int r : candidates_) {
            const CAddressDictionary::Node &region = regions[size_t(r)];
            const KXStringView regionName = dict_.Text(region);
            int rScore = 0, regionEnd = -1;
            if (regionsMatched_) {
                rScore = AlignmentScore(regionName, opening_, &al_);
                if (rScore > 0) regionEnd = al_.lastB;
            }
            // A region found in the head but not within the opening counts
            // as not matched here.
            const bool matched = rScore > 0;

            int bestB = 0, bestQ = -1;
            std::vector<KeptCity> accepted;
            for (uint32_t c = region.firstChild; c < region.firstChild + region.childCount; ++c) {
                const KXStringView cityName = dict_.Text(cities[c]);
                // One-character names cannot be weighed (q divides by the
                // length less one); no real city has one.
                if (cityName.size() < 2) continue;
                name_.clear();
                if (matched) name_.append(regionName);
                name_.append(cityName);
                const int nameLength = int(name_.size());
                const int b = AlignmentScore(name_, opening_, &al_);
                if (b <= rScore) continue;
                // As written this compares a score with a length, so it only
                // turns away b = 0, which the test above already did.
                if (b < nameLength / 2) continue;
                const bool lastMatched = al_.IsMatched(size_t(nameLength - 1));
                if (b == kPer && lastMatched) continue;

                int kf, kc;
                MatchedAfter(al_, regionEnd, kf, kc);
                if (kf < 0) continue;
                const int f = al_.positionInB[size_t(kf)], last = al_.positionInB[size_t(kc)];
                if (last - f != kc - kf) continue;  // not one unbroken run
                if (!matched && f > 3) continue;
                if (regionEnd > 0 && f >= regionEnd + 2) continue;

                const int cityStart = matched ? int(regionName.size()) : 0;
                int cityMatched = 0;
                for (int k = cityStart; k < nameLength; ++k) cityMatched += al_.IsMatched(size_t(k));
                const int q = kPer * (cityMatched - (lastMatched ? 1 : 0)) / (int(cityName.size()) - 1);
                const bool enough = q > 50 || (q == 50 && matched && !lastMatched);
                if (!enough || b < bestB) continue;
                if (b > bestB || q > bestQ) {
                    accepted.clear();
                    bestB = b;
                    bestQ = q;
                } else if (q < bestQ) {
                    continue;
                }
                accepted.push_back(KeptCity{int(c), 0, {}});
                if (q == kPer && (matched || AtOwnPosition(cityStart, nameLength))) break;
            }
            const int result = accepted.empty() ? rScore : bestB;
            if (result > 0) KeepBest(keptRegions_, bestResult, result, KeptRegion{r, result, accepted});
        }
        bestRegionResult_ = bestResult;
    }

    // Whether the first or the last matched character of name_[from, to)
    // stands in the opening at its own index in the name.
    bool AtOwnPosition(int from, int to) const {
        int first = -1, last = -1;
        for (int k = from; k < to; ++k) {
            if (!al_.IsMatched(size_t(k))) continue;
            if (first < 0) first = k;
            last = k;
        }
        if (first < 0) return false;
        return al_.positionInB[size_t(first)] == first || al_.positionInB[size_t(last)] == last;
    }

    void MatchDistrictsAndStreets() {
        int bestRegionScore = 0;
        std::vector<KeptRegion> regions;
        for (KeptRegion &region : keptRegions_) {
            int bestCityScore = 0;
            std::vector<KeptCity> cities;
            for (KeptCity &city : region.cities) {
                MatchDistricts(city);
                KeepBest(cities, bestCityScore, city.score, std::move(city));
            }
            region.cities = std::move(cities);
            bestCityScore_ = std::max(bestCityScore_, bestCityScore);
            KeepBest(regions, bestRegionScore, bestCityScore, std::move(region));
        }
        keptRegions_ = std::move(regions);
    }

    // Districts whose name is more than half found in the opening as one
    // span of the same length; then their streets. The city's score is that
    // of its best district with its street.
    void MatchDistricts(KeptCity &city) {
        const CAddressDictionary::Node &node = dict_.Cities()[size_t(city.index)];
        const auto &districts = dict_.Districts();
        int bestE = 0;
        std::vector<KeptDistrict> accepted;
        for (uint32_t t = node.firstChild; t < node.firstChild + node.childCount; ++t) {
            const KXStringView name = dict_.Text(districts[t]);
            const int e = AlignmentScore(opening_, name, &al_);
            if (e < bestE || e / int(name.size()) <= 49) continue;
            if (al_.lastA - al_.firstA != al_.lastB - al_.firstB) continue;
            KeepBest(accepted, bestE, e, KeptDistrict{int(t), e, {}});
        }
        int best = bestE;
        std::vector<KeptDistrict> kept;
        for (KeptDistrict &district : accepted) {
            MatchStreets(district);
            KeepBest(kept, best, district.score, std::move(district));
        }
        city.districts = std::move(kept);
        city.score = best;
    }

    // Streets that add at least half their length to the district's match.
    void MatchStreets(KeptDistrict &district) {
        const CAddressDictionary::Node &node = dict_.Districts()[size_t(district.index)];
        const KXStringView districtName = dict_.Text(node);
        const auto &streets = dict_.Streets();
        const int t0 = district.score;
        int bestD = t0, bestG = -1;
        for (uint32_t s = node.firstChild; s < node.firstChild + node.childCount; ++s) {
            const KXStringView streetName = dict_.Text(streets[s]);
            name_.assign(districtName);
            name_.append(streetName);
            const int d = AlignmentScore(name_, opening_);
            if (d < bestD || d <= 0) continue;
            const int g = (d - t0) / int(streetName.size());
            if (g < 50) continue;
            if (d > bestD || g > bestG) {
                district.streets.clear();
                bestD = d;
                bestG = g;
            } else if (g < bestG) {
                continue;
            }
            district.streets.push_back(int(s));
        }
        district.score = bestD;
    }

    int Collect(std::vector<AddressChain> &chains) const {
        for (const KeptRegion &region : keptRegions_) {
            AddressChain chain;
            chain.region = region.index;
            if (region.cities.empty()) chains.push_back(chain);
            for (const KeptCity &city : region.cities) {
                chain.city = city.index;
                chain.district = chain.street = -1;
                if (city.districts.empty()) chains.push_back(chain);
                for (const KeptDistrict &district : city.districts) {
                    chain.district = district.index;
                    chain.street = -1;
                    if (district.streets.empty()) chains.push_back(chain);
                    for (int street : district.streets) {
                        chain.street = street;
                        chains.push_back(chain);
                    }
                }
            }
        }
        return bestRegionResult_ + bestCityScore_;
    }

    const CAddressDictionary &dict_;
    const std::vector<AddressChar> &chars_;
    KXString head_, opening_;
    std::vector<int> candidates_;
    bool regionsMatched_ = false;
    std::vector<KeptRegion> keptRegions_;
    int bestRegionResult_ = 0;
    int bestCityScore_ = 0;
    // Scratch, reused across the many alignments of a pass.
    TextAlignment al_;
    KXString name_;
};

// A chain written out as text, and how the address text aligns with it.
struct FullName {
    KXString text;
    TextAlignment alignment;  // first text: the address
};

FullName MakeFullName(const CAddressDictionary &dict, const AddressChain &chain, const KXString &text) {
    KXString lower;
    if (chain.city >= 0) lower.append(dict.Text(dict.Cities()[size_t(chain.city)]));
    if (chain.district >= 0) lower.append(dict.Text(dict.Districts()[size_t(chain.district)]));
    if (chain.street >= 0) lower.append(dict.Text(dict.Streets()[size_t(chain.street)]));
    FullName full;
    full.text.assign(dict.Text(dict.Regions()[size_t(chain.region)]));
    full.text += lower;
    const int a = AlignmentScore(text, full.text, &full.alignment);
    // The region is left out when the text does as well without it. A chain
    // that is a region alone keeps it: nothing would be left.
    if (!lower.empty()) {
        TextAlignment without;
        if (AlignmentScore(text, lower, &without) >= a) {
            full.text = std::move(lower);
            full.alignment = std::move(without);
        }
    }
    return full;
}

class AddressCorrector {
public:
    AddressCorrector(const CAddressDictionary &dict, std::vector<AddressChar> &chars)
        : dict_(dict), chars_(chars), text_(FirstCodes(chars)) {}

    void Run() {
        int previous = 0;
        std::vector<AddressChain> chains;
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            const int score = MatchAddressHierarchy(dict_, chars_, chains);
            if (score == previous) return;
            previous = best_ = score;

            names_.clear();
            for (const AddressChain &chain : chains) names_.push_back(MakeFullName(dict_, chain, text_));
            if (names_.size() >= 2 && TryOtherCandidates()) continue;
            if (names_.empty()) return;
            DropScatteredMatches();
            WriteFirstName();
            return;
        }
    }

private:
    // Between several chains, an unmatched character may be one whose other
    // candidate fits a name better: the first such candidate is taken and
    // the matching starts again.
    bool TryOtherCandidates() {
        for (const FullName &name : names_) {
            const size_t end = std::min(name.text.size(), text_.size());
            size_t passed = 0;
            for (size_t j = 0; j < end && passed < name.text.size(); ++j) {
                if (name.alignment.IsMatched(j)) {
                    ++passed;
                    continue;
                }
                const KXChar read = text_[j];
                for (int k = 1; k < AddressChar::kCandidates; ++k) {
                    const KXChar candidate = chars_[j].codes[k];
                    if (candidate == 0) break;
                    if (candidate == kRejected) continue;
                    text_[j] = candidate;
                    const int s = AlignmentScore(text_, name.text);
                    if (s > best_) {
                        chars_[j].codes[0] = candidate;
                        best_ = s;
                        return true;
                    }
                }
                text_[j] = read;
            }
        }
        return false;
    }

    // A well matched name whose matches jump more than two characters ahead
    // has picked up characters of other words: the name is dropped when
    // another remains, else its match ends before the jump. (Undoing the
    // one match at the jump alone would let the text between the matches
    // before and after it be written over.)
    void DropScatteredMatches() {
        for (size_t i = 0; i < names_.size();) {
            FullName &name = names_[i];
            bool dropped = false;
            if (50 * int(name.text.size()) < best_) {
                int previous = -1;
                for (size_t j = 0; j < text_.size(); ++j) {
                    if (!name.alignment.IsMatched(j)) continue;
                    if (previous >= 0 && int(j) - previous > 2) {
                        if (names_.size() > 1) {
                            names_.erase(names_.begin() + long(i));
                            dropped = true;
                        } else {
                            std::fill(name.alignment.positionInB.begin() + long(j),
                                      name.alignment.positionInB.end(), -1);
                            name.alignment.UpdateSpans();
                        }
                        break;
                    }
                    previous = int(j);
                }
            }
            if (!dropped) ++i;
        }
    }

    void Set(int t, KXChar code) {
        text_[size_t(t)] = code;
        chars_[size_t(t)].codes[0] = code;
    }

    void WriteFirstName() {
        const FullName &full = names_.front();
        const KXString &name = full.text;
        const int length = int(name.size());
        if (!(best_ > 50 * length || (best_ == 50 * length && best_ >= 3 * kPer))) return;
        int ts = full.alignment.firstA, te = full.alignment.lastA;
        int ns = full.alignment.firstB, ne = full.alignment.lastB;
        if (ts < 0) return;
        const int n = int(text_.size());

        // A name whose first characters were not read starts that much
        // earlier in the text.
        if (ns > 0 && ts - ns >= 0) {
            ts -= ns;
            ns = 0;
        }
        // A final 区 or 市 misread as a look-alike after the matched part.
        bool completedEnd = false;
        if (ne < length - 1) {
            const int p = std::min(te + (length - 1 - ne), n - 1);
            const KXChar last = name.back(), at = text_[size_t(p)];
            bool completed = false;
            if (last == kDistrict && (at == u'以' || at == u'医' || at == u'叹' || at == u'屠')) {
                Set(p, kDistrict);
                completed = true;
            } else if ((last == kCounty || last == kCity || last == kProvince) &&
                       (at == u'币' || at == u'布' || at == u'雨')) {
                Set(p, kCity);
                completed = true;
            }
            if (completed) {
                ne = length - 1;
                te = p;
            }
            completedEnd = completed;
        }
        WriteMatchedStretch(full, ts, te, ne, completedEnd);
        // What stands before the address: "中国" is kept (and repaired),
        // anything else goes.
        if (ts > 1) {
            if (text_[size_t(ts - 1)] == u'国' || text_[size_t(ts - 2)] == u'中') {
                Set(ts - 2, u'中');
                Set(ts - 1, u'国');
                if (ts >= 3) Erase(0, ts - 2);
            } else if (text_[1] == u'国' || text_[0] == u'中') {
                Set(0, u'中');
                Set(1, u'国');
                if (ts >= 3) Erase(2, ts);
            }
        } else if (ts == 1) {
            Erase(0, 1);
        }
    }

    // Writes the name over the text from ts on, up to name position ne
    // (te in the text).
    // Matched characters anchor the two texts; between two anchors (and
    // between ts and the first) the text's characters take the name's when
    // both sides hold as many characters, after passing over dots in the
    // text or unit suffixes in the name where that side is longer. A stretch
    // where the counts still differ is left as read: there the text holds
    // other words than the name (郑东新区 is not to become 金水新区 because
    // 金水 is read further on).
    void WriteMatchedStretch(const FullName &full, int ts, int te, int ne, bool completedEnd) {
        const KXString &name = full.text;
        std::vector<std::pair<int, int>> anchors;  // (text, name) positions
        for (int t = ts; t <= te && t < int(text_.size()); ++t) {
            const int k = full.alignment.positionInB[size_t(t)];
            if (k >= 0 && k <= ne) anchors.emplace_back(t, k);
        }
        // A suffix completed after the matched part anchors the end and
        // takes the name's own suffix (a 币 after a county's name was made
        // 市, and is the county's 县).
        if (completedEnd && (anchors.empty() || anchors.back().first < te)) {
            anchors.emplace_back(te, ne);
            if (text_[size_t(te)] != name[size_t(ne)]) Set(te, name[size_t(ne)]);
        }
        int t0 = ts - 1, k0 = -1;
        for (const auto &[t1, k1] : anchors) {
            if (t1 <= t0 || k1 <= k0) continue;
            WriteBetween(name, t0 + 1, t1, k0 + 1, k1);
            t0 = t1;
            k0 = k1;
        }
    }

    // Text positions [tFrom, tTo) take the name's characters [kFrom, kTo).
    void WriteBetween(const KXString &name, int tFrom, int tTo, int kFrom, int kTo) {
        std::vector<int> textPositions, namePositions;
        for (int t = tFrom; t < tTo; ++t) textPositions.push_back(t);
        for (int k = kFrom; k < kTo; ++k) namePositions.push_back(k);
        if (textPositions.size() > namePositions.size()) {
            textPositions.erase(std::remove_if(textPositions.begin(), textPositions.end(),
                                               [this](int t) {
                                                   const KXChar c = text_[size_t(t)];
                                                   return c == u'.' || c == u'·';
                                               }),
                                textPositions.end());
        } else if (textPositions.size() < namePositions.size()) {
            namePositions.erase(std::remove_if(namePositions.begin(), namePositions.end(),
                                               [&name](int k) { return IsUnitSuffix(name[size_t(k)]); }),
                                namePositions.end());
        }
        if (textPositions.size() != namePositions.size()) return;
        for (size_t i = 0; i < textPositions.size(); ++i) {
            const KXChar c = name[size_t(namePositions[i])];
            if (text_[size_t(textPositions[i])] != c) Set(textPositions[i], c);
        }
    }

    void Erase(int from, int to) {
        chars_.erase(chars_.begin() + from, chars_.begin() + to);
        text_.erase(size_t(from), size_t(to - from));
    }

    const CAddressDictionary &dict_;
    std::vector<AddressChar> &chars_;
    KXString text_;  // the characters' codes, kept in step with them
    std::vector<FullName> names_;
    int best_ = 0;
};

}  // namespace

int MatchAddressHierarchy(const CAddressDictionary &dict, const std::vector<AddressChar> &chars,
                          std::vector<AddressChain> &chains) {
    return HierarchyMatcher(dict, chars).Run(chains);
}

void CorrectAddressChars(const CAddressDictionary &dict, std::vector<AddressChar> &chars) {
    if (dict.Empty() || chars.empty()) return;
    AddressCorrector(dict, chars).Run();
}

// The one place that reads and writes the line's characters.
void CorrectAddressByDictionary(const CAddressDictionary &dict, LineRecognition &line) {
    if (dict.Empty()) return;
    const int n = CharCount(line);
    std::vector<AddressChar> chars(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CharResult candidates = CharResultAt(line, i);
        AddressChar &c = chars[static_cast<size_t>(i)];
        for (int k = 0; k < AddressChar::kCandidates && candidates.codes[k] != 0; ++k)
            c.codes[k] = candidates.codes[k];
        c.origin = i;
    }
    CorrectAddressChars(dict, chars);

    std::vector<bool> kept(static_cast<size_t>(n), false);
    for (const AddressChar &c : chars) {
        SetFirstCode(line, c.origin, c.codes[0]);
        kept[size_t(c.origin)] = true;
    }
    // A deleted character goes with its box and choice; from the back, so
    // that the places of those before it stay.
    for (int i = n - 1; i >= 0; --i)
        if (!kept[static_cast<size_t>(i)]) EraseChars(line, i, 1);
}
