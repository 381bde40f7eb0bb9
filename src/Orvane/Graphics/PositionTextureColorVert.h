#pragma once

#include <cstddef>
#include <cstdint>

#include "Orvane/Graphics/Color.h"

namespace Orvane {

// The interleaved vertex of all batched drawing, 20 bytes: position at byte
// 0, texture coordinate at byte 8, colour (premultiplied) at byte 16.
struct PositionTextureColorVert {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    void setPosition(float px, float py) { x = px; y = py; }
    void setTexCoord(float tu, float tv) { u = tu; v = tv; }
    void setColor(const Color& c) { r = c.R; g = c.G; b = c.B; a = c.A; }
};

static_assert(sizeof(PositionTextureColorVert) == 20, "the vertex is drawn with a stride of 20 bytes");
static_assert(offsetof(PositionTextureColorVert, u) == 8, "texture coordinate at byte 8");
static_assert(offsetof(PositionTextureColorVert, r) == 16, "colour at byte 16");

} // namespace Orvane
