/*
 * Finds an image file's pixel size by parsing at most the first 64 KiB of its header, without
 * decoding. It also picks a capture source from that size, explains why a file failed to load and
 * lists a folder's image files. ReadImageShape sniffs the format from its leading magic bytes and
 * reads the size fields at their fixed offsets. It hands JPEG and TIFF to helpers that walk
 * segments or the first directory. CaptureSourceForShape and DescribeUnreadableImage both work
 * from the ImageShape it fills.
 */
#include "tools/karvex/ImageShape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/FileAccess.h"

namespace cli {
namespace {

// Only this much of the file is read, so a JPEG whose frame header lies further in reports no
// shape.
constexpr size_t kHeaderBytes = 1 << 16;
// What the library refuses: the codecs' size limit, and shapes no card has.
constexpr int64_t kMaxImagePixels = 100LL * 1000 * 1000;
// DescribeUnreadableImage calls an image not card-shaped when its short side is under 16 or its
// long side is more than 16 times the short one.
constexpr int kMinCardSide = 16;
constexpr int kMaxCardAspect = 16;  // JPEG frame headers may follow large metadata

// Endian readers over raw bytes; callers must make sure the 2 or 4 bytes are inside the buffer.
uint32_t Be16(const uint8_t *p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const uint8_t *p) { return (Be16(p) << 16) | Be16(p + 2); }
uint32_t Le16(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Le32(const uint8_t *p) { return Le16(p) | (Le16(p + 2) << 16); }

bool Jpeg(const std::vector<uint8_t> &b, ImageShape &s) {
    // Starts after the two-byte start-of-image marker. Each segment is FF, a marker byte and a
    // big-endian length that counts itself, so the next one begins 2 + length further on. The i +
    // 9 bound keeps the size bytes at i+5..i+8 inside the buffer.
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) return false;
        const uint8_t marker = b[i + 1];
        // Extra FF fill bytes before a marker are skipped one at a time.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const uint32_t length = Be16(&b[i + 2]);
        // Start-of-frame markers carry the size; C4, C8 and CC are not frames.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            s.height = static_cast<int>(Be16(&b[i + 5]));
            s.width = static_cast<int>(Be16(&b[i + 7]));
            return true;
        }
        // A length under 2 cannot be a real segment, so the walk stops.
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

bool Tiff(const std::vector<uint8_t> &b, ImageShape &s) {
    // Reads only the first directory, whose offset is at byte 4 in the byte order named by II or
    // MM. Each entry is 12 bytes: tag, type, count and value. Type 3 values are 16-bit and sit in
    // the first two value bytes; any other type is read as 32 bits.
    const bool little = b[0] == 'I';
    auto u16 = [&](size_t at) { return little ? Le16(&b[at]) : Be16(&b[at]); };
    auto u32 = [&](size_t at) { return little ? Le32(&b[at]) : Be32(&b[at]); };
    const size_t ifd = u32(4);
    if (ifd + 2 > b.size()) return false;
    const uint32_t entries = u16(ifd);
    for (uint32_t e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + 12 * static_cast<size_t>(e);
        if (at + 12 > b.size()) return false;
        const uint32_t tag = u16(at), type = u16(at + 2);
        const uint32_t value = type == 3 ? u16(at + 8) : u32(at + 8);
        // Tags 256 and 257 are the standard's image width and image length.
        if (tag == 256) s.width = static_cast<int>(value);
        if (tag == 257) s.height = static_cast<int>(value);
    }
    return s.width > 0 && s.height > 0;
}

}  // namespace

bool ReadImageShape(const std::string &path, ImageShape &shape) {
    // Paths are UTF-8; the platform layer opens them by their wide name where
    // the system wants one.
    std::FILE *in = OpenFileUtf8(path, "rb");
    if (!in) return false;
    std::vector<uint8_t> b(kHeaderBytes);
    b.resize(std::fread(b.data(), 1, b.size(), in));
    std::fclose(in);
    // Reset so a failed detection leaves zeros, not an earlier file's size.
    shape = ImageShape{};
    if (b.size() < 30) return false;
    // PNG's first chunk is IHDR, with width and height as big-endian words at bytes 16 and 20.
    if (std::memcmp(b.data(), "\x89PNG", 4) == 0) {
        shape.width = static_cast<int>(Be32(&b[16]));
        shape.height = static_cast<int>(Be32(&b[20]));
    } else if (b[0] == 0xFF && b[1] == 0xD8) {
        if (!Jpeg(b, shape)) return false;
    } else if (b[0] == 'B' && b[1] == 'M') {
        shape.width = static_cast<int>(static_cast<int32_t>(Le32(&b[18])));
        // BMP height is signed, and a negative value means rows are stored top-down, so only its
        // magnitude is the size.
        shape.height = std::abs(static_cast<int>(static_cast<int32_t>(Le32(&b[22]))));
    } else if (std::memcmp(b.data(), "GIF8", 4) == 0) {
        shape.width = static_cast<int>(Le16(&b[6]));
        shape.height = static_cast<int>(Le16(&b[8]));
    } else if ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) {
        if (!Tiff(b, shape)) return false;
    } else if (std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(&b[8], "WEBPVP8", 7) == 0) {
        // Byte 15 ends the VP8 chunk name and tells the variant; any other value leaves the shape
        // zero, and the function returns false.
        if (b[15] == ' ') {  // lossy
            shape.width = static_cast<int>(Le16(&b[26]) & 0x3FFF);
            shape.height = static_cast<int>(Le16(&b[28]) & 0x3FFF);
        } else if (b[15] == 'L') {  // lossless
            const uint32_t bits = Le32(&b[21]);
            // Lossless and extended WebP store each side minus one, so a stored 1023 means 1024
            // pixels.
            shape.width = static_cast<int>((bits & 0x3FFF) + 1);
            shape.height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
        } else if (b[15] == 'X') {  // extended
            shape.width = static_cast<int>((Le32(&b[24]) & 0xFFFFFF) + 1);
            shape.height = static_cast<int>((Le32(&b[27]) & 0xFFFFFF) + 1);
        }
    } else {
        return false;
    }
    return shape.width > 0 && shape.height > 0;
}

