/*
 * Checks how a relative-plus-offset coordinate becomes pixels and how two of them form a
 * whole-pixel rectangle, working through static screen metrics that outlast each test.
 */
#include <gtest/gtest.h>

#include "Orvane/Graphics/ScreenCoord.h"

namespace ScreenCoordTests {

using Orvane::Rect;
using Orvane::ScreenCoord;
using Orvane::Vector2;

TEST(ScreenCoord, MetricsAndConversion)
{
    // Set before the two calls below, whose expected ratios divide this size: 960 / 480 = 2 and
    // 960 / 96 = 10.
    ScreenCoord::sScreenSize = Vector2(960, 640);
    ScreenCoord::setDesignResolution(Vector2(480, 320));
    EXPECT_EQ(ScreenCoord::sResConvert, Vector2(2, 2));
    ScreenCoord::setRealWorldScreenSize(Vector2(96, 64));
    EXPECT_EQ(ScreenCoord::sRealScreenConvert, Vector2(10, 10));

    const ScreenCoord c(Vector2(0.5f, 0.5f), Vector2(10, -4));
    // 0.5 * 960 + 10 = 490 and 0.5 * 640 - 4 = 316; the offset is not multiplied by the ratio of
    // 2.
    EXPECT_EQ(c.toScreen(), Vector2(490, 316));
    EXPECT_EQ(ScreenCoord::toScreen(c), Vector2(490, 316));
}

TEST(ScreenCoord, ToRectangleTruncates)
{
    // Set again because the metrics are static and may still hold another test's size.
    ScreenCoord::sScreenSize = Vector2(480, 320);
    const Rect r = ScreenCoord::toRectangle(ScreenCoord(Vector2(0.1f, 0.1f), Vector2::Zero),
                                            ScreenCoord(Vector2(0.3f, 0.2f), Vector2::Zero));
    EXPECT_EQ(r.UpperLeft, Vector2(48, 32));
    EXPECT_EQ(r.Size, Vector2(96, 32));

    // The size comes from the untruncated corners: 10.7 .. 20.5 is 9.8 wide, 9 after truncation.
    const Rect f = ScreenCoord::toRectangle(ScreenCoord(Vector2::Zero, Vector2(10.7f, 0)),
                                            ScreenCoord(Vector2::Zero, Vector2(20.5f, 5.9f)));
    EXPECT_EQ(f.UpperLeft, Vector2(10, 0));
    // Truncating the corners first would give 20 - 10 = 10 instead.
    EXPECT_EQ(f.Size, Vector2(9, 5));
}

} // namespace ScreenCoordTests
