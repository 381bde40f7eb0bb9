// The widget base: hit boxes, drawing angles and the layout names of the types.
#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/Widget.h"

namespace WidgetTests {

using namespace Orvane;

namespace {

// The first argument is the id and the last the layer, which the getLayer check below relies on.
Widget makeWidget(Vector2 centre, Vector2 size, WidgetOrientation orientation)
{
    return Widget(1, WT_CANVAS, centre, size, orientation, 1);
}

} // namespace

TEST(WidgetTest, TheHitBoxSwapsWidthAndHeightInLandscapeAndIgnoresRotation)
{
    struct Case {
        WidgetOrientation orientation;
        Vector2 min, max;
    };
    // Half the size goes each way from the centre (200, 100): 100 by 20 gives x 150..250, y
    // 90..110 in portrait. Landscape swaps the halves, giving x 190..210, y 50..150.
    const Case cases[] = {
        {WO_PORTRAIT_UP, {150, 90}, {250, 110}},
        {WO_PORTRAIT_DOWN, {150, 90}, {250, 110}},
        {WO_LANDSCAPE_UP, {190, 50}, {210, 150}},
        {WO_LANDSCAPE_DOWN, {190, 50}, {210, 150}},
    };
    for (const Case& c : cases) {
        Widget w(1, WT_CANVAS, Vector2(200, 100), Vector2(100, 20), c.orientation, 1);
        // The expected boxes are those of an unturned widget, so a box that followed the rotation
        // would fail every case.
        w.setRotation(45.0f);
        EXPECT_EQ(w.getAABB().Min, c.min) << c.orientation;
        EXPECT_EQ(w.getAABB().Max, c.max) << c.orientation;
    }
    Widget w(1, WT_CANVAS, Vector2(200, 100), Vector2(100, 20), WO_LANDSCAPE_UP, 1);
    // The box includes its own Max corner; one unit further right is outside.
    EXPECT_TRUE(w.getAABB().contains(Vector2(210, 150)));
    EXPECT_FALSE(w.getAABB().contains(Vector2(211, 150)));

    // Orientation, position and size changes all move the box.
    w.setOrientation(WO_PORTRAIT_UP);
    EXPECT_EQ(w.getAABB().Max, Vector2(250, 110));
    w.setPosition(Vector2(0, 0));
    EXPECT_EQ(w.getAABB().Min, Vector2(-50, -10));
    w.setSize(Vector2(10, 10));
    EXPECT_EQ(w.getAABB().Max, Vector2(5, 5));
}

// Reaches the protected angle.
class AngleProbe : public Widget {
public:
    // Position and size are left at their defaults because only orientation and rotation enter the
    // expected angles.
    AngleProbe(WidgetOrientation o, float rotation) : Widget(1, WT_CANVAS, Vector2(), Vector2(), o, 1)
    {
        setRotation(rotation);
    }
    float angle() const { return _getAngle(); }
};

TEST(WidgetTest, TheDrawingAngleAddsTheOrientationAndWrapsOnce)
{
    struct Case {
        WidgetOrientation orientation;
        float rotation;
        float angle;
    };
    // The orientations add 0, 90, 180 or 270 degrees, then at most one turn is added or taken off:
    // 180 + 200 = 380 becomes 20, and -30 becomes 330. A sum of exactly 360 stays 360, and one
    // turn is not enough for 800 (440) or -400 (-40).
    const Case cases[] = {
        {WO_PORTRAIT_DOWN, 200, 20},  {WO_PORTRAIT_UP, -30, 330},   {WO_PORTRAIT_DOWN, 180, 360},
        {WO_LANDSCAPE_DOWN, 0, 270},  {WO_LANDSCAPE_UP, 0, 90},     {WO_LANDSCAPE_UP, 300, 30},
        {WO_PORTRAIT_UP, 800, 440},   {WO_PORTRAIT_UP, -400, -40},  {WO_PORTRAIT_UP, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(AngleProbe(c.orientation, c.rotation).angle(), c.angle) << c.orientation << " " << c.rotation;
    }
}

TEST(WidgetTest, StartsVisibleEnabledCustomizableUnrotatedAndWithoutOwner)
{
    const Widget w = makeWidget(Vector2(1, 2), Vector2(3, 4), WO_PORTRAIT_UP);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.isCustomizable());
    EXPECT_EQ(w.getRotation(), 0.0f);
    EXPECT_EQ(w.getOwner(), nullptr);
    EXPECT_EQ(w.getLayer(), 1);
    EXPECT_EQ(w.getPosition(), Vector2(1, 2));
}

TEST(WidgetTest, TypeNamesAreLookedUpExactly)
{
    // The order matters: each name's index must equal its WidgetType value, so a type added to the
    // enum needs its name at the same place here and a higher loop bound.
    const char* names[] = {"WT_CLASSIC_CONTROLS", "WT_PUSH_BUTTON", "WT_TIMED_BUTTON", "WT_SPINNER",
                           "WT_COLOR_PICKER",     "WT_ICON_LIST",   "WT_CANVAS",       "WT_MANIPULATOR",
                           "WT_TOGGLE",           "WT_SLIDER",      "WT_LABEL",        "WT_PROGRESS_BAR",
                           "WT_MOVING_TEXT_BOX"};
    for (unsigned i = 0; i < 13; ++i) {
        // Reset on each pass, so a lookup that succeeds without writing the type is caught for
        // every name but WT_CANVAS itself.
        WidgetType type = WT_CANVAS;
        EXPECT_TRUE(Widget::getWidgetTypeFromString(names[i], type)) << names[i];
        EXPECT_EQ(type, i) << names[i];
    }
    // Starts as a type neither string resembles, to show that a failed lookup leaves the caller's
    // value alone. Case and a trailing space both count as mismatches.
    WidgetType type = WT_SLIDER;
    EXPECT_FALSE(Widget::getWidgetTypeFromString("wt_label", type));
    EXPECT_FALSE(Widget::getWidgetTypeFromString("WT_LABEL ", type));
    EXPECT_EQ(type, WT_SLIDER);
}

} // namespace WidgetTests
