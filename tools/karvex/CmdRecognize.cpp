// recognize: reads business cards through the public interface only
// (InitKarvex, RecogImage and the Obtain exports) and prints their fields as
// text, JSON lines or vCards. With --roi it takes the live camera road
// instead: SetCardROI, DetectSideLine and RecogSideLineImage on each frame.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/RecogEngine.h"
#include "image/RawImage.h"
#include "karvex.h"
#include "platform/CharClasses.h"
#include "platform/TextConvert.h"
#include "tools/karvex/BatchRunner.h"
#include "tools/karvex/Cli.h"
#include "tools/karvex/HostFrame.h"
#include "tools/karvex/ImageShape.h"

namespace {

constexpr int kResultUnits = 500;
constexpr int kFieldCount = KX_FIELD_POSTCODE + 1;
// Field keys in the order of the reported field types KX_FIELD_NAME ..
// KX_FIELD_POSTCODE.
const char *const kFieldKeys[kFieldCount] = {"name",    "title", "mobile", "company", "address",
                                             "phone",   "fax",   "email",  "website", "postcode"};
constexpr int kChineseTemplate = 1;
constexpr int kEnglishTemplate = 3;
// Misread ideographs in a Chinese-template reading of an English card stay
// below this (at most 7 on the 200 sample cards; mixed cards hold 18 or more).
constexpr int kFewIdeographs = 12;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct FieldValue {
    std::string text;  // UTF-8
    Box rect;
    std::vector<Box> chars;
};

struct CardFields {
    std::vector<FieldValue> fields[kFieldCount];
    int ideographs = 0, latinLetters = 0, characters = 0;
};

// What the Obtain exports report of the last run.
CardFields ReadResults() {
    CardFields card;
    for (int f = 0; f < kFieldCount; ++f) {
        const int count = ObtainResultCount(f);
        for (int i = 0; i < count; ++i) {
            FieldValue v;
            KXChar buffer[kResultUnits] = {0};
            const int n = ObtainRecogResult(f, i, buffer, kResultUnits);
            if (n < 0) continue;
            const KXString text(buffer, static_cast<size_t>(n));
            for (KXChar c : text) {
                card.ideographs += IsIdeograph(c);
                card.latinLetters += IsLetter(c);
            }
            card.characters += n;
            v.text = Utf16ToUtf8(text);
            ObtainResultPosition(f, i, &v.rect.left, &v.rect.right, &v.rect.top, &v.rect.bottom);
            const int chars = ObtainCharCount(f, i);
            for (int k = 0; k < chars; ++k) {
                Box b;
                if (ObtainCharPosition(f, i, k, &b.left, &b.right, &b.top, &b.bottom) == 0)
                    v.chars.push_back(b);
            }
            card.fields[f].push_back(std::move(v));
        }
    }
    return card;
}

std::string BoxJson(const Box &b) {
    return "[" + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
           std::to_string(b.right) + "," + std::to_string(b.bottom) + "]";
}

// What the live road found of the card's edges before reading it.
struct EdgeFinding {
    bool asked = false;  // false: the card was read as a whole image
    bool found = false;
    int corners[8] = {};  // card's top-left, top-right, bottom-left, bottom-right
};

std::string CornersText(const EdgeFinding &edges, const char *separator) {
    std::string out;
    for (int k = 0; k < 8; ++k) out += (k ? separator : "") + std::to_string(edges.corners[k]);
    return out;
}

std::string CardJson(const std::string &image, int status, double seconds, const CardFields &card,
                     const std::string &error, const EdgeFinding &edges) {
    char time[32];
    std::snprintf(time, sizeof time, "%.4f", seconds);
    std::string out = "{\"image\":" + cli::JsonString(image) + ",\"status\":" +
                      std::to_string(status) + ",\"error\":" +
                      (error.empty() ? std::string("null") : cli::JsonString(error)) +
                      ",\"seconds\":" + time;
    if (edges.asked)
        out += std::string(",\"found\":") + (edges.found ? "true" : "false") + ",\"corners\":[" +
               CornersText(edges, ",") + "]";
    out += ",\"fields\":{";
    for (int f = 0; f < kFieldCount; ++f) {
        out += std::string(f ? "," : "") + "\"" + kFieldKeys[f] + "\":[";
        for (size_t i = 0; i < card.fields[f].size(); ++i) {
            const FieldValue &v = card.fields[f][i];
            out += std::string(i ? "," : "") + "{\"text\":" + cli::JsonString(v.text) +
                   ",\"rect\":" + BoxJson(v.rect) + ",\"chars\":[";
            for (size_t k = 0; k < v.chars.size(); ++k)
                out += std::string(k ? "," : "") + BoxJson(v.chars[k]);
            out += "]}";
        }
        out += "]";
    }
    return out + "}}";
}

// vCard 3.0 text value: backslash, comma, semicolon and line breaks escaped.
std::string VcardEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// Lines longer than 75 octets are folded (CRLF and a space), never inside a
// UTF-8 sequence.
std::string VcardLine(const std::string &line) {
    std::string out;
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        len = std::min(len, line.size() - i);
        if (width + len > 75) {
            out += "\r\n ";
            width = 1;
        }
        out.append(line, i, len);
        width += len;
        i += len - 1;
    }
    return out + "\r\n";
}

