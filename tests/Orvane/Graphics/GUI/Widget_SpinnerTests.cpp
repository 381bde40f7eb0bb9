// Spinners and manipulators by touch scripts through the screen stack, and
// what they draw, read back as pixels.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_Manipulator.h"
#include "Orvane/Graphics/GUI/Widget_Spinner.h"

namespace Widget_SpinnerTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {


} // namespace

class SpinnerScriptTest : public WidgetScript::ScriptTest {
protected:
    // A dial of diameter 100 at (200, 150).
    Widget_Spinner* spinner()
    {
        auto* s = new Widget_Spinner(3, Vector2(200, 150), Vector2(100, 100), nullptr);
        manager().addWidget(s, 0);
        return s;
    }
    // (angle, velocity) of each report since the last call.
    std::vector<std::pair<float, float>> reports()
    {
        std::vector<std::pair<float, float>> out;
        for (const auto& e : screen().events) out.emplace_back(e.mFloat1, e.mFloat2);
        screen().events.clear();
        return out;
    }
};

TEST_F(SpinnerScriptTest, OnlyAFingerInsideTheCircleTurnsIt)
{
    spinner();
    add(9, Vector2(200, 150), Vector2(100, 100), 1);
    down(0, 245, 195); // inside the square, 63.6 from the centre
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w9 DOWN"}));
    down(1, 250, 150); // on the circle
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w3 DOWN"}));
}

TEST_F(SpinnerScriptTest, AQuarterTurnAddsNinetyWithTheSignOfTheTurn)
{
    Widget_Spinner* s = spinner();
    down(0, 240, 150);
    frame(0.1f);
    EXPECT_EQ(reports(), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}}));
    move(0, 200, 190); // from +x to +y: clockwise on the screen
    frame(0.1f);
    std::vector<std::pair<float, float>> r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].first, 90.0f, 1e-3f);
    EXPECT_NEAR(r[0].second, 900.0f, 1e-2f);
    // Resting: a step of 0, velocity 0, still reported.
    frame(0.1f);
    r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].first, 90.0f, 1e-3f);
    EXPECT_EQ(r[0].second, 0.0f);
    move(0, 240, 150); // and back
    frame(0.1f);
    EXPECT_NEAR(s->getAngle(), 0.0f, 1e-3f);
    EXPECT_NEAR(s->getAngularVelocity(), -900.0f, 1e-2f);
}

