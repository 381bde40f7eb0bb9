// Sliders: stepping and clamping by touch scripts through the screen stack,
// the handle by pixels; progress bars: values, reports and fill modes by
// pixels.
#include <cmath>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/Graphics/GraphicsGL.h"

namespace Widget_SliderTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {


} // namespace

class SliderScriptTest : public WidgetScript::ScriptTest {
protected:
    // 220 x 20 at (100, 100) with a handle 20 wide: the track is 200 long,
    // from x 0 (handle position 0) to x 200 (1).
    Widget_Slider* slider(float minValue, float maxValue, float step, int priority = 0)
    {
        auto* s = new Widget_Slider(5, Vector2(100, 100), Vector2(220, 20), nullptr, nullptr, Vector2(20, 20), minValue,
                                    maxValue, step);
        manager().addWidget(s, priority);
        return s;
    }
    std::vector<float> values()
    {
        std::vector<float> out;
        for (const auto& e : screen().events) out.push_back(e.mFloat1);
        screen().events.clear();
        return out;
    }
};

TEST_F(SliderScriptTest, TheValueIsAWholeMultipleOfTheStepTowardZero)
{
    struct Case {
        float minValue, maxValue, step;
        float fingerX;
        float handle;
        float value;
    };
    const Case cases[] = {
        {0, 1, 0.1f, 114, 0.57f, 0.5f},     // 5.7 steps truncate to 5
        {-1, 1, 0.5f, 20, 0.1f, -0.5f},     // -1.6 steps truncate toward zero to -1
        {0, 1, 0.1f, -5, 0.0f, 0.0f},       // beyond the left end of the track
        {0, 1, 0.1f, 205, 1.0f, 1.0f},      // beyond the right end
        {1, 10, 3, 100, 0.5f, 3.0f},        // multiples of the step, not minimum plus multiples
        {2, 10, 3, 200, 1.0f, 9.0f},
        {0, 10, 0, 150, 0.75f, 7.5f},       // no step: unstepped
        {5, 5, 1, 150, 0.75f, 5.0f},        // no range: the minimum
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        Widget_Slider* s = slider(c.minValue, c.maxValue, c.step);
        down(0, c.fingerX, 100);
        frame();
        EXPECT_NEAR(s->getHandlePosition(), c.handle, 1e-5f) << c.minValue << ".." << c.maxValue << " at " << c.fingerX;
        const std::vector<float> v = values();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_FLOAT_EQ(v[0], c.value) << c.minValue << ".." << c.maxValue << " at " << c.fingerX;
        up(0, c.fingerX, 100);
        frame();
    }
}

TEST_F(SliderScriptTest, SetValuePlacesTheHandleAtTheSteppedValueWithoutAReport)
{
    struct Case {
        float minValue, maxValue, step;
        float value;
        float handle;
    };
    const Case cases[] = {
        {0, 1, 0.1f, 0.77f, 0.7f}, {-1, 1, 0.5f, 0.9f, 0.75f}, {0, 1, 0.1f, 2.0f, 2.0f}, // not clamped
        {0, 10, 0, 2.5f, 0.25f},   {5, 5, 1, 7.0f, 0.0f},      {0, 1, 0.25f, -0.3f, -0.25f},
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        Widget_Slider* s = slider(c.minValue, c.maxValue, c.step);
        s->setValue(c.value);
        EXPECT_NEAR(s->getHandlePosition(), c.handle, 1e-5f) << c.value;
        EXPECT_TRUE(std::isfinite(s->getValue()));
        frame();
        EXPECT_TRUE(values().empty());
    }
}

TEST_F(SliderScriptTest, AHeldSliderReportsEveryFrameAndKeepsDraggingOutside)
{
    Widget_Slider* s = slider(0, 100, 1);
    down(0, 50, 100);
    frame();
    frame();
    frame();
    EXPECT_EQ(values(), (std::vector<float>{25, 25, 25}));
    move(0, 150, 300); // far below the widget
    frame();
    move(0, 180, 300);
    frame();
    EXPECT_EQ(values(), (std::vector<float>{75, 90}));
    EXPECT_EQ(focuses(), (Journal{"focus w5 DOWN"}));
    up(0, 180, 300);
    frame();
    EXPECT_TRUE(values().empty());
    EXPECT_FALSE(s->isHeld());
}