bool StartsWithIdeograph(const std::string &utf8) {
    const KXString text = Utf8ToUtf16(utf8);
    return !text.empty() && IsIdeograph(text[0]);
}

// Structured name: a Chinese name is surname (first character) and given
// name; a Latin name is split at its last space.
std::string VcardName(const std::string &name) {
    if (StartsWithIdeograph(name)) {
        const KXString text = Utf8ToUtf16(name);
        return VcardEscape(Utf16ToUtf8(text.substr(0, 1))) + ";" +
               VcardEscape(Utf16ToUtf8(text.substr(1))) + ";;;";
    }
    const size_t space = name.find_last_of(' ');
    if (space == std::string::npos) return VcardEscape(name) + ";;;;";
    return VcardEscape(name.substr(space + 1)) + ";" + VcardEscape(name.substr(0, space)) + ";;;";
}

std::string CardVcard(const CardFields &card) {
    auto first = [&](int f) {
        return card.fields[f].empty() ? std::string() : card.fields[f].front().text;
    };
    std::string out = VcardLine("BEGIN:VCARD") + VcardLine("VERSION:3.0");
    const std::string name = first(0);
    const std::string shown = !name.empty() ? name : first(3);
    out += VcardLine("FN:" + VcardEscape(shown));
    out += VcardLine("N:" + VcardName(name));
    for (const FieldValue &v : card.fields[1]) out += VcardLine("TITLE:" + VcardEscape(v.text));
    for (const FieldValue &v : card.fields[3]) out += VcardLine("ORG:" + VcardEscape(v.text));
    for (const FieldValue &v : card.fields[2]) out += VcardLine("TEL;TYPE=cell:" + VcardEscape(v.text));
    for (const FieldValue &v : card.fields[5]) out += VcardLine("TEL;TYPE=work:" + VcardEscape(v.text));
    for (const FieldValue &v : card.fields[6]) out += VcardLine("TEL;TYPE=fax:" + VcardEscape(v.text));
    for (const FieldValue &v : card.fields[7]) out += VcardLine("EMAIL;TYPE=internet:" + VcardEscape(v.text));
    for (const FieldValue &v : card.fields[8]) out += VcardLine("URL:" + VcardEscape(v.text));
    const std::string postcode = first(9);
    for (const FieldValue &v : card.fields[4]) {
        out += VcardLine("ADR;TYPE=work:;;" + VcardEscape(v.text) + ";;;" + VcardEscape(postcode) + ";");
        out += VcardLine("LABEL;TYPE=work:" + VcardEscape(v.text));
    }
    return out + VcardLine("END:VCARD");
}

std::string CardText(const std::string &image, int status, const CardFields &card,
                     const EdgeFinding &edges) {
    std::string out = image + "\n";
    if (edges.asked)
        out += edges.found ? "  corners: " + CornersText(edges, " ") + "\n"
                           : std::string("  corners: not found (guide frame read)\n");
    if (status != 0) return out + "  (not read)\n";
    for (int f = 0; f < kFieldCount; ++f)
        for (const FieldValue &v : card.fields[f])
            out += std::string("  ") + kFieldKeys[f] + ": " + v.text + "\n";
    return out;
}

bool CaptureSourceKnown(int source) {
    return source == 0 || source == 1 || source == 10 || source == 11 || source == 12;
}

