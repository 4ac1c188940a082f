// Writes the seed corpora of the image fuzz targets: small pictures in every
// depth and variant the encoders produce.
//   make_fuzz_seeds tests/fuzz/corpus
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>
#include <webp/encode.h>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Builds a deterministic test picture from its coordinates alone, so the same seeds come out on
// every run. Depth 1 sets bits in a repeating pattern. Depth 8 fills gray ramps. Any other depth
// is treated as three bytes per pixel.
CRawImage Picture(int width, int height, int depth) {
    CRawImage image;
    image.Create(width, height, depth, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (depth == 1) image.SetBit(x, y, (x * 3 + y) % 7 < 3);
            else if (depth == 8) image.rows[y][x] = static_cast<uint8_t>(x * 13 + y * 7);
            else {
                // The three bytes go in the order that ProgressiveJpeg and Jp2File read back
                // reversed. For x=1, y=0 they are 20, 0, 195, which the JPEG row turns into R=195,
                // G=0, B=20.
                uint8_t *p = image.rows[y] + 3 * x;
                p[0] = static_cast<uint8_t>(x * 20);
                p[1] = static_cast<uint8_t>(y * 25);
                p[2] = static_cast<uint8_t>(200 - x * 5);
            }
        }
    return image;
}

// An empty byte vector stands for an encoder that failed, so it is reported by name and counts as
// a failure rather than being written as an empty seed.
bool Save(const std::string &folder, const std::string &name, const std::vector<uint8_t> &bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "make_fuzz_seeds: could not make %s\n", name.c_str());
        return false;
    }
    // The result is ignored, so a folder that already exists is fine; a real failure shows up when
    // fopen fails.
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Both a short write and a failed close make the save fail, since either can lose data.
    return std::fclose(f) == 0 && ok;
}

// Expects a three-byte-per-pixel image. libjpeg's memory destination allocates the output, which
// is copied into the vector and then released with free.
std::vector<uint8_t> ProgressiveJpeg(const CRawImage &image) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so it has to be set first, and the progression script has
    // to come after the defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    // Each scanline has its bytes swapped from the stored order into the RGB order declared above,
    // using one reused row buffer.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t *src = image.rows[cinfo.next_scanline];
        for (int x = 0; x < image.width; ++x) {
            row[3 * x] = src[3 * x + 2];
            row[3 * x + 1] = src[3 * x + 1];
            row[3 * x + 2] = src[3 * x];
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

// Takes the stored rows directly with their row stride. If encoding fails and the size is zero,
// the vector comes out empty and Save reports it.
std::vector<uint8_t> Webp(const CRawImage &image, bool lossless) {
    uint8_t *output = nullptr;
    size_t size = lossless ? WebPEncodeLosslessBGR(image.pixels, image.width, image.height,
                                                   image.rowStride, &output)
                           : WebPEncodeBGR(image.pixels, image.width, image.height,
                                           image.rowStride, 60.0f, &output);
    std::vector<uint8_t> out(output, output + size);
    WebPFree(output);
    return out;
}

// A .jp2 file: the codestream wrapped by OpenJPEG's own file writer.
std::vector<uint8_t> Jp2File(const CRawImage &image) {
    opj_image_cmptparm_t params[3];
    std::memset(params, 0, sizeof(params));
    for (auto &p : params) {
        p.dx = p.dy = 1;
        p.w = image.width;
        p.h = image.height;
        p.prec = 8;
    }
    opj_image_t *j = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
    j->x1 = image.width;
    j->y1 = image.height;
    // Component c takes stored byte 2-c, so component 0 gets the last stored byte of each pixel.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                j->comps[c].data[y * image.width + x] = image.rows[y][3 * x + 2 - c];
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 3;
    // OpenJPEG's default file stream writes to a path, so mkstemp creates a unique file name, its
    // descriptor is closed, and the codec reopens the file by name. The file is read back and then
    // removed.
    char name[] = "/tmp/make-fuzz-seeds-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_stream_t *stream = opj_stream_create_default_file_stream(name, OPJ_FALSE);
    bool ok = stream && opj_setup_encoder(codec, &parameters, j) &&
              opj_start_compress(codec, j, stream) && opj_encode(codec, stream) &&
              opj_end_compress(codec, stream);
    if (stream) opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(j);
    std::vector<uint8_t> out;
    FILE *f = ok ? std::fopen(name, "rb") : nullptr;
    if (f) {
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    std::remove(name);
    return out;
}

}  // namespace

// Exits with 2 on wrong usage and with 1 if any seed could not be made or written.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    struct Seed {
        std::string target, name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Seed> seeds;
    for (int depth : {1, 8, 24}) {
        // Bilevel pictures are 21 pixels wide; the others are 13, all 9 rows tall.
        CRawImage image = Picture(depth == 1 ? 21 : 13, 9, depth);
        std::string d = std::to_string(depth);
        std::vector<uint8_t> b;
        EncodeBmp(image, b);
        // The aggregate initialisation copies b, so reusing b for the next encoder does not change
        // seeds already stored.
        seeds.push_back({"bmp", "bits" + d + ".bmp", b});
        EncodePng(image, b);
        seeds.push_back({"png", "bits" + d + ".png", b});
        EncodeGif(image, b);
        seeds.push_back({"gif", "bits" + d + ".gif", b});
        EncodeTiff(image, TiffCompression::None, b);
        seeds.push_back({"tiff", "bits" + d + ".tif", b});
        EncodeTiff(image, depth == 1 ? TiffCompression::Group4 : TiffCompression::Lzw, b);
        seeds.push_back({"tiff", "bits" + d + "-packed.tif", b});
        // The bilevel image also gets a Group3 TIFF. Only the 8- and 24-bit images get JPEG and
        // J2K seeds.
        if (depth == 1) {
            EncodeTiff(image, TiffCompression::Group3, b);
            seeds.push_back({"tiff", "bits1-g3.tif", b});
        } else {
            EncodeJpeg(image, 75, b);
            seeds.push_back({"jpeg", "bits" + d + ".jpg", b});
            EncodeJ2k(image, b);
            seeds.push_back({"j2k", "bits" + d + ".j2k", b});
        }
    }
    CRawImage color = Picture(16, 16, 24);
    seeds.push_back({"jpeg", "progressive.jpg", ProgressiveJpeg(color)});
    seeds.push_back({"webp", "lossless.webp", Webp(color, true)});
    seeds.push_back({"webp", "lossy.webp", Webp(color, false)});
    seeds.push_back({"j2k", "color.jp2", Jp2File(color)});

    bool ok = true;
    for (const Seed &s : seeds) {
        // ok is placed after the call, so every seed is still attempted after a failure. The
        // image_read copy gets the target as a prefix, which keeps file names from different
        // formats in one folder apart.
        ok = Save(root + "/fuzz_" + s.target, s.name, s.bytes) && ok;
        ok = Save(root + "/fuzz_image_read", s.target + "-" + s.name, s.bytes) && ok;
    }
    return ok ? 0 : 1;
}