TEST_F(SliderScriptTest, ItHoldsOneFingerTakesNoneSlidingInAndDisabledRefusesNewOnes)
{
    Widget_Slider* s = slider(0, 100, 1, 0);
    add(9, Vector2(100, 100), Vector2(300, 100), 1);
    down(0, 50, 100);
    frame();
    down(1, 150, 100); // a second finger goes on to the widget under it
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w5 DOWN", "focus w9 DOWN"}));
    // Disabled while held: the held finger keeps dragging.
    s->setEnabled(false);
    move(0, 100, 100);
    frame();
    EXPECT_EQ(values().back(), 50.0f);
    up(0, 100, 100);
    up(1, 150, 100);
    frame();
    focuses();
    down(2, 150, 100);
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w9 DOWN"}));
    up(2, 150, 100);
    s->setEnabled(true);
    down(3, 300, 100); // outside: nobody
    frame();
    move(3, 100, 100); // sliding onto it: never taken
    frame();
    EXPECT_FALSE(s->isHeld());
}

TEST_F(SliderScriptTest, TheFingerIsMeasuredAlongTheOrientation)
{
    Widget_Slider* s = slider(0, 100, 1);
    s->setOrientation(WO_LANDSCAPE_UP); // the track runs down the screen
    down(0, 100, 150);
    frame();
    EXPECT_FLOAT_EQ(s->getHandlePosition(), 0.75f);
    s->setRotation(90.0f); // the free rotation plays no part
    move(0, 100, 75);
    frame();
    EXPECT_FLOAT_EQ(s->getHandlePosition(), 0.375f);
}

class SliderDrawingTest : public GUIDrawingTest {};

TEST_F(SliderDrawingTest, TheHandleShowsTheSteppedValueMirroredAndTintedWhenDisabled)
{
    // 120 x 20 at (80, 60), handle 20 x 20: track 100, x 30..130.
    const auto pictures = sheet({plain(kBlue), split(kRed, kGreen, false)});
    auto* s = new Widget_Slider(1, Vector2(80, 60), Vector2(120, 20), pictures[0], pictures[1], Vector2(20, 20), 0, 1,
                                0.25f);
    manager().addWidget(s, 0);
    down(0, 99, 60); // handle position 0.69: value 0.5, drawn at the centre
    frame();
    up(0, 99, 60);
    frame();
    drawWidgets();
    EXPECT_TRUE(near(at(80, 55), kGreen)); // the picture's lower half on top
    EXPECT_TRUE(near(at(80, 65), kRed));
    EXPECT_TRUE(near(at(71, 55), kGreen));
    EXPECT_TRUE(near(at(68, 60), kBlue));
    EXPECT_TRUE(near(at(92, 60), kBlue));
    EXPECT_TRUE(near(at(21, 60), kBlue));
    EXPECT_TRUE(near(at(19, 60), kNone));

    s->setValue(1.0f);
    s->setEnabled(false);
    gl().clear(kNone);
    drawWidgets();
    // Half-see-through red over half-see-through blue.
    EXPECT_TRUE(near(at(130, 65), Color(96, 0, 60, 156)));
    EXPECT_TRUE(near(at(80, 60), Color(0, 0, 96, 96)));
}

TEST_F(SliderDrawingTest, WithoutAStepOrARangeTheHandleStillHasAPlace)
{
    auto* s = new Widget_Slider(1, Vector2(80, 60), Vector2(120, 20), nullptr, solid(kRed), Vector2(20, 20), 3, 3, 0);
    manager().addWidget(s, 0);
    s->setValue(3.0f);
    drawWidgets();
    EXPECT_TRUE(near(at(30, 60), kRed)); // the left end
    EXPECT_TRUE(near(at(42, 60), kNone));
}

TEST(ProgressBarTest, ValuesAreClampedAndEachFrameReportsTheLastOnce)
{
    Widget_ProgressBar bar(1, Vector2(0, 0), Vector2(100, 20), nullptr, nullptr, 0, 0, 0, 0,
                           Widget_ProgressBar::FM_UNCOVER);
    Widget::WidgetActionRet ret;
    EXPECT_TRUE(bar.update(0.1f, ret)); // the constructor's 0
    EXPECT_EQ(ret.mFloat1, 0.0f);
    ret.clear();
    EXPECT_FALSE(bar.update(0.1f, ret));
    bar.updateValue(1.5f);
    EXPECT_EQ(bar.getValue(), 1.0f);
    bar.updateValue(-0.2f);
    EXPECT_EQ(bar.getValue(), 0.0f);
    bar.updateValue(0.3f);
    EXPECT_TRUE(bar.update(0.1f, ret));
    EXPECT_EQ(ret.mFloat1, 0.3f);
    EXPECT_FALSE(ret.mFlag);
    EXPECT_FALSE(bar.update(0.1f, ret));
    // It takes no fingers.
    EXPECT_FALSE(bar.acceptNewFingerDown(0, nullptr));
}