// One engine at a time; a new capture source needs a new engine.
class Engine {
public:
    Engine(std::string dataDir, bool glyphsOnly) : dataDir_(Utf8ToUtf16(dataDir)), glyphsOnly_(glyphsOnly) {}
    ~Engine() {
        if (source_ >= 0) FreeKarvex();
    }
    bool Use(int source) {
        if (source == source_) return true;
        if (source_ >= 0) FreeKarvex();
        source_ = -1;
        if (InitKarvex(source, dataDir_.c_str()) != 0) return false;
        source_ = source;
        CRecognizerFacade &recognizers = ExportedEngine()->recognizers;
        recognizers.EnableLatinReader(!glyphsOnly_);
        // Without its model the library still reads, with the glyph
        // classifier alone: say so once, since Latin text reads far worse.
        if (!glyphsOnly_ && !recognizers.LatinReader() && !warned_) {
            std::fprintf(stderr, "karvex: the Latin line reader is not used: %s\n",
                         recognizers.LatinReaderProblem().c_str());
            warned_ = true;
        }
        return true;
    }

private:
    KXString dataDir_;
    bool glyphsOnly_ = false;
    bool warned_ = false;
    int source_ = -1;
};

struct Reading {
    int status = 1;
    double seconds = 0;
    CardFields card;
};

// Reads the card with one template; answers as RecogImage.
using CardReader = std::function<int(int templateId)>;

Reading Recognise(const CardReader &read, int templateId) {
    Reading r;
    const auto start = std::chrono::steady_clock::now();
    r.status = read(templateId);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.status == 0) r.card = ReadResults();
    return r;
}

// Template choice for --template auto: read as a Chinese card; a reading
// whose Latin letters outnumber its Chinese characters three to one and that
// holds only a few of them (an English card: the few ideographs are
// misreadings; a mixed card has a Chinese name, company or address), or with
// nothing reported, is read again as an English card, and the English
// reading is kept when it reports at least as many characters.
Reading RecogniseAuto(const CardReader &read) {
    Reading chinese = Recognise(read, kChineseTemplate);
    if (chinese.status != 0) return chinese;
    const bool looksEnglish = chinese.card.latinLetters > 3 * chinese.card.ideographs &&
                              chinese.card.ideographs < kFewIdeographs;
    if (!looksEnglish && chinese.card.characters > 0) return chinese;
    Reading english = Recognise(read, kEnglishTemplate);
    english.seconds += chinese.seconds;
    if (english.status == 0 && (looksEnglish || english.card.characters >= chinese.card.characters))
        return english;
    chinese.seconds = english.seconds;
    return chinese;
}

// Image files of a folder, sorted by name; other paths as given.
std::vector<std::string> ExpandPaths(const std::vector<std::string> &args) {
    std::vector<std::string> images;
    for (const std::string &a : args) {
        std::vector<std::string> found;
        if (!cli::ListImageFiles(a, found)) {
            images.push_back(a);
            continue;
        }
        images.insert(images.end(), found.begin(), found.end());
    }
    return images;
}

struct RecognizeSettings {
    int fixedSource = -1;  // -1: decided per image
    int templateId = -1;   // -1: auto
    bool json = false, vcard = false;
    bool live = false;     // --roi: the live camera road
    int roi[4] = {};
    std::string dataDir;
    bool glyphsOnly = false;
};

