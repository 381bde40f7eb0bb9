#pragma once

#include <cstdint>

namespace Orvane {

// Four 8-bit channels, R G B A, contiguous in memory: arrays of colours go to GL
// as four unsigned bytes per vertex.
class Color {
public:
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;

    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color White;
    static const Color Black;
    static const Color Cyan;
    static const Color Yellow;
    static const Color Magenta;
    static const Color Grey;

    constexpr Color() = default;
    // Each channel: value x 255, truncated towards zero, clamped to 0..255.
    Color(float r, float g, float b, float a);
    // Each channel clamped to 0..255.
    Color(int r, int g, int b, int a);

    // Hue in degrees, saturation and value 0..1; always opaque.
    static Color fromHSV(float hue, float saturation, float value);

    // Every channel, alpha included, scaled, truncated and clamped.
    Color operator*(float f) const;
    // Per channel: this + (int)((other - this) * t), clamped; alpha included.
    Color lerp(const Color& other, float t) const;

    bool operator==(const Color& c) const { return R == c.R && G == c.G && B == c.B && A == c.A; }
    bool operator!=(const Color& c) const { return !(*this == c); }
};

static_assert(sizeof(Color) == 4, "Color must be four packed bytes");

} // namespace Orvane
