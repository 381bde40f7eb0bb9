#pragma once

#include <cstdint>

#include "Orvane/Math/Vector2.h"

namespace Orvane {

// What an atlas region is built from: its pixel size and its corners in the
// page's texture coordinates.
struct TextureData {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    Vector2 MaxUV; // lower-right corner
    Vector2 MinUV; // upper-left corner
};

} // namespace Orvane
