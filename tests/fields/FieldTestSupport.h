// Lines with chosen characters and boxes, for field analysis tests that do
// not need the classifier.
#pragma once

#include <string>
#include <vector>

#include "fields/base/FieldRecord.h"
#include "recog/LineResult.h"
#include "recog/LineReader.h"
#include "recog/RecognizerFacade.h"

namespace fieldtest {

// A line at (left, top) on the card whose characters read `utf8`, each
// `width` wide and `height` high with `gap` pixels between them (spaces in
// the text widen the gap instead of making characters).
LineResult MakeLine(const std::string &utf8, int left = 100, int top = 100, int width = 20,
                    int gap = 4, int height = 30);

// The same with explicit candidate lists (UTF-8, best first) per character.
LineResult MakeLineWithCandidates(const std::vector<std::string> &candidates, int left = 100,
                                  int top = 100, int width = 20, int gap = 4, int height = 30);

// The line's first candidates as UTF-8.
std::string Text(const LineRecognition &line);

// Gives `line` its own copy of its settings, asking for at least `minChars`
// characters (the settings are shared with the template and stay as they are).
void SetMinChars(LineResult &line, int minChars);
// The same for at most `maxChars` characters (-1: any number).
void SetMaxChars(LineResult &line, int maxChars);

// The template's 18 field records as a template of this source and id has them.
std::vector<FieldRecord> TemplateFieldRecords(int source = 0, int templateId = 1);

// A line reader for field tests: the glyph classifier alone (the tests make
// their lines' readings themselves), started on `card` (by default none).
class TestLineReader : public CLineReader {
public:
    explicit TestLineReader(CRecognizerFacade &recognizers, const CRawImage &card = NoCard())
        : CLineReader(recognizers, false) {
        StartCard(card);
    }

private:
    static const CRawImage &NoCard() {
        static const CRawImage none;
        return none;
    }
};

}  // namespace fieldtest
