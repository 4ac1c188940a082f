// A small dictionary trained once per test run from installed fonts, and
// rendered character crops to read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/train/GlyphRenderer.h"

namespace glyphtest {

// Digits, letters, a few punctuation marks and hanzi.
const std::vector<uint16_t> &SmallClassList();

// Dictionary bytes trained from SmallClassList() (empty when no font is
// installed); trained on first use and kept.
const std::vector<uint8_t> &SmallDictionary();

// Trains a dictionary of `classes` from the test fonts.
std::vector<uint8_t> TrainSmall(const std::vector<uint16_t> &classes, int variants);

// A crop of `code` rendered with one of the training fonts; false if missing.
bool RenderCrop(uint16_t code, int pixelSize, glyph::GrayCrop *crop, int fontIndex = 0);

}  // namespace glyphtest
