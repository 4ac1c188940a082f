#include "fields/address/AddressDictionary.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/FileAccess.h"

namespace {

// A real file is under a megabyte; anything past this is not a dictionary.
constexpr size_t kMaxFileBytes = size_t(64) << 20;
// Longest data directory taken (the engine keeps 1023 units).
constexpr size_t kMaxFolderUnits = 4096;

constexpr KXChar kRegionMark = u':';
constexpr KXChar kDistrictMark = u'\\';
constexpr KXChar kStreetMark = u'+';
constexpr KXChar kCarriageReturn = 0x000D;

}  // namespace

// Reads the file line by line. Entries are written to the dictionary's
// arrays as soon as they are complete (children before their parent); each
// pending region, city and district remembers where its descendants begin,
// so that one which closes without a name takes them all away again by
// cutting the arrays back.
class AddressParser {
public:
    explicit AddressParser(CAddressDictionary &dict) : d_(dict) {
        ResetRegion();
        ResetCity();
        ResetDistrict();
    }

    void Run(const uint8_t *bytes, size_t size) {
        const size_t count = size / 2;  // an odd last byte is no unit
        Reserve(bytes, count);
        // The first unit is the byte-order mark.
        for (size_t i = 1; i < count; ++i) {
            const KXChar unit = KXChar(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            if (unit == 0) break;
            if (unit == kCarriageReturn) {
                CloseLine();
                ++i;  // the line feed after it
                continue;
            }
            switch (unit) {
                case kRegionMark: kind_ = Kind::Region; break;
                case kDistrictMark: kind_ = Kind::District; break;
                case kStreetMark: kind_ = Kind::Street; break;
                case u' ': break;
                default: name_.push_back(unit);
            }
        }
        // A last line without CR LF still counts, then everything pending is
        // completed.
        if (!name_.empty() || kind_ != Kind::City) CloseLine();
        CloseRegion();
    }

private:
    // Room for everything the file could hold, counted by markers, so that
    // the arrays grow once.
    void Reserve(const uint8_t *bytes, size_t count) {
        size_t lines = 1, regions = 0, districts = 0, streets = 0;
        for (size_t i = 1; i < count; ++i) {
            switch (KXChar(bytes[2 * i] | (bytes[2 * i + 1] << 8))) {
                case kCarriageReturn: ++lines; break;
                case kRegionMark: ++regions; break;
                case kDistrictMark: ++districts; break;
                case kStreetMark: ++streets; break;
                default: break;
            }
        }
        d_.units_.reserve(count);
        d_.regions_.reserve(std::min(regions, lines));
        d_.cities_.reserve(lines);
        d_.districts_.reserve(std::min(districts, lines));
        d_.streets_.reserve(std::min(streets, lines));
    }

    // A line's kind is set by its marker; with several markers the last one
    // counts. A line without one names a city.
    enum class Kind { City, Region, District, Street };

    struct Pending {
        CAddressDictionary::Name name;
        size_t unitsBegin = 0;
        size_t childrenBegin = 0;  // in the next level's array
        size_t districtsBegin = 0, streetsBegin = 0;
    };

    void CloseLine() {
        switch (kind_) {
            case Kind::Region:
                CloseRegion();
                region_.name = Store(name_);
                ResetCity();
                ResetDistrict();
                afterNonCity_ = true;
                break;
            case Kind::City:
                // Cities before any other kind of line are ignored.
                if (afterNonCity_) {
                    CloseDistrict();
                    CloseCity();
                    city_.name = Store(name_);
                    ResetDistrict();
                }
                break;
            case Kind::District:
                CloseDistrict();
                district_.name = Store(name_);
                afterNonCity_ = true;
                break;
            case Kind::Street:
                // A street without a name could never be matched (and would
                // divide by its zero length there): left out.
                if (!name_.empty()) d_.streets_.push_back(Store(name_));
                afterNonCity_ = true;
                break;
        }
        name_.clear();
        kind_ = Kind::City;
    }

    // Closing a level adds it to its parent when it has a name; otherwise it
    // is dropped with everything added to it since it began. Either way the
    // level starts afresh.
    void CloseDistrict() {
        if (district_.name.length > 0) {
            d_.districts_.push_back(
                Node(district_.name, district_.childrenBegin, d_.streets_.size()));
        } else {
            d_.units_.resize(district_.unitsBegin);
            d_.streets_.resize(district_.childrenBegin);
        }
        ResetDistrict();
    }
    void CloseCity() {
        if (city_.name.length > 0) {
            d_.cities_.push_back(Node(city_.name, city_.childrenBegin, d_.districts_.size()));
        } else {
            d_.units_.resize(city_.unitsBegin);
            d_.districts_.resize(city_.childrenBegin);
            d_.streets_.resize(city_.streetsBegin);
        }
        ResetCity();
    }
    void CloseRegion() {
        CloseDistrict();
        CloseCity();
        if (region_.name.length > 0) {
            d_.regions_.push_back(Node(region_.name, region_.childrenBegin, d_.cities_.size()));
        } else {
            d_.units_.resize(region_.unitsBegin);
            d_.cities_.resize(region_.childrenBegin);
            d_.districts_.resize(region_.districtsBegin);
            d_.streets_.resize(region_.streetsBegin);
        }
        ResetRegion();
        ResetCity();
        ResetDistrict();
    }

    static CAddressDictionary::Node Node(CAddressDictionary::Name name, size_t begin, size_t end) {
        CAddressDictionary::Node node;
        node.name = name;
        node.firstChild = uint32_t(begin);
        node.childCount = uint32_t(end - begin);
        return node;
    }

    // Where a level's descendants begin; taken when the level starts, after
    // the names of the levels above it were stored.
    Pending Mark(size_t childrenBegin) const {
        Pending p;
        p.unitsBegin = d_.units_.size();
        p.childrenBegin = childrenBegin;
        p.districtsBegin = d_.districts_.size();
        p.streetsBegin = d_.streets_.size();
        return p;
    }
    void ResetRegion() { region_ = Mark(d_.cities_.size()); }
    void ResetCity() { city_ = Mark(d_.districts_.size()); }
    void ResetDistrict() { district_ = Mark(d_.streets_.size()); }

    CAddressDictionary::Name Store(const KXString &text) {
        CAddressDictionary::Name n;
        n.offset = uint32_t(d_.units_.size());
        n.length = uint32_t(text.size());
        d_.units_ += text;
        return n;
    }

    CAddressDictionary &d_;
    KXString name_;
    Kind kind_ = Kind::City;
    bool afterNonCity_ = false;
    Pending region_, city_, district_;
};

void CAddressDictionary::Clear() {
    units_.clear();
    regions_.clear();
    cities_.clear();
    districts_.clear();
    streets_.clear();
}

void CAddressDictionary::Parse(const uint8_t *bytes, size_t size) {
    Clear();
    if (!bytes || size > kMaxFileBytes) return;
    AddressParser(*this).Run(bytes, size);
    units_.shrink_to_fit();
    regions_.shrink_to_fit();
    cities_.shrink_to_fit();
    districts_.shrink_to_fit();
    streets_.shrink_to_fit();
}

bool CAddressDictionary::ReadFromFolder(const KXChar *folder) {
    if (!folder) return false;
    const size_t n = KxLength(folder, kMaxFolderUnits);
    if (n == 0 || n >= kMaxFolderUnits) return false;
    const std::string path = KxToUtf8(KXString(folder, n)) + kFileName;

    std::unique_ptr<FILE, int (*)(FILE *)> file(OpenFileUtf8(path, "rb"), &std::fclose);
    if (!file) return false;
    // Read in pieces rather than trusting the size (the path may name a pipe
    // or a device); the size only reserves room.
    std::vector<uint8_t> bytes;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size > 0 && size_t(size) <= kMaxFileBytes) bytes.reserve(size_t(size));
        std::rewind(file.get());
    }
    uint8_t chunk[1 << 16];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got == 0) break;
        if (bytes.size() + got > kMaxFileBytes) return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file.get())) return false;  // a folder named Address.txt, say
    Parse(bytes.data(), bytes.size());
    return true;
}

size_t CAddressDictionary::MemoryBytes() const {
    return units_.capacity() * sizeof(KXChar) +
           (regions_.capacity() + cities_.capacity() + districts_.capacity()) * sizeof(Node) +
           streets_.capacity() * sizeof(Name);
}
