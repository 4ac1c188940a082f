/*
 * Routes every line reading of a card through one object that caches results. A line is read by
 * the glyph path (RecognizeLine) and, when a Latin model is present, merged with the Latin
 * reader's whole-line reading. Kept glyph readings are keyed by rectangle, settings address and a
 * hash of the binary line the request brought in. Latin readings are keyed by rectangle only.
 * StartCard must come first: it sets the image, clears both caches and picks the Latin reader.
 */
#include "recog/LineReader.h"

#include <utility>

#include "recog/CandidateScoring.h"
#include "recog/LineRecognizer.h"
#include "recog/ReaderMerge.h"
#include "recog/RecognizerFacade.h"

namespace {

// What a line carries into a reading that the reading may use: a strategy
// whose steps leave nothing goes on from the line's binary image.
uint64_t IncomingBinary(const LineRecognition &rec) {
    const CRawImage &b = rec.binaryLine;
    if (b.IsEmpty()) return 0;
    // FNV-1a over the size, the depth and every row element up to rowStride, so padding bytes
    // count too. An empty binary line hashes to 0.
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(b.width));
    mix(uint64_t(b.height));
    mix(uint64_t(b.bitsPerPixel));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.rowStride; ++x) mix(b.rows[y][x]);
    return h;
}

bool AnyRuleFits(const LineSettings &settings, uint16_t code) {
    for (const RecognizerSetting &s : settings.recognizerSettings)
        for (const CandidateRule &r : s.rules)
            if (CodeFitsRule(code, r)) return true;
    return false;
}

bool IsAsciiLetterOrDigit(uint32_t c) {
    // OR with 0x20 folds ASCII capitals to lower case ('A' 0x41 becomes 'a' 0x61). Marks such as
    // '@' 0x40 fold to 0x60, which stays outside the letter range.
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

}  // namespace

CLineReader::CLineReader(CRecognizerFacade &recognizers, bool useLatinReader)
    : recognizers_(recognizers), useLatin_(useLatinReader) {}

void CLineReader::StartCard(const CRawImage &recognitionImage) {
    image_ = &recognitionImage;
    kept_.clear();
    keptLatin_.clear();
    latin_ = useLatin_ ? recognizers_.LatinReader() : nullptr;
}

int CLineReader::Read(LineResult &line) {
    ++counts_.requests;
    LineRecognition &rec = line.recognition;
    const uint64_t incoming = IncomingBinary(rec);
    for (const KeptReading &k : kept_)
        if (k.rect == line.rect && k.settings == rec.settings.get() && k.incomingBinary == incoming) {
            rec = k.reading;
            return k.rc;
        }
    ++counts_.glyphReadings;
    // Before StartCard, image_ points at the empty noImage_, which makes RecognizeLine fail.
    const int rc = RecognizeLine(recognizers_, line, *image_);
    if (latin_) MergeLatinReading(rec);
    // The reading is kept after the Latin merge, so a repeat request gets the merged characters.
    kept_.push_back(KeptReading{line.rect, rec.settings.get(), incoming, rec, rc});
    return rc;
}

KXString CLineReader::LatinText(const LineRecognition &line) {
    KXString text;
    if (!latin_ || image_->IsEmpty()) return text;
    const std::vector<LatinChar> *chars = LatinReading(line.lineRect);
    if (!chars) return text;
    for (const LatinChar &c : *chars)
        text.push_back(c.ideograph || c.codePoint == 0 || c.codePoint > 0xFFFF
                           ? static_cast<KXChar>(0xFFFD)
                           : static_cast<KXChar>(c.codePoint));
    return text;
}

const std::vector<LatinChar> *CLineReader::LatinReading(const PixelRect &rect) {
    for (const KeptLatin &k : keptLatin_)
        if (k.rect == rect) return k.read ? &k.chars : nullptr;
    ++counts_.latinReadings;
    KeptLatin kept{rect, false, {}};
    kept.read = latin_->ReadWithin(*image_, rect, kept.chars);
    keptLatin_.push_back(std::move(kept));
    // The pointer goes into keptLatin_, so a later push_back there may reallocate and move it. Use
    // it before the next LatinReading.
    return keptLatin_.back().read ? &keptLatin_.back().chars : nullptr;
}

void CLineReader::MergeLatinReading(LineRecognition &rec) {
    const LineSettings &settings = *rec.settings;
    const CRawImage &gray = rec.grayLine;
    if (gray.IsEmpty() || gray.bitsPerPixel != 8 || settings.recognizerSettings.empty()) return;
    bool latinRange = true;
    // latinRange stays true only when every recognizer setting has kLatinRange.
    for (const RecognizerSetting &s : settings.recognizerSettings) latinRange = latinRange && s.range == kLatinRange;
    MergeOptions options;
    if (!latinRange) {
        // Settings for ideographs alone (Chinese names) keep the glyph
        // reading; the others report the letters and digits their rules
        // accept (no lower case in a Chinese address) and every mark. Latin
        // settings report all the line reader reads: their rules say what
        // the glyph classifier is trusted with, not what a field may hold.
        if (!AnyRuleFits(settings, 'a') && !AnyRuleFits(settings, 'A') && !AnyRuleFits(settings, '0')) return;
        // Marks always pass; ASCII letters and digits pass only if some rule fits them.
        options.admits = [&settings](uint32_t code) {
            return !IsAsciiLetterOrDigit(code) || AnyRuleFits(settings, static_cast<uint16_t>(code));
        };
    }
    const std::vector<LatinChar> *latin = LatinReading(rec.lineRect);
    if (!latin || latin->empty()) return;

    std::vector<GlyphReading> glyphs;
    glyphs.reserve(rec.chars.size());
    for (const CharReading &c : rec.chars) glyphs.push_back({c.box, c.candidates});
    // Each re-read starts from a fresh CharChoice, so every setting is tried for the box.
    const GlyphBoxReader readBox = [&rec](const PixelRect &box, CharResult &out) {
        CharChoice choice;
        return RecognizeBoxWithSettings(rec, choice, box, out);
    };
    const std::vector<MergedChar> merged =
        MergeReadings(*latin, glyphs, rec.binaryLine, gray.width, gray.height, options, readBox);
    std::vector<CharReading> chars;
    chars.reserve(merged.size());
    for (const MergedChar &m : merged) {
        CharReading c;
        c.box = m.box;
        c.candidates = m.result;
        // A merged character traced to a glyph keeps that glyph's choice and source. The index is
        // range-checked before use.
        if (m.glyph >= 0 && size_t(m.glyph) < rec.chars.size()) {
            c.choice = rec.chars[size_t(m.glyph)].choice;
            c.source = rec.chars[size_t(m.glyph)].source;
        } else {
            c.source = m.lineReader ? CharSource::kLineReader : CharSource::kGlyphClassifier;
        }
        chars.push_back(c);
    }
    rec.chars = std::move(chars);
}
