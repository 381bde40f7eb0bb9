// Classic driving controls: the side of the main finger and the pinch
// between two fingers, by touch scripts through the screen stack.
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"
#include "WidgetScript.h"

namespace Widget_ClassicControlsTests {

using namespace Orvane;
using WidgetScript::Journal;

class ClassicControlsTest : public WidgetScript::ScriptTest {
protected:
    // The whole screen, centred at (240, 160).
    Widget_ClassicControls* controls(WidgetOrientation orientation = WO_PORTRAIT_UP, int priority = 0)
    {
        // Landscape swaps the hit box's sides: keep it the whole screen.
        const bool landscape = orientation == WO_LANDSCAPE_UP || orientation == WO_LANDSCAPE_DOWN;
        auto* c = new Widget_ClassicControls(1, Vector2(240, 160), landscape ? Vector2(320, 480) : Vector2(480, 320));
        c->setOrientation(orientation);
        manager().addWidget(c, priority);
        return c;
    }
    // The reports of the last frame: (side, pinch).
    std::vector<std::pair<float, float>> reports()
    {
        std::vector<std::pair<float, float>> out;
        for (const auto& e : screen().events) {
            EXPECT_FALSE(e.mFlag);
            EXPECT_EQ(e.mInt, 0);
            out.emplace_back(e.mFloat1, e.mFloat2);
        }
        screen().events.clear();
        return out;
    }
    using Reports = std::vector<std::pair<float, float>>;
};

TEST_F(ClassicControlsTest, TheSideFollowsTheOrientationsAxisAndItsDirection)
{
    struct Case {
        WidgetOrientation orientation;
        float x, y;
        float side;
    };
    const Case cases[] = {
        {WO_PORTRAIT_UP, 300, 160, 1},    {WO_PORTRAIT_UP, 240, 160, -1},   // on the centre line: -1
        {WO_PORTRAIT_UP, 100, 300, -1},   {WO_PORTRAIT_DOWN, 300, 160, -1}, {WO_PORTRAIT_DOWN, 240, 160, 1},
        {WO_PORTRAIT_DOWN, 100, 160, 1},  {WO_LANDSCAPE_UP, 100, 200, 1},   {WO_LANDSCAPE_UP, 400, 100, -1},
        {WO_LANDSCAPE_UP, 400, 160, -1},  {WO_LANDSCAPE_DOWN, 100, 200, -1}, {WO_LANDSCAPE_DOWN, 400, 100, 1},
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        Widget_ClassicControls* w = controls(c.orientation);
        down(0, c.x, c.y);
        frame();
        EXPECT_EQ(reports(), (Reports{{c.side, 0.0f}})) << c.orientation << " " << c.x << "," << c.y;
        EXPECT_EQ(w->getMainFingerPos(), Vector2(c.x, c.y));
        up(0, c.x, c.y);
        frame();
        EXPECT_EQ(reports(), (Reports{{0.0f, 0.0f}})) << "reports every frame, without a finger too";
        EXPECT_EQ(w->getMainFingerPos(), Vector2::Zero);
    }
}

TEST_F(ClassicControlsTest, AThirdFingerFallsThroughAndTheSecondTakesOverWhenTheMainLifts)
{
    controls(WO_PORTRAIT_UP, 0);
    add(2, Vector2(240, 160), Vector2(480, 320), 1);
    down(0, 100, 100);
    down(1, 400, 100);
    down(2, 300, 300);
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w1 DOWN", "focus w1 DOWN", "focus w2 DOWN"}));
    screen().events.clear();
    up(0, 100, 100);
    frame();
    // The second finger, right of the centre, decides in the same frame.
    EXPECT_EQ(reports(), (Reports{{1.0f, 0.0f}}));
    // A finger sliding onto the area is taken while a hand is free.
    down(3, 240, 400);
    frame();
    move(3, 120, 200);
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w1 UP", "focus w1 ENTERED"}));
}

TEST_F(ClassicControlsTest, ThePinchIsTheChangeOfDistanceInTheFrameOfTheMotion)
{
    Widget_ClassicControls* c = controls();
    down(0, 100, 100);
    down(1, 200, 100);
    frame();
    EXPECT_EQ(reports(), (Reports{{-1.0f, 0.0f}}));
    move(0, 90, 100);
    move(1, 200, 110); // now sqrt(110^2 + 10^2) apart
    frame();
    const Reports r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FLOAT_EQ(r[0].second, std::sqrt(110.0f * 110.0f + 100.0f) - 100.0f);
    frame();
    EXPECT_EQ(reports(), (Reports{{-1.0f, 0.0f}}));
    move(1, 210, 100); // 120 apart: 120 - 110.45 ... measured from the last motion
    move(0, 90, 100);
    frame();
    EXPECT_FLOAT_EQ(reports()[0].second, 120.0f - std::sqrt(110.0f * 110.0f + 100.0f));
    // A finger leaving the area is let go.
    move(1, 500, 100);
    frame();
    EXPECT_EQ(c->getSecondFinger(), nullptr);
    EXPECT_NE(c->getMainFinger(), nullptr);
}

TEST_F(ClassicControlsTest, ClearingFingersEmptiesItAndCustomizeModeNeverMovesIt)
{
    Widget_ClassicControls* c = controls();
    EXPECT_FALSE(c->isCustomizable());
    down(0, 100, 100);
    frame();
    manager()._clearFingers();
    EXPECT_EQ(c->getMainFinger(), nullptr);
    manager().setCustomizeMode(true);
    down(1, 240, 160);
    frame();
    move(1, 300, 200);
    frame();
    EXPECT_EQ(c->getPosition(), Vector2(240, 160));
    EXPECT_FALSE(manager().isLayoutChanged());
}

} // namespace Widget_ClassicControlsTests
