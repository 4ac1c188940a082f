/*
 * Holds a line's characters as box records. SetUnreadChars replaces them with candidate-free ones,
 * CharBoxes returns their boxes in order, and Text joins their first candidates.
 */
#include "recog/LineResult.h"

void LineRecognition::ClearCharacters() { chars.clear(); }

std::vector<PixelRect> LineRecognition::CharBoxes() const {
    std::vector<PixelRect> boxes;
    boxes.reserve(chars.size());
    for (const CharReading &c : chars) boxes.push_back(c.box);
    return boxes;
}

void LineRecognition::SetUnreadChars(const std::vector<PixelRect> &boxes) {
    chars.assign(boxes.size(), CharReading{});
    for (size_t i = 0; i < boxes.size(); ++i) chars[i].box = boxes[i];
}

KXString LineResult::Text() const {
    KXString text;
    for (const CharReading &c : recognition.chars) {
        const uint16_t code = c.candidates.codes[0];
        // Unread (0) and rejected codes are skipped, so the text can be shorter than the box
        // count.
        if (code != 0 && code != kRejectedCode) text.push_back(code);
    }
    return text;
}