TEST_F(SpinnerScriptTest, LetGoItCoastsWithFrictionOncePerUpdateAndReportsNothing)
{
    Widget_Spinner* s = spinner();
    s->setAngularVelocity(100.0f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(s->getAngularVelocity(), 95.0f);
    EXPECT_FLOAT_EQ(s->getAngle(), 9.5f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(s->getAngularVelocity(), 90.25f);
    EXPECT_FLOAT_EQ(s->getAngle(), 9.5f + 45.125f);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SpinnerScriptTest, LiftingOrLeavingEndsTheTurnAndTheDialCoasts)
{
    Widget_Spinner* s = spinner();
    down(0, 240, 150);
    frame(0.1f);
    move(0, 200, 190);
    frame(0.1f);
    up(0, 200, 190);
    frame(0.1f);
    EXPECT_FALSE(s->isHeld());
    EXPECT_NEAR(s->getAngularVelocity(), 855.0f, 1e-2f);
    // A finger leaving the circle's square takes its last step with it.
    down(1, 240, 150);
    frame(0.1f);
    const float before = s->getAngle();
    move(1, 200, 400);
    frame(0.1f);
    EXPECT_FALSE(s->isHeld());
    EXPECT_NEAR(s->getAngle() - before, 90.0f, 1e-3f);
}

TEST_F(SpinnerScriptTest, ANewTouchAndAFrameWithoutTimeReportNoMadeUpVelocity)
{
    Widget_Spinner* s = spinner();
    down(0, 240, 150);
    frame(0.1f);
    move(0, 200, 190);
    frame(0.1f);
    EXPECT_NEAR(s->getAngularVelocity(), 900.0f, 1e-2f);
    // A frame of no time measures nothing, resting or turning: the last
    // velocity stands.
    frame(0.0f);
    EXPECT_NEAR(s->getAngularVelocity(), 900.0f, 1e-2f);
    move(0, 160, 150);
    frame(0.0f);
    EXPECT_NEAR(s->getAngularVelocity(), 900.0f, 1e-2f);
    EXPECT_NEAR(s->getAngle(), 180.0f, 1e-3f);
    up(0, 160, 150);
    frame(0.1f);
    reports();
    // The next touch starts from rest, not from the last gesture's step.
    down(1, 200, 110);
    frame(0.1f);
    const std::vector<std::pair<float, float>> r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, 0.0f);
}

class ManipulatorScriptTest : public WidgetScript::ScriptTest {
protected:
    Widget_Manipulator* handle(bool pressOnly)
    {
        auto* m = new Widget_Manipulator(8, Vector2(100, 100), Vector2(20, 40), nullptr, pressOnly);
        manager().addWidget(m, 0);
        return m;
    }
    std::vector<Vector2> reports()
    {
        std::vector<Vector2> out;
        for (const auto& e : screen().events) out.emplace_back(e.mFloat1, e.mFloat2);
        screen().events.clear();
        return out;
    }
};

TEST_F(ManipulatorScriptTest, APressReportsTheCentreAndADragWhereTheCentreWouldFollow)
{
    Widget_Manipulator* m = handle(false);
    down(0, 105, 90);
    frame();
    EXPECT_EQ(reports(), std::vector<Vector2>{Vector2(100, 100)});
    EXPECT_TRUE(m->isHeld());
    EXPECT_EQ(m->getGrabOffset(), Vector2(5, -10));
    frame();
    EXPECT_TRUE(reports().empty());
    move(0, 110, 90);
    move(0, 115, 90); // several moves between frames: the last wins
    frame();
    EXPECT_EQ(reports(), std::vector<Vector2>{Vector2(110, 100)});
    EXPECT_EQ(m->getPosition(), Vector2(100, 100)); // the handler moves it, not the handle
    move(0, 300, 300); // outside its box it keeps the finger
    frame();
    EXPECT_EQ(reports(), std::vector<Vector2>{Vector2(295, 310)});
    up(0, 300, 300);
    frame();
    EXPECT_FALSE(m->isHeld());
    EXPECT_EQ(m->getGrabOffset(), Vector2::Zero);
    EXPECT_EQ(focuses(), (Journal{"focus w8 DOWN", "focus w8 UP"}));
}

TEST_F(ManipulatorScriptTest, APressOnlyHandleLetsGoAtTheFirstMoveAndNothingSlidesOntoIt)
{
    Widget_Manipulator* m = handle(true);
    down(0, 100, 100);
    frame();
    EXPECT_FALSE(m->isHeld());
    move(0, 102, 100);
    frame();
    EXPECT_EQ(reports(), std::vector<Vector2>{Vector2(100, 100)});
    EXPECT_EQ(focuses(), (Journal{"focus w8 DOWN", "focus w8 MOVED_RELEASED"}));
    move(0, 100, 100); // back onto it: not taken
    frame();
    EXPECT_TRUE(focuses().empty());
}

class SpinnerDrawingTest : public GUIDrawingTest {};

TEST_F(SpinnerDrawingTest, TheDialTurnsByItsAngleAndShowsADiscBehindItWhileHeld)
{
    auto* s = new Widget_Spinner(1, Vector2(60, 60), Vector2(40, 40), halves(kRed, kGreen));
    manager().addWidget(s, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(50, 60), kRed));
    EXPECT_TRUE(near(at(70, 60), kGreen));
    s->setAngle(180.0f);
    drawWidgets();
    EXPECT_TRUE(near(at(50, 60), kGreen));
    EXPECT_TRUE(near(at(70, 60), kRed));

    // A see-through dial shows the disc of radius 0.48 x 40 while held.
    manager().clearAndDestroyAllWidgets();
    manager().addWidget(new Widget_Spinner(2, Vector2(60, 60), Vector2(40, 40), solid(kNone)), 0);
    down(0, 60, 60);
    frame();
    gl().clear(kNone);
    drawWidgets();
    const Color disc(0.5f, 0.45f, 0.15f, 0.5f);
    EXPECT_TRUE(near(at(60, 60), disc));
    EXPECT_TRUE(near(at(60, 42), disc));
    EXPECT_TRUE(near(at(60, 40), kNone));
    up(0, 60, 60);
    frame();
    gl().clear(kNone);
    drawWidgets();
    EXPECT_EQ(litPixelCount(), 0);
}

TEST_F(SpinnerDrawingTest, AManipulatorIsWhiteOrBlackWhenDraggedAndIgnoresTheOffset)
{
    auto* m = new Widget_Manipulator(8, Vector2(60, 60), Vector2(20, 40), solid(Color(255, 255, 255, 255)), false);
    m->setBrightness(200);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_LAYERED);
    m->drawMe(batch, Vector2(30, 0));
    batch.flush();
    EXPECT_TRUE(near(at(60, 60), Color(200, 200, 200, 200)));
    EXPECT_TRUE(near(at(75, 60), kNone));
    manager().addWidget(m, 0);
    down(0, 60, 60);
    frame();
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(60, 60), Color(0, 0, 0, 200)));
    // An extra rotation of a quarter turn lays it on its side.
    m->setExtraRotation(1.5707964f);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(78, 60), Color(0, 0, 0, 200)));
    EXPECT_TRUE(near(at(60, 75), kNone));
}

} // namespace Widget_SpinnerTests
