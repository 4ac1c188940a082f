// The dictionary of administrative divisions that Chinese addresses are
// corrected against: regions (provinces and province-level regions), their
// cities, districts and streets, read from "Address.txt" in the data
// directory.
//
// "Address.txt" is UTF-16 little-endian text after a byte-order mark, lines
// ending in CR LF. A line holding ':' names a region, '\' a district, '+' a
// street; a line without a marker names a city. Each line belongs to the last
// line of the level above it; spaces are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fields/base/TextAlignment.h"

// The whole dictionary lives in one UTF-16 buffer of names and four arrays of
// fixed-size entries; each level's children are a contiguous range of the
// level below, in file order. The full dictionary, about 37,000 divisions,
// holds 0.6 MB.
class CAddressDictionary {
public:
    static constexpr const char *kFileName = "Address.txt";

    struct Name {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    // A region, city or district: its name and its children's range in the
    // next level's array.
    struct Node {
        Name name;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
    };

    // Replaces the content with the divisions of a file image (with its
    // byte-order mark). Any bytes are accepted: whatever cannot be read as
    // divisions is left out, an odd last byte is ignored.
    void Parse(const uint8_t *bytes, size_t size);
    // Reads `folder` + "Address.txt". True when the file was read (also an
    // empty one); false when it cannot be opened or read, and then the
    // content is left as it was.
    [[nodiscard]] bool ReadFromFolder(const KXChar *folder);
    void Clear();

    bool Empty() const { return regions_.empty(); }
    const std::vector<Node> &Regions() const { return regions_; }
    const std::vector<Node> &Cities() const { return cities_; }
    const std::vector<Node> &Districts() const { return districts_; }
    const std::vector<Name> &Streets() const { return streets_; }

    KXStringView Text(const Name &name) const {
        return KXStringView(units_.data() + name.offset, name.length);
    }
    KXStringView Text(const Node &node) const { return Text(node.name); }

    // Bytes held by the arrays and the name buffer.
    [[nodiscard]] size_t MemoryBytes() const;

private:
    friend class AddressParser;
    KXString units_;
    std::vector<Node> regions_, cities_, districts_;
    std::vector<Name> streets_;
};
