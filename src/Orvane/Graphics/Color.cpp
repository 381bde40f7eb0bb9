/*
 * Converts between float, int and 8-bit colour channels, and offers HSV conversion, scaling and
 * blending on top. Results pass through one of two saturating helpers, so a channel saturates at 0
 * or 255 instead of wrapping. Fractions are cut off, not rounded.
 */
#include "Orvane/Graphics/Color.h"

#include <cmath>

namespace Orvane {

namespace {

uint8_t clampChannel(int v)
{
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<uint8_t>(v);
}

// Truncates towards zero; out-of-range and NaN values saturate instead of
// being undefined behaviour in the float-to-int conversion.
uint8_t channelFromFloat(float f)
{
    // The negated comparison also catches NaN, which fails every ordered comparison, and turns it
    // into 0.
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(f));
}

} // namespace

// The integer literals select the int constructor, which takes 0..255 directly. The float one
// multiplies by 255, so Color(1, 1, 1, 1) is nearly black while Color(1.0f, 1.0f, 1.0f, 1.0f) is
// white.
const Color Color::Red(255, 0, 0, 255);
const Color Color::Green(0, 255, 0, 255);
const Color Color::Blue(0, 0, 255, 255);
const Color Color::White(255, 255, 255, 255);
const Color Color::Black(0, 0, 0, 255);
const Color Color::Cyan(0, 255, 255, 255);
const Color Color::Yellow(255, 255, 0, 255);
const Color Color::Magenta(255, 0, 255, 255);
const Color Color::Grey(128, 128, 128, 255);

Color::Color(float r, float g, float b, float a)
    : R(channelFromFloat(r * 255.0f)), G(channelFromFloat(g * 255.0f)),
      B(channelFromFloat(b * 255.0f)), A(channelFromFloat(a * 255.0f))
{
}

Color::Color(int r, int g, int b, int a)
    : R(clampChannel(r)), G(clampChannel(g)), B(clampChannel(b)), A(clampChannel(a))
{
}

Color Color::fromHSV(float hue, float saturation, float value)
{
    if (saturation == 0.0f) return Color(value, value, value, 1.0f);

    const float h = hue / 60.0f;
    const float floored = std::floor(h);
    // A non-finite hue has no sector; it takes the last row like any other.
    const int sector = std::isfinite(floored) && std::fabs(floored) < 1e6f ? static_cast<int>(floored) : -1;
    // Position inside the 60 degree sector. For hue 90 with saturation and value 1, h is 1.5, the
    // sector 1 and f 0.5; p is 0 and q 0.5, so case 1 gives (127, 255, 0).
    const float f = h - static_cast<float>(sector);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));

    switch (sector) {
    case 0: return Color(value, t, p, 1.0f);
    case 1: return Color(q, value, p, 1.0f);
    case 2: return Color(p, value, t, 1.0f);
    case 3: return Color(p, q, value, 1.0f);
    case 4: return Color(t, p, value, 1.0f);
    default: return Color(value, p, q, 1.0f);
    }
}

Color Color::operator*(float f) const
{
    Color c;
    c.R = channelFromFloat(static_cast<float>(R) * f);
    c.G = channelFromFloat(static_cast<float>(G) * f);
    c.B = channelFromFloat(static_cast<float>(B) * f);
    c.A = channelFromFloat(static_cast<float>(A) * f);
    return c;
}

Color Color::lerp(const Color& other, float t) const
{
    auto mix = [t](uint8_t from, uint8_t to) {
        const float step = static_cast<float>(static_cast<int>(to) - static_cast<int>(from)) * t;
        // The bounds keep the int conversion defined for a huge t, and a step that is not finite
        // leaves the channel as it was. Truncation favours the starting value: halfway from 10 to
        // 13 gives 11, halfway from 13 to 10 gives 12.
        const int delta = std::isfinite(step) ? static_cast<int>(std::fmax(-1e6f, std::fmin(1e6f, step))) : 0;
        return clampChannel(static_cast<int>(from) + delta);
    };
    Color c;
    c.R = mix(R, other.R);
    c.G = mix(G, other.G);
    c.B = mix(B, other.B);
    c.A = mix(A, other.A);
    return c;
}

} // namespace Orvane
