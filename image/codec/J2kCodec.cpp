// JPEG 2000 codestreams and .jp2 files through OpenJPEG, from and to memory.
#include <algorithm>
#include <cstring>

#include <openjpeg.h>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

// OpenJPEG keeps every decoded sample as a 32-bit integer.
constexpr int64_t kMaxJ2kSamples = 64 * 1000 * 1000;
// Upper bound on wavelet resolution levels for encoding; EncodeJ2k lowers it for small images.
constexpr int kResolutionLevels = 6;

// Messages left in *error: kWrongFrame for component layouts the image cannot hold, kDecodeFailed
// for everything else.
const char kDecodeFailed[] = "failed to decode J2K image!";
const char kWrongFrame[] = "wrong frame!";

// Memory stream shared by the callbacks below. Decoding uses data and size, encoding uses sink
// with size as the highest byte written, and offset is the current position in either case.
struct J2kBuffer {
    const uint8_t *data = nullptr;      // reading
    std::vector<uint8_t> *sink = nullptr;  // writing
    OPJ_UINT64 size = 0;
    OPJ_UINT64 offset = 0;
};

// Read callback: copies what remains, up to length. At or past the end it returns (OPJ_SIZE_T)-1,
// which OpenJPEG takes as end of stream.
OPJ_SIZE_T BufferRead(void *out, OPJ_SIZE_T length, void *user) {
    auto *b = static_cast<J2kBuffer *>(user);
    if (b->offset >= b->size) return static_cast<OPJ_SIZE_T>(-1);
    OPJ_SIZE_T n = static_cast<OPJ_SIZE_T>(std::min<OPJ_UINT64>(length, b->size - b->offset));
    std::memcpy(out, b->data + b->offset, n);
    b->offset += n;
    return n;
}

// Write callback: writes at offset and grows the vector when needed. Data written after a seek
// back therefore overwrites instead of appending.
OPJ_SIZE_T BufferWrite(void *in, OPJ_SIZE_T length, void *user) {
    auto *b = static_cast<J2kBuffer *>(user);
    OPJ_UINT64 end = b->offset + length;
    if (end > b->sink->size()) b->sink->resize(static_cast<size_t>(end));
    std::memcpy(b->sink->data() + b->offset, in, length);
    b->offset = end;
    b->size = std::max(b->size, end);
    return length;
}

// Skip callback. A backward skip past the start fails with -1. A forward skip past the end while
// reading parks offset at the end and fails. While writing, skipping beyond the end is allowed,
// and the next write's resize fills the gap with zeros.
OPJ_OFF_T BufferSkip(OPJ_OFF_T count, void *user) {
    auto *b = static_cast<J2kBuffer *>(user);
    if (count < 0) {
        OPJ_UINT64 back = static_cast<OPJ_UINT64>(-count);
        if (back > b->offset) return -1;
        b->offset -= back;
        return count;
    }
    OPJ_UINT64 forward = static_cast<OPJ_UINT64>(count);
    if (!b->sink && forward > b->size - std::min(b->offset, b->size)) {
        b->offset = b->size;
        return -1;
    }
    b->offset += forward;
    return count;
}

// Seek callback: negative positions fail. When reading, positions past the data fail too, while a
// writer may seek anywhere.
OPJ_BOOL BufferSeek(OPJ_OFF_T position, void *user) {
    auto *b = static_cast<J2kBuffer *>(user);
    if (position < 0) return OPJ_FALSE;
    if (!b->sink && static_cast<OPJ_UINT64>(position) > b->size) return OPJ_FALSE;
    b->offset = static_cast<OPJ_UINT64>(position);
    return OPJ_TRUE;
}

// Drops OpenJPEG's messages; failures are reported through return values instead.
void Silent(const char *, void *) {}

// Owns the three OpenJPEG objects of one decode or encode and frees them on every return, image
// first and codec last.
struct J2kSession {
    opj_codec_t *codec = nullptr;
    opj_stream_t *stream = nullptr;
    opj_image_t *image = nullptr;
    ~J2kSession() {
        if (image) opj_image_destroy(image);
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
    }
};

