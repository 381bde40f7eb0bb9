#include <gtest/gtest.h>

#include "Platform/Letterbox.h"

namespace LetterboxTests {

using Orvane::Rect;
using Orvane::Vector2;
using Platform::Letterbox;

TEST(Letterbox, PlacesThePictureAsLargeAsFitsAndCentred)
{
    struct Case {
        Vector2 area;
        Rect expected;
    };
    const Vector2 picture(480.0f, 320.0f);
    const Case cases[] = {
        {{960.0f, 640.0f}, {0.0f, 0.0f, 960.0f, 640.0f}},      // same shape: no bars
        {{1200.0f, 640.0f}, {120.0f, 0.0f, 960.0f, 640.0f}},   // wider: bars left and right
        {{960.0f, 1000.0f}, {0.0f, 180.0f, 960.0f, 640.0f}},   // taller: bars above and below
        {{240.0f, 160.0f}, {0.0f, 0.0f, 240.0f, 160.0f}},      // smaller than the picture
    };
    for (const Case& c : cases) {
        const Rect r = Letterbox::place(picture, c.area);
        EXPECT_FLOAT_EQ(r.UpperLeft.X, c.expected.UpperLeft.X) << c.area.X << "x" << c.area.Y;
        EXPECT_FLOAT_EQ(r.UpperLeft.Y, c.expected.UpperLeft.Y) << c.area.X << "x" << c.area.Y;
        EXPECT_FLOAT_EQ(r.Size.X, c.expected.Size.X) << c.area.X << "x" << c.area.Y;
        EXPECT_FLOAT_EQ(r.Size.Y, c.expected.Size.Y) << c.area.X << "x" << c.area.Y;
    }
}

TEST(Letterbox, MapsAreaPointsIntoThePictureAndOntoTheBars)
{
    const Vector2 picture(480.0f, 320.0f);
    const Vector2 area(1200.0f, 640.0f);
    EXPECT_EQ(Letterbox::toPicture({120.0f, 0.0f}, picture, area), Vector2(0.0f, 0.0f));
    EXPECT_EQ(Letterbox::toPicture({1080.0f, 640.0f}, picture, area), Vector2(480.0f, 320.0f));
    EXPECT_EQ(Letterbox::toPicture({600.0f, 320.0f}, picture, area), Vector2(240.0f, 160.0f));
    EXPECT_EQ(Letterbox::toPicture({60.0f, 10.0f}, picture, area), Vector2(-30.0f, 5.0f)) << "not clamped";
    EXPECT_EQ(Letterbox::toPicture({5.0f, 5.0f}, picture, Vector2()), Vector2()) << "an empty area maps nothing";
}

} // namespace LetterboxTests