int CaptureSourceForShape(const ImageShape &shape) {
    const int longSide = std::max(shape.width, shape.height);
    const int shortSide = std::min(shape.width, shape.height);
    if (shortSide <= 0 || longSide < 1280) return 0;
    // For example, 4032x3024 gives 1.3333, within 0.0133 of 4:3, so 10. 1024x768 has that ratio
    // but a long side under 1280, so 0. A zero side returns before the division.
    const double aspect = static_cast<double>(longSide) / shortSide;
    for (double frame : {4.0 / 3.0, 16.0 / 9.0})
        if (std::fabs(aspect - frame) <= 0.01 * frame) return 10;
    return 0;
}

std::string DescribeUnreadableImage(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path name = fs::u8path(path);
    const fs::file_status status = fs::status(name, ec);
    // Checks go from the file system to the header, and the first one that fails names the cause.
    if (ec || !fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "a folder, not an image";
    const auto size = fs::file_size(name, ec);
    if (ec) return "cannot be opened";
    if (size == 0) return "empty file";
    if (!FileReadableUtf8(path)) return "cannot be opened";
    ImageShape shape;
    if (!ReadImageShape(path, shape)) return "not an image file (or a format not read)";
    // Computed in 64 bits so large header sizes cannot overflow int before the limit test.
    const int64_t pixels = static_cast<int64_t>(shape.width) * shape.height;
    if (pixels > kMaxImagePixels) return "over the size limit of 100 megapixels";
    const int longSide = std::max(shape.width, shape.height);
    const int shortSide = std::min(shape.width, shape.height);
    if (shortSide < kMinCardSide || longSide > kMaxCardAspect * shortSide)
        return "not the shape of a card (" + std::to_string(shape.width) + "x" +
               std::to_string(shape.height) + ")";
    // Reached only when the header reads as a plausible card, so the fault must lie in the data
    // beyond it.
    return "truncated or corrupt image data";
}

// Matches extensions without regard to case, so ".JPG" counts. It skips non-regular entries and
// does not enter subfolders. Names are appended to what files already holds, and then the whole
// vector is sorted. An iteration error ends the listing early but still returns true.
bool ListImageFiles(const std::string &path, std::vector<std::string> &files) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::u8path(path);
    if (!fs::is_directory(folder, ec)) return false;
    static const char *const kExtensions[] = {".jpg", ".jpeg", ".png", ".bmp", ".gif", ".tif",
                                              ".tiff", ".webp", ".j2k", ".jp2"};
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char *known : kExtensions)
            if (ext == known) {
                files.push_back(it->path().u8string());
                break;
            }
    }
    std::sort(files.begin(), files.end());
    return true;
}

}  // namespace cli