void SilenceCodec(opj_codec_t *codec) {
    opj_set_error_handler(codec, Silent, nullptr);
    opj_set_warning_handler(codec, Silent, nullptr);
    opj_set_info_handler(codec, Silent, nullptr);
}

// Stores message when the caller asked for one and returns false, so callers can write return
// Fail(...).
bool Fail(std::string *error, const char *message) {
    if (error) *error = message;
    return false;
}

// Thousands of tiny tiles cost seconds of per-tile work for a few pixels each;
// no encoder makes them for real pictures.
constexpr uint64_t kManyTiles = 256;
constexpr uint64_t kTinyTileArea = 64 * 64;

// A tiling passes if it has at most 256 tiles or tiles of at least 64 x 64, so only many tiny
// tiles are refused. Example: 4096 x 4096 in 16 x 16 tiles gives 65536 tiles of area 256 and is
// refused; 1024 x 1024 tiles give 16 and pass.
bool TilingIsReasonable(uint64_t tiles, uint64_t area) {
    return tiles <= kManyTiles || area >= kTinyTileArea;
}

// Reads a big-endian 32-bit field, the byte order of codestream markers.
uint32_t Be32(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// OpenJPEG allocates coding parameters for every tile while reading the
// header, so the tiling of the size marker is checked before it gets there.
bool SizeMarkerIsReasonable(const uint8_t *data, size_t size) {
    // SOC followed by SIZ opens every codestream. Searching the first 64 KiB lets .jp2 boxes in
    // front of the codestream be passed over.
    const uint8_t kSiz[] = {0xFF, 0x4F, 0xFF, 0x51};
    size_t limit = std::min<size_t>(size, 64 * 1024);
    for (size_t at = 0; at + 4 <= limit; ++at) {
        if (std::memcmp(data + at, kSiz, 4) != 0) continue;
        // Lsiz, Rsiz, then eight 32-bit fields.
        if (size - at < 8 + 32) return false;
        const uint8_t *f = data + at + 8;
        uint64_t xsiz = Be32(f), ysiz = Be32(f + 4), xtsiz = Be32(f + 16), ytsiz = Be32(f + 20);
        uint64_t xtosiz = Be32(f + 24), ytosiz = Be32(f + 28);
        // Zero tile sizes, or an image that does not extend past the tile origin, are refused
        // outright; this also keeps the tile count division defined.
        if (xtsiz == 0 || ytsiz == 0 || xsiz <= xtosiz || ysiz <= ytosiz) return false;
        // Tiles per axis are rounded up, and the product gives the total. Only the first SIZ found
        // is judged.
        uint64_t tiles = ((xsiz - xtosiz + xtsiz - 1) / xtsiz) * ((ysiz - ytosiz + ytsiz - 1) / ytsiz);
        return TilingIsReasonable(tiles, xtsiz * ytsiz);
    }
    return true;  // no size marker in sight: OpenJPEG will refuse the file
}

// Samples of any precision and sign scaled to 0..255.
uint8_t SampleToByte(OPJ_INT32 value, const opj_image_comp_t &comp) {
    // Signed samples are first shifted by 2^(prec-1) into unsigned range. Precisions above 8 drop
    // their low bits and those below 8 are stretched. So a 12-bit 4095 becomes 255, a 1-bit 1
    // becomes 255 and a signed 8-bit -128 becomes 0. Anything left outside 0..255 is clamped.
    int64_t v = value;
    if (comp.sgnd && comp.prec >= 1 && comp.prec <= 31) v += int64_t(1) << (comp.prec - 1);
    if (comp.prec > 8 && comp.prec <= 31) v >>= (comp.prec - 8);
    else if (comp.prec < 8 && comp.prec >= 1) v = (v * 255) / ((int64_t(1) << comp.prec) - 1);
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

// With image null only the header is read into header. Otherwise the image is decoded into 8-bit
// gray or 24-bit blue, green, red. jp2File selects the .jp2 box reader over a bare codestream.
// Resolution is always reported as 300 dpi; the file's own value is not read.
bool DecodeJ2k(const uint8_t *data, size_t size, bool jp2File, CRawImage *image,
               ImageHeader &header, std::string *error) {
    header = ImageHeader();
    if (error) error->clear();
    // The tiling check runs before OpenJPEG parses anything, because its header reading already
    // allocates per-tile state.
    if (!data || size < 16 || !SizeMarkerIsReasonable(data, size)) return Fail(error, kDecodeFailed);
    J2kBuffer buffer;
    buffer.data = data;
    buffer.size = size;
    J2kSession s;
    s.codec = opj_create_decompress(jp2File ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    s.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    if (!s.codec || !s.stream) return Fail(error, kDecodeFailed);
    SilenceCodec(s.codec);
    opj_stream_set_user_data(s.stream, &buffer, nullptr);
    opj_stream_set_user_data_length(s.stream, size);
    opj_stream_set_read_function(s.stream, BufferRead);
    opj_stream_set_skip_function(s.stream, BufferSkip);
    opj_stream_set_seek_function(s.stream, BufferSeek);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s.codec, &parameters) || !opj_read_header(s.stream, s.codec, &s.image) ||
        !s.image)
        return Fail(error, kDecodeFailed);

    const opj_image_t &head = *s.image;
    // Only one (gray) or three (colour) components map to an output depth; any other count is
    // refused.
    if (head.numcomps != 1 && head.numcomps != 3) return Fail(error, kWrongFrame);
    const opj_image_comp_t &c0 = head.comps[0];
    for (OPJ_UINT32 i = 1; i < head.numcomps; ++i)
        if (head.comps[i].dx != c0.dx || head.comps[i].dy != c0.dy) return Fail(error, kWrongFrame);
    if (c0.dx == 0 || c0.dy == 0 || head.x1 <= head.x0 || head.y1 <= head.y0)
        return Fail(error, kDecodeFailed);
    // Output size is the reference grid span divided by the subsampling, rounded up. For example,
    // x0 10, x1 1001 and dx 2 give (991 + 1) / 2 = 496 columns.
    int64_t width = (int64_t(head.x1) - head.x0 + c0.dx - 1) / c0.dx;
    int64_t height = (int64_t(head.y1) - head.y0 + c0.dy - 1) / c0.dy;
    if (!IsAcceptableSize(width, height) || width * height * head.numcomps > kMaxJ2kSamples)
        return Fail(error, kDecodeFailed);
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.bitsPerPixel = head.numcomps == 3 ? 24 : 8;
    header.xDpi = header.yDpi = 300;
    if (!image) return true;

    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream))
        return Fail(error, kDecodeFailed);
    // A .jp2 palette may have changed the components: check them again.
    const opj_image_t &decoded = *s.image;
    if (decoded.numcomps != 1 && decoded.numcomps != 3) return Fail(error, kWrongFrame);
    int components = static_cast<int>(decoded.numcomps);
    const opj_image_comp_t &d0 = decoded.comps[0];
    for (int i = 0; i < components; ++i) {
        const opj_image_comp_t &c = decoded.comps[i];
        if (!c.data || c.dx != d0.dx || c.dy != d0.dy || c.w != d0.w || c.h != d0.h)
            return Fail(error, kWrongFrame);
    }
    // Sizes are checked again against the decoded components, whose w and h the pixel loop
    // indexes, and header is updated to them.
    if (!IsAcceptableSize(d0.w, d0.h) || int64_t(d0.w) * d0.h * components > kMaxJ2kSamples)
        return Fail(error, kDecodeFailed);
    header.width = static_cast<int>(d0.w);
    header.height = static_cast<int>(d0.h);
    header.bitsPerPixel = components == 3 ? 24 : 8;
    if (!AllocateDecoded(*image, header)) return Fail(error, kDecodeFailed);
    for (int y = 0; y < image->height; ++y) {
        uint8_t *dst = image->rows[y];
        for (int x = 0; x < image->width; ++x) {
            if (components == 1) {
                const opj_image_comp_t &c = decoded.comps[0];
                // Each component is a row-major w-by-h array, so row y starts at y * w.
                dst[x] = SampleToByte(c.data[size_t(y) * c.w + x], c);
            } else {
                for (int i = 0; i < 3; ++i) {
                    const opj_image_comp_t &c = decoded.comps[i];
                    // Component 0 is red, stored last in the image's byte order.
                    dst[3 * x + 2 - i] = SampleToByte(c.data[size_t(y) * c.w + x], c);
                }
            }
        }
    }
    return true;
}

