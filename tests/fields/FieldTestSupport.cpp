/*
 * Builds recognized lines for field tests without a classifier: each candidate string becomes one
 * character whose candidate codes are its UTF-16 units, best first, with boxes laid left to right.
 * MakeLine splits text into single-code candidates and feeds MakeLineWithCandidates, and the other
 * helpers read or adjust the result.
 */
#include "tests/fields/FieldTestSupport.h"

#include "api/templates/TemplateBuild.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"

namespace fieldtest {

LineResult MakeLineWithCandidates(const std::vector<std::string> &candidates, int left, int top,
                                  int width, int gap, int height) {
    LineResult line;
    int x = 0;
    for (const std::string &c : candidates) {
        const KXString codes = Utf8ToUtf16(c);
        // A lone space adds no character and only moves x by one width; with width 20 and gap 4,
        // "张三 Zhang" puts 三 at 24..44 and Z at 68.
        if (codes == KX_TEXT(" ")) {
            x += width;
            continue;
        }
        CharResult r;
        for (size_t k = 0; k < codes.size() && k < kCandidateCount; ++k) {
            r.codes[k] = static_cast<uint16_t>(codes[k]);
            // Distances rise by 1000 per rank, so the first code is always the best candidate.
            r.distances[k] = static_cast<uint16_t>(1000 + 1000 * k);
        }
        const PixelRect box{x, 0, x + width, height};
        InsertChar(line.recognition, CharCount(line.recognition), box, r, CharChoice{});
        x += width + gap;
    }
    line.rect.left = line.recognition.lineRect.left = left;
    line.rect.top = line.recognition.lineRect.top = top;
    // Dropping the trailing gap gives two characters of width 20 a right edge of left + 44; with
    // no characters, max keeps the line one pixel wide.
    line.rect.right = line.recognition.lineRect.right = left + std::max(x - gap, 1);
    line.rect.bottom = line.recognition.lineRect.bottom = top + height;
    return line;
}

LineResult MakeLine(const std::string &utf8, int left, int top, int width, int gap, int height) {
    std::vector<std::string> chars;
    for (KXChar c : Utf8ToUtf16(utf8)) chars.push_back(Utf16ToUtf8(KXString(1, c)));
    return MakeLineWithCandidates(chars, left, top, width, gap, height);
}

std::string Text(const LineRecognition &line) { return Utf16ToUtf8(LineText(line)); }

std::vector<FieldRecord> TemplateFieldRecords(int source, int templateId) {
    TemplateRecord t;
    BuildTemplateFor(source, templateId, t);
    return t.fieldRecords;
}

void SetMinChars(LineResult &line, int minChars) {
    line.recognition.settings =
        Edited(line.recognition.settings, [&](LineSettings &s) { s.minChars = minChars; });
}

void SetMaxChars(LineResult &line, int maxChars) {
    line.recognition.settings =
        Edited(line.recognition.settings, [&](LineSettings &s) { s.maxChars = maxChars; });
}

}  // namespace fieldtest
