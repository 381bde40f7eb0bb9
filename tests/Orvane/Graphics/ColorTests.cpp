/*
 * Pins down the exact 8-bit channel values that colours get from construction, the named
 * constants, scaling, interpolation and HSV conversion. Results pass through one helper that
 * compares the four channels as integers, so an off-by-one from rounding instead of truncating
 * fails. Only the sweep over hues allows a tolerance, because it compares against a separate
 * calculation in double precision.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Orvane/Graphics/Color.h"

namespace ColorTests {

using Orvane::Color;

namespace {

void expectColor(const Color& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.R, r);
    EXPECT_EQ(c.G, g);
    EXPECT_EQ(c.B, b);
    EXPECT_EQ(c.A, a);
}

} // namespace

TEST(Color, ConstructionTruncatesAndClamps)
{
    expectColor(Color(1.0f, 0.5f, 0.0f, 1.0f), 255, 127, 0, 255);
    expectColor(Color(1.2f, -0.1f, 0.0f, 1.0f), 255, 0, 0, 255);
    expectColor(Color(300, -5, 20, 255), 255, 0, 20, 255);
    expectColor(Color(NAN, INFINITY, -INFINITY, 0.999f), 0, 255, 0, 254);
}

TEST(Color, NamedConstants)
{
    expectColor(Color::Red, 255, 0, 0, 255);
    expectColor(Color::Green, 0, 255, 0, 255);
    expectColor(Color::Blue, 0, 0, 255, 255);
    expectColor(Color::White, 255, 255, 255, 255);
    expectColor(Color::Black, 0, 0, 0, 255);
    expectColor(Color::Cyan, 0, 255, 255, 255);
    expectColor(Color::Yellow, 255, 255, 0, 255);
    expectColor(Color::Magenta, 255, 0, 255, 255);
    expectColor(Color::Grey, 128, 128, 128, 255);
}

// Scaling also affects alpha. Interpolation is not symmetric at the midpoint: black to white gives
// 127 but white to black gives 128, as when the step of -127.5 is cut to -127 before it is added
// to 255.
TEST(Color, ScaleAndLerp)
{
    expectColor(Color::White * 0.5f, 127, 127, 127, 127);
    expectColor(Color::White * 3.0f, 255, 255, 255, 255);
    expectColor(Color::Black.lerp(Color::White, 0.5f), 127, 127, 127, 255);
    expectColor(Color::White.lerp(Color::Black, 0.5f), 128, 128, 128, 255);
    expectColor(Color::Black.lerp(Color::White, 2.0f), 255, 255, 255, 255);
}

TEST(Color, FromHSVAgainstAnIndependentConversion)
{
    expectColor(Color::fromHSV(0, 1, 1), 255, 0, 0, 255);
    expectColor(Color::fromHSV(120, 1, 1), 0, 255, 0, 255);
    expectColor(Color::fromHSV(240, 1, 1), 0, 0, 255, 255);
    // 360 does not wrap round to red; it lands in the last sector with no fraction, giving
    // magenta.
    expectColor(Color::fromHSV(360, 1, 1), 255, 0, 255, 255);
    expectColor(Color::fromHSV(77, 0, 0.5f), 127, 127, 127, 255);
    // A negative hue takes the last row: h = -0.5, sector -1, f = 0.5.
    expectColor(Color::fromHSV(-30, 1, 1), 255, 0, 127, 255);

    // Within a sector the result follows the textbook HSV formulas.
    for (float hue = 0.0f; hue < 360.0f; hue += 7.0f) {
        const double c = 0.8 * 0.6;
        const double hp = hue / 60.0;
        const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
        double r = 0, g = 0, b = 0;
        switch (static_cast<int>(hp)) {
        case 0: r = c; g = x; break;
        case 1: r = x; g = c; break;
        case 2: g = c; b = x; break;
        case 3: g = x; b = c; break;
        case 4: r = x; b = c; break;
        default: r = c; b = x; break;
        }
        // Added to each channel, this lifts the largest to the value 0.8. For hue 7, x is 0.056,
        // so the expected channels are about 204, 95.9 and 81.6.
        const double m = 0.8 - c;
        const Color got = Color::fromHSV(hue, 0.6f, 0.8f);
        EXPECT_NEAR(got.R, (r + m) * 255.0, 1.5) << hue;
        EXPECT_NEAR(got.G, (g + m) * 255.0, 1.5) << hue;
        EXPECT_NEAR(got.B, (b + m) * 255.0, 1.5) << hue;
        EXPECT_EQ(got.A, 255);
    }
}

} // namespace ColorTests