// The live road on one frame: the guide frame is set and the card's edges
// searched as for a preview frame, then the same frame is straightened and
// read. False when the image cannot be read as a frame.
bool ReadLiveFrame(const std::string &image, const RecognizeSettings &settings, Reading &r,
                   EdgeFinding &edges) {
    CRawImage frame;
    if (!cli::LoadHostFrame(image, 0, frame)) return false;
    const auto start = std::chrono::steady_clock::now();
    SetCardROI(settings.roi[0], settings.roi[1], settings.roi[2], settings.roi[3]);
    float angles[4];
    edges.asked = true;
    edges.found = DetectSideLine(frame.pixels, frame.width, frame.height, frame.bitsPerPixel,
                                 &angles[0], &angles[1], &angles[2], &angles[3]) == 1;
    int *c = edges.corners;
    GetSideLinePos(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
    const double detection =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const CardReader read = [&](int templateId) {
        return RecogSideLineImage(frame.pixels, frame.width, frame.height, frame.bitsPerPixel,
                                  templateId);
    };
    r = settings.templateId < 0 ? RecogniseAuto(read) : Recognise(read, settings.templateId);
    r.seconds += detection;
    return true;
}

// One image: the text to print and whether it failed. Each process keeps
// its own engine between images.
cli::JobResult ReadOne(const std::string &image, const RecognizeSettings &settings) {
    static Engine engine(settings.dataDir, settings.glyphsOnly);
    cli::JobResult out;
    int source = settings.fixedSource;
    if (source < 0 && settings.live) {
        source = 11;  // the guide-frame source of live camera hosts
    } else if (source < 0) {
        cli::ImageShape shape;
        source = cli::ReadImageShape(image, shape) ? cli::CaptureSourceForShape(shape) : 0;
    }
    Reading r;
    EdgeFinding edges;
    std::string error;
    if (!engine.Use(source)) {
        error = "capture source " + std::to_string(source) + " is not supported";
    } else if (settings.live) {
        if (!ReadLiveFrame(image, settings, r, edges)) error = cli::DescribeUnreadableImage(image);
        else if (r.status != 0) error = "the frame could not be read";
    } else {
        const KXString path = Utf8ToUtf16(image);
        const CardReader read = [&](int templateId) { return RecogImage(path.c_str(), templateId); };
        r = settings.templateId < 0 ? RecogniseAuto(read) : Recognise(read, settings.templateId);
        if (r.status != 0) error = cli::DescribeUnreadableImage(image);
    }
    out.failed = r.status != 0;
    if (out.failed) out.error = "karvex: cannot read " + image + ": " + error + "\n";
    if (settings.json) {
        out.output =
            CardJson(image, r.status, r.seconds, r.card, out.failed ? error : "", edges) + "\n";
    } else if (settings.vcard) {
        if (!out.failed) out.output = CardVcard(r.card);
    } else {
        out.output = CardText(image, r.status, r.card, edges);
    }
    return out;
}

int Recognize(cli::Options &o) {
    bool ok = true;
    std::string sourceText = "auto", templateText = "auto", jobsText = "1", roiText;
    cli::TakeOption(o.args, "--source", sourceText, ok);
    cli::TakeOption(o.args, "--template", templateText, ok);
    cli::TakeOption(o.args, "--jobs", jobsText, ok);
    RecognizeSettings settings;
    settings.live = cli::TakeOption(o.args, "--roi", roiText, ok);
    settings.vcard = cli::TakeFlag(o.args, "--vcard");
    settings.json = o.json;
    settings.dataDir = cli::DataDir(o);
    settings.glyphsOnly = o.glyphsOnly;
    if (!ok) return 2;
    if (settings.vcard && settings.json) return cli::Fail("choose one of --json and --vcard", 2);
    if (settings.live && !cli::ParseRoi(roiText, settings.roi))
        return cli::Fail("--roi takes L,T,R,B", 2);
    int jobs = 1;
    if (!cli::ParseInt(jobsText, jobs) || jobs < 1 || jobs > 64)
        return cli::Fail("--jobs takes 1..64", 2);
    if (sourceText != "auto" && !cli::ParseInt(sourceText, settings.fixedSource))
        return cli::Fail("--source takes a number or auto", 2);
    if (templateText != "auto" && (!cli::ParseInt(templateText, settings.templateId) ||
                                   settings.templateId < 0 || settings.templateId > 3))
        return cli::Fail("--template takes 0..3 or auto", 2);
    if (o.args.empty()) return cli::Fail("recognize takes one or more IMAGE or FOLDER arguments", 2);
    for (const std::string &a : o.args)
        if (a.size() > 1 && a[0] == '-' && a[1] == '-') return cli::Fail("unknown option " + a, 2);
    if (settings.fixedSource >= 0 && !CaptureSourceKnown(settings.fixedSource))
        return cli::Fail("capture source " + std::to_string(settings.fixedSource) +
                             " is not supported (0, 1, 10, 11 or 12)",
                         2);

    const std::vector<std::string> images = ExpandPaths(o.args);
    const cli::BatchSummary summary = cli::RunBatch(
        images.size(), jobs, [&](size_t i) { return ReadOne(images[i], settings); },
        [](size_t, const cli::JobResult &r) {
            std::fputs(r.output.c_str(), stdout);
            std::fflush(stdout);
            if (!r.error.empty()) std::fputs(r.error.c_str(), stderr);
        },
        images.size() > 1 && cli::StderrIsTerminal());
    if (images.size() > 1 || summary.interrupted)
        std::fprintf(stderr, "karvex: %zu cards read, %zu failed, %.2f cards/s%s\n", summary.done,
                     summary.failed, summary.seconds > 0 ? summary.done / summary.seconds : 0.0,
                     summary.interrupted ? " (interrupted)" : "");
    if (summary.interrupted) return 130;
    return summary.failed ? 1 : 0;
}

KARVEX_COMMAND(recognizeCmd, "recognize",
               "[--source N|auto] [--template T|auto] [--jobs N] [--roi L,T,R,B] "
               "[--json | --vcard] IMAGE|FOLDER...",
               "read business cards and print their fields; --roi takes the live camera "
               "road (guide frame, card edges, straightened card; source 11 unless given) "
               "and reports the corners found",
               Recognize);

}  // namespace
