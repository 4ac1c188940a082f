// Draws a text line with a system font into an 8-bit image (dark text on a
// light ground), for tests and benchmarks that need real glyph shapes.
#pragma once

#include <string>

#include "image/RawImage.h"

// Renders UTF-8 `text` at `pixelSize` with `margin` pixels around the line.
// False when the font cannot be opened.
bool RenderTextLine(const std::string &fontPath, const std::string &text, int pixelSize,
                    int margin, CRawImage &out);

// First font of the list that exists, or an empty string.
std::string FindFont(std::initializer_list<const char *> candidates);
