#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/CircleHelper.h"

namespace CircleHelperTests {

using Orvane::CircleHelper;
using Orvane::Color;
using Orvane::Vector2;

class CircleHelperTest : public GLFixture {
protected:
    CircleHelperTest() : GLFixture(200, 200) {}

    // Whether the pixel at `degrees` counter-clockwise from up, 60 pixels
    // from the centre (100, 100), is covered.
    bool filledAt(float degrees)
    {
        const float a = degrees * 3.14159265f / 180.0f;
        const int x = static_cast<int>(std::floor(100.0f - 60.0f * std::sin(a)));
        const int y = static_cast<int>(std::floor(100.0f + 60.0f * std::cos(a)));
        return gl().readPixel(x, y) == Color(0, 255, 0, 255);
    }
};

TEST_F(CircleHelperTest, PiesCoverTheirArc)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float arc;
        bool upright;
        float angle;
        std::vector<float> filled; // directions, degrees counter-clockwise from up
        std::vector<float> empty;
    };
    const Case cases[] = {
        {360.0f, true, 0.0f, {0, 45, 90, 135, 180, 225, 270, 315}, {}},
        {90.0f, true, 0.0f, {5, 45, 85}, {-5, 95, 180, 270}},
        // A partial last segment ends exactly at the arc.
        {100.0f, true, 0.0f, {45, 95}, {105, 180, -5}},
        {0.0f, true, 0.0f, {}, {0, 45, 90, 180, 270}},
        // Mirrored: starts at down and runs the other way on screen.
        {90.0f, false, 0.0f, {180 - 45}, {45, 180 + 45, 270}},
        // Turned by 90 degrees: starts at the left.
        {90.0f, true, 90.0f, {135}, {45, 225, 315}},
        // Arcs out of range are clamped; NaN counts as 0.
        {400.0f, true, 0.0f, {0, 90, 180, 270}, {}},
        {-30.0f, true, 0.0f, {}, {0, 90, 180, 270, 330}},
        {nan, true, 0.0f, {}, {0, 90, 180, 270}},
    };
    for (const Case& c : cases) {
        gl().clear(Color(0, 0, 0, 0));
        CircleHelper::drawFilledCircleSegment(Vector2(100, 100), c.angle, 80.0f, c.arc, c.upright,
                                              Color(0, 255, 0, 255));
        for (float d : c.filled) EXPECT_TRUE(filledAt(d)) << "arc " << c.arc << " at " << d;
        for (float d : c.empty) EXPECT_FALSE(filledAt(d)) << "arc " << c.arc << " at " << d;
    }
}

TEST_F(CircleHelperTest, RadiusScalesTheCircle)
{
    CircleHelper::drawFilledCircleSegment(Vector2(100, 100), 0.0f, 30.0f, 360.0f, true, Color(0, 255, 0, 255));
    EXPECT_EQ(gl().readPixel(100, 128), Color(0, 255, 0, 255));
    EXPECT_EQ(gl().readPixel(100, 132), Color(0, 0, 0, 0));
    EXPECT_EQ(gl().readPixel(71, 100), Color(0, 255, 0, 255));
    EXPECT_EQ(gl().readPixel(67, 100), Color(0, 0, 0, 0));
}

} // namespace CircleHelperTests
