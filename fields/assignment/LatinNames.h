// Names in Latin letters found by their shape in the Latin line reader's
// reading, whatever the line's other readings and keywords made of it: the
// second name of a bilingual card (a Chinese card that prints its holder's
// name in Latin letters too, "王玉悦" and "Yuyue Wang", reports both, the
// Chinese one first), and the name of an English card on which the name
// search found none.
#pragma once

#include <vector>

#include "fields/base/FieldRecord.h"
#include "platform/KxText.h"
#include "recog/LineReader.h"
#include "recog/LineResult.h"

// Whether `text` (as the Latin line reader reads it, word spaces included)
// has the shape of a personal name: two or three words of letters, each
// starting with a capital ("Amy Huang", "ZHANG Kun", "Xiao-Ming Li"), one of
// them maybe an initial ("Thomas K. Davis"), and no
// word that titles, companies or addresses use ("Sales Manager", "Jurui
// Group", "Gaoxin Road").
[[nodiscard]] bool LooksLikePersonalName(const KXString &text);

// On a Chinese card whose Chinese name record is among `candidates`: the
// nearest line of `lines` within three name heights above, below or beside
// it whose Latin reading looks like a personal name becomes an English name
// candidate right after the Chinese name (to be set up, read and cleaned by
// field distribution); whatever record that line held before leaves the
// list. Nothing changes when the card already has an English name record.
void AddLatinNameOfChineseName(CLineReader &reader, std::vector<FieldRecord> &candidates,
                               const std::vector<LineResult> &lines);

// On an English card without a name record among `candidates`: the tallest
// line of `lines` whose Latin reading looks like a personal name becomes
// the name candidate (put first), and whatever record held it goes.
void AddLatinNameOfEnglishCard(CLineReader &reader, std::vector<FieldRecord> &candidates,
                               const std::vector<LineResult> &lines);