class ProgressBarDrawingTest : public GUIDrawingTest {
protected:
    // 100 x 20 at (80, 60): x 30..130, y 50..70; blue under a fill of red
    // left of green.
    Widget_ProgressBar* bar(Widget_ProgressBar::FillMode mode, float l = 0, float r = 0, float t = 0, float b = 0)
    {
        const auto pictures = sheet({plain(kBlue), split(kRed, kGreen)});
        auto* p = new Widget_ProgressBar(1, Vector2(80, 60), Vector2(100, 20), pictures[0], pictures[1], l, r, t, b,
                                         mode);
        manager().clearAndDestroyAllWidgets();
        manager().addWidget(p, 0);
        return p;
    }
};

TEST_F(ProgressBarDrawingTest, TheFillRectangleFollowsTheFillModeAndTheRepeatStep)
{
    struct Case {
        Widget_ProgressBar::FillMode mode;
        float value;
        float repeatStep;
        float width; // in texture widths
    };
    const Case cases[] = {
        {Widget_ProgressBar::FM_STRETCH, 0.5f, 0.1f, 1.0f}, {Widget_ProgressBar::FM_UNCOVER, 0.5f, 0.1f, 0.5f},
        {Widget_ProgressBar::FM_REPEAT, 0.5f, 0.1f, 5.0f},  {Widget_ProgressBar::FM_REPEAT, 1.0f, 0.1f, 10.0f},
        {Widget_ProgressBar::FM_REPEAT, 0.5f, 0.25f, 2.0f},
    };
    const std::shared_ptr<Texture> fill = solid(kRed);
    for (const Case& c : cases) {
        Widget_ProgressBar p(1, Vector2(80, 60), Vector2(100, 20), nullptr, fill, 0, 0, 0, 0, c.mode);
        EXPECT_FLOAT_EQ(p.getRepeatStep(), 0.1f);
        p.setRepeatStep(c.repeatStep);
        p.updateValue(c.value);
        EXPECT_FLOAT_EQ(p.getFillRect().Size.X, c.width) << c.mode << " at " << c.value;
        EXPECT_EQ(p.getFillRect().Size.Y, 1.0f);
        EXPECT_EQ(p.getFillOffset(), Vector2(-0.5f * (100.0f - 100.0f * c.value), 0.0f));
    }
}

TEST_F(ProgressBarDrawingTest, AtHalfTheFillModesCutSqueezeOrTileTheFillTexture)
{
    Widget_ProgressBar* p = bar(Widget_ProgressBar::FM_UNCOVER);
    p->updateValue(0.5f);
    drawWidgets();
    for (int x : {31, 50, 65}) EXPECT_TRUE(near(at(x, 60), kRed)) << x; // the left half, uncovered
    EXPECT_TRUE(near(at(82, 60), kBlue));
    EXPECT_TRUE(near(at(128, 60), kBlue));

    p = bar(Widget_ProgressBar::FM_STRETCH);
    p->updateValue(0.5f);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(36, 60), kRed));
    EXPECT_TRUE(near(at(74, 60), kGreen));
    EXPECT_TRUE(near(at(82, 60), kBlue));

    // Five texture widths over 50 units, with a texture of its own that
    // repeats (and no background).
    p = new Widget_ProgressBar(1, Vector2(80, 60), Vector2(100, 20), nullptr, halves(kRed, kGreen), 0, 0, 0, 0,
                               Widget_ProgressBar::FM_REPEAT);
    manager().clearAndDestroyAllWidgets();
    manager().addWidget(p, 0);
    p->updateValue(0.5f);
    EXPECT_FLOAT_EQ(p->getFillRect().Size.X, 5.0f);
    GraphicsGL::bindTexture(p->getFillTexture()->getGLName());
    GraphicsGL::setTextureWrap(GL_REPEAT, GL_REPEAT, true);
    GraphicsGL::setMipMapFilters(GL_NEAREST, GL_NEAREST, true);
    gl().clear(kNone);
    drawWidgets();
    for (int tile = 0; tile < 5; ++tile) {
        EXPECT_TRUE(near(at(30 + 10 * tile + 2, 60), kRed)) << tile;
        EXPECT_TRUE(near(at(30 + 10 * tile + 7, 60), kGreen)) << tile;
    }
    EXPECT_TRUE(near(at(82, 60), kNone));
}

