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

// The picture the view draws at a window's own pixels: whole pixels, the
// shape kept to within a pixel, centred with the odd pixel to the far side.
TEST(Letterbox, PlacesThePictureOnWholePixels)
{
    struct Case {
        Vector2 area;
        Rect expected;
    };
    const Vector2 picture(480.0f, 320.0f);
    const Case cases[] = {
        {{960.0f, 640.0f}, {0.0f, 0.0f, 960.0f, 640.0f}},
        {{1920.0f, 1080.0f}, {150.0f, 0.0f, 1620.0f, 1080.0f}},  // full HD: bars left and right
        {{1000.0f, 900.0f}, {0.0f, 116.0f, 1000.0f, 667.0f}},    // tall: 666.7 rows rounded, bars above and below
        {{1001.0f, 640.0f}, {20.0f, 0.0f, 960.0f, 640.0f}},      // an odd pixel left over goes right
        {{1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},                // never smaller than a pixel
        {{0.0f, 640.0f}, {0.0f, 0.0f, 0.0f, 640.0f}},            // a window with no room: nothing to draw
    };
    for (const Case& c : cases) {
        const Rect r = Letterbox::placeOnPixels(picture, c.area);
        EXPECT_EQ(r.UpperLeft, c.expected.UpperLeft) << c.area.X << "x" << c.area.Y;
        EXPECT_EQ(r.Size, c.expected.Size) << c.area.X << "x" << c.area.Y;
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
    // Through the whole pixels the picture is drawn on: its 150-pixel bar at
    // 1920 x 1080, 3.375 pixels a point.
    EXPECT_EQ(Letterbox::toPicture({150.0f, 0.0f}, picture, {1920.0f, 1080.0f}), Vector2(0.0f, 0.0f));
    EXPECT_EQ(Letterbox::toPicture({960.0f, 540.0f}, picture, {1920.0f, 1080.0f}), Vector2(240.0f, 160.0f));

    struct OnPicture {
        Vector2 point;
        bool on;
    };
    for (const OnPicture& c : {OnPicture{{0.0f, 0.0f}, true}, OnPicture{{480.0f, 320.0f}, true},
                               OnPicture{{-0.5f, 100.0f}, false}, OnPicture{{100.0f, 320.5f}, false},
                               OnPicture{{481.0f, 0.0f}, false}}) {
        EXPECT_EQ(Letterbox::onPicture(c.point, picture), c.on) << c.point.X << "," << c.point.Y;
    }
}

} // namespace LetterboxTests