// Writes a bare J2K codestream, not a .jp2 file, with 8-bit unsigned components: three sRGB ones
// for 24-bit images, one gray for 1- and 8-bit.
bool EncodeJ2k(const CRawImage &image, std::vector<uint8_t> &out) {
    out.clear();
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0) return false;
    int depth = image.bitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 24) return false;
    OPJ_UINT32 components = depth == 24 ? 3 : 1;
    opj_image_cmptparm_t params[3];
    std::memset(params, 0, sizeof(params));
    for (OPJ_UINT32 i = 0; i < components; ++i) {
        params[i].dx = params[i].dy = 1;
        params[i].w = static_cast<OPJ_UINT32>(image.width);
        params[i].h = static_cast<OPJ_UINT32>(image.height);
        params[i].prec = 8;
        params[i].sgnd = 0;
    }
    J2kSession s;
    // opj_image_create allocates each component's array of w * h samples, which the loop below
    // fills.
    s.image = opj_image_create(components, params, components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!s.image) return false;
    s.image->x0 = s.image->y0 = 0;
    s.image->x1 = static_cast<OPJ_UINT32>(image.width);
    s.image->y1 = static_cast<OPJ_UINT32>(image.height);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *src = image.rows[y];
        size_t base = size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            if (depth == 24) {
                // Components are red, green, blue, while the image stores blue, green, red.
                s.image->comps[0].data[base + x] = src[3 * x + 2];
                s.image->comps[1].data[base + x] = src[3 * x + 1];
                s.image->comps[2].data[base + x] = src[3 * x];
            } else if (depth == 8) {
                s.image->comps[0].data[base + x] = src[x];
            } else {
                // A set bit becomes 0 (black), a clear bit 255.
                s.image->comps[0].data[base + x] = (src[x >> 3] & BitMask(x)) ? 0 : 255;
            }
        }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One layer that keeps every coding pass. A ratio target would cut a card
    // down to a few dozen bytes, and OpenJPEG needs rate allocation switched on
    // to encode a layer at all.
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.prog_order = OPJ_LRCP;
    parameters.cblockw_init = 64;
    parameters.cblockh_init = 64;
    // Irreversible selects the 9/7 wavelet, so the output is lossy even with every pass kept. The
    // colour transform is switched on only for three components.
    parameters.irreversible = 1;
    parameters.tcp_mct = components == 3 ? 1 : 0;
    // Small images cannot carry six levels: keep as many as the size allows.
    int levels = kResolutionLevels;
    while (levels > 1 && (std::min(image.width, image.height) >> (levels - 1)) == 0) --levels;
    parameters.numresolution = levels;

    s.codec = opj_create_compress(OPJ_CODEC_J2K);
    // OPJ_FALSE makes an output stream; the 1 MiB is OpenJPEG's internal buffer size, not a cap on
    // the output.
    s.stream = opj_stream_create(1024 * 1024, OPJ_FALSE);
    if (!s.codec || !s.stream) return false;
    SilenceCodec(s.codec);
    J2kBuffer buffer;
    buffer.sink = &out;
    opj_stream_set_user_data(s.stream, &buffer, nullptr);
    opj_stream_set_write_function(s.stream, BufferWrite);
    opj_stream_set_skip_function(s.stream, BufferSkip);
    opj_stream_set_seek_function(s.stream, BufferSeek);
    // Each step runs only if the previous one succeeded; setup takes the filled image to derive
    // its coding parameters.
    bool ok = opj_setup_encoder(s.codec, &parameters, s.image) &&
              opj_start_compress(s.codec, s.image, s.stream) && opj_encode(s.codec, s.stream) &&
              opj_end_compress(s.codec, s.stream);
    if (!ok) {
        out.clear();
        return false;
    }
    // Trims out to the highest byte written, which buffer.size tracks across seeks.
    out.resize(static_cast<size_t>(buffer.size));
    return !out.empty();
}
