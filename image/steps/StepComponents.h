// Connected black components of a 1-bit image, as bounding boxes, for the
// steps that judge text by its components.
#pragma once

#include <cstddef>
#include <vector>

#include "image/PixelRect.h"

class CRawImage;

struct ComponentBox {
    PixelRect box;
    int pixels;
};

// 8-connected components of the set bits of a 1-bit image; empty for other
// depths. Components are kept while their count stays under `maxComponents`
// (later ones are dropped) so a noise-filled image cannot exhaust memory.
std::vector<ComponentBox> FindComponents(const CRawImage &binary, size_t maxComponents = 1000000);