TEST_F(ProgressBarDrawingTest, BothQuadsAreMirroredTopToBottom)
{
    const auto pictures = sheet({split(kRed, kGreen, false), split(kRed, kBlue, false)});
    auto* p = new Widget_ProgressBar(1, Vector2(80, 60), Vector2(100, 20), pictures[0], pictures[1], 0, 0, 0, 0,
                                     Widget_ProgressBar::FM_STRETCH);
    manager().addWidget(p, 0);
    drawWidgets(); // value 0: no fill
    EXPECT_TRUE(near(at(100, 53), kGreen));
    EXPECT_TRUE(near(at(100, 67), kRed));
    p->updateValue(0.4f);
    drawWidgets();
    EXPECT_TRUE(near(at(40, 53), kBlue));
    EXPECT_TRUE(near(at(40, 67), kRed));
    EXPECT_TRUE(near(at(100, 53), kGreen));
}

TEST_F(ProgressBarDrawingTest, PaddingsShrinkTheFillAreaAndTheirDifferenceShiftsIt)
{
    // 0.1 all round: 80 x 16, centred.
    Widget_ProgressBar* p = bar(Widget_ProgressBar::FM_STRETCH, 0.1f, 0.1f, 0.1f, 0.1f);
    p->updateValue(1.0f);
    EXPECT_EQ(p->getPaddingOffset(), Vector2(0, 0));
    drawWidgets();
    EXPECT_TRUE(near(at(41, 60), kRed));
    EXPECT_TRUE(near(at(38, 60), kBlue));
    EXPECT_TRUE(near(at(118, 60), kGreen));
    EXPECT_TRUE(near(at(121, 60), kBlue));
    EXPECT_TRUE(near(at(60, 53), kRed)); // the top row of the fill
    EXPECT_TRUE(near(at(60, 51), kBlue));

    // Left 0.1, right 0: 90 wide, its centre 10 right of the widget's (the
    // whole difference, not half): x 45..135, over the bar's right end.
    p = bar(Widget_ProgressBar::FM_STRETCH, 0.1f, 0.0f, 0.0f, 0.0f);
    p->updateValue(1.0f);
    EXPECT_EQ(p->getPaddingOffset(), Vector2(10, 0));
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(43, 60), kBlue));
    EXPECT_TRUE(near(at(47, 60), kRed));
    EXPECT_TRUE(near(at(133, 60), kGreen));
    EXPECT_TRUE(near(at(137, 60), kNone));
}

TEST_F(SliderScriptTest, LeftAndRightMoveTheHandleATenthOfTheRangeInWholeStepsWithinItAndReportIt)
{
    struct Case {
        float minValue, maxValue, step, start;
        KeyMove move;
        float expected;
        bool reported;
    };
    const std::vector<Case> cases = {
        {0.0f, 1.0f, 0.0f, 0.5f, KeyMove::Right, 0.6f, true},   // no step: a tenth
        {0.0f, 1.0f, 0.05f, 0.5f, KeyMove::Left, 0.4f, true},   // two steps make the tenth
        {0.0f, 10.0f, 3.0f, 3.0f, KeyMove::Right, 6.0f, true},  // a step longer than the tenth: one step
        {0.0f, 1.0f, 0.1f, 0.7f, KeyMove::Right, 0.8f, true},   // no float shortfall loses the step
        {0.0f, 1.0f, 0.1f, 1.0f, KeyMove::Right, 1.0f, false},  // at the end: stays, nothing heard
        {0.0f, 1.0f, 0.1f, 0.15f, KeyMove::Left, 0.0f, true},   // from 0.1 (0.15 cut to its step)
        {0.0f, 1.0f, 0.1f, 0.5f, KeyMove::Up, 0.5f, false},     // Up and Down are not its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        manager().clearAndDestroyAllWidgets();
        Widget_Slider* s = slider(c.minValue, c.maxValue, c.step);
        s->setValue(c.start);
        EXPECT_EQ(s->keyMove(c.move), c.move != KeyMove::Up);
        EXPECT_NEAR(s->getValue(), c.expected, 1e-5f);
        frame();
        const std::vector<float> heard = values();
        EXPECT_EQ(heard.size(), c.reported ? 1u : 0u);
        if (!heard.empty()) {
            EXPECT_NEAR(heard[0], c.expected, 1e-5f);
        }
        // Return leaves it as it is.
        EXPECT_TRUE(s->keyPress());
        frame();
        EXPECT_NEAR(s->getValue(), c.expected, 1e-5f);
        EXPECT_TRUE(values().empty());
    }
}
} // namespace Widget_SliderTests
