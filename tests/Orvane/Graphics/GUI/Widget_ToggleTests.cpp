// Toggles: flips by touch scripts through the screen stack, and the switch
// and its captions read back as pixels.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"

namespace Widget_ToggleTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {


} // namespace

class ToggleScriptTest : public WidgetScript::ScriptTest {
protected:
    // A toggle without pictures or captions at (100, 100), 40 x 20.
    Widget_Toggle* toggle(int priority = 0)
    {
        auto* t = new Widget_Toggle(1, Vector2(100, 100), Vector2(40, 20), nullptr, nullptr, "on", "off", nullptr);
        manager().addWidget(t, priority);
        return t;
    }
    // The flags reported since the last call.
    std::vector<bool> flips()
    {
        std::vector<bool> flags;
        for (const auto& e : screen().events) flags.push_back(e.mFlag);
        screen().events.clear();
        return flags;
    }
};

TEST_F(ToggleScriptTest, EachTouchFlipsItOnceHoweverLongTheFingerStays)
{
    Widget_Toggle* t = toggle();
    EXPECT_FALSE(t->isOn());
    down(0, 100, 100);
    frame();
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(flips(), std::vector<bool>{true});
    for (int i = 0; i < 3; ++i) frame(); // resting
    move(0, 110, 105);                   // moving inside
    frame();
    up(0, 110, 105);
    frame();
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(flips(), std::vector<bool>{});
    EXPECT_EQ(focuses(), (Journal{"focus w1 DOWN", "focus w1 UP"}));

    down(1, 100, 100);
    frame();
    EXPECT_EQ(flips(), std::vector<bool>{false});
    move(1, 300, 100); // leaving lets the finger go and changes nothing
    frame();
    EXPECT_EQ(focuses(), (Journal{"focus w1 DOWN", "focus w1 LEFT"}));
    EXPECT_FALSE(t->isOn());
}

TEST_F(ToggleScriptTest, AStateSetByCodeIsNotReportedAndTheFirstTouchTurnsItOff)
{
    Widget_Toggle* t = toggle();
    t->setOn(true);
    frame();
    frame();
    EXPECT_EQ(flips(), std::vector<bool>{});
    down(0, 100, 100);
    frame();
    EXPECT_EQ(flips(), std::vector<bool>{false});
    EXPECT_FALSE(t->isOn());
}

TEST_F(ToggleScriptTest, TwoFingersInOneFrameFlipItTwiceWithOneReport)
{
    Widget_Toggle* t = toggle();
    down(0, 95, 100);
    down(1, 105, 100);
    frame();
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(flips(), std::vector<bool>{false});
}

TEST_F(ToggleScriptTest, AFingerSlidingOntoItIsRefused)
{
    Widget_Toggle* t = toggle();
    down(0, 300, 100);
    frame();
    move(0, 100, 100);
    frame();
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(flips(), std::vector<bool>{});
}

TEST_F(ToggleScriptTest, ADisabledToggleLetsTheFingerFallThroughAndStays)
{
    Widget_Toggle* t = toggle(0);
    WidgetScript::RecordingWidget* under = add(2, Vector2(100, 100), Vector2(80, 80), 1);
    t->setEnabled(false);
    down(0, 100, 100);
    frame();
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(flips(), std::vector<bool>{});
    EXPECT_EQ(focuses(), (Journal{"focus w2 DOWN"}));
    (void)under;
}

class ToggleDrawingTest : public GUIDrawingTest {};

TEST_F(ToggleDrawingTest, ItShowsTheTextureOfItsStateEnabledOrNot)
{
    auto* t = new Widget_Toggle(1, Vector2(40, 40), Vector2(40, 20), solid(kGreen), solid(kRed), "", "", nullptr);
    manager().addWidget(t, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kRed));
    EXPECT_TRUE(near(at(21, 31), kRed)); // the corners of 40 x 20
    EXPECT_TRUE(near(at(58, 49), kRed));
    EXPECT_TRUE(near(at(40, 52), kNone));
    down(0, 40, 40);
    frame();
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kGreen));
    t->setEnabled(false);
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kGreen));
}

TEST_F(ToggleDrawingTest, CaptionsStandBesideTheSwitchOrStackedOnItsRight)
{
    // The tiny font's B is lit 4 x 8 at (pen + 1, pen + 4) and advances 6;
    // "BBBBB" measures 30 x 14. A 40 x 20 switch at (100, 50): beside it the
    // off caption starts at (100 - 20 - 16 - 30, 50 + 7) = (34, 57) and the
    // on caption at (136, 57).
    auto* t = new Widget_Toggle(1, Vector2(100, 50), Vector2(40, 20), nullptr, nullptr, "B", "BBBBB", tinyFont());
    t->setCaptionPlacement(Widget_Toggle::CAPTIONS_BESIDE);
    manager().addWidget(t, 0);
    drawWidgets();
    const std::vector<std::pair<int, int>> beside = {{35, 38}, {41, 44}, {47, 50}, {53, 56}, {59, 62}, {137, 140}};
    EXPECT_EQ(litRuns(61), beside);
    EXPECT_EQ(litRuns(68), beside);
    EXPECT_EQ(litRuns(60), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(litRuns(69), (std::vector<std::pair<int, int>>{}));
    EXPECT_TRUE(near(at(36, 64), Color::Black));

    // Stacked: both start at x 100 + 20.4 (lit from 121.4); the on
    // caption's top at 40, the off caption's at 60 - 14 = 46.
    t->setCaptionPlacement(Widget_Toggle::CAPTIONS_STACKED);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_EQ(litRuns(45), (std::vector<std::pair<int, int>>{{121, 124}})); // on only
    EXPECT_EQ(litRuns(56), (std::vector<std::pair<int, int>>{{121, 124}, {127, 130}, {133, 136}, {139, 142}, {145, 148}}));
    EXPECT_EQ(litRuns(43), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(litRuns(58), (std::vector<std::pair<int, int>>{}));

    // Any other placement: no captions; without a font neither.
    t->setCaptionPlacement(2);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_EQ(litPixelCount(), 0);
}

TEST_F(ToggleDrawingTest, TheCaptionScaleShrinksAndMovesThem)
{
    // At scale 0.5 "BBBBB" is 15 x 7: the off caption starts at
    // (100 - 20 - 16 - 15, 50 + 3.5) = (49, 53.5); its first B is lit 2 x 4
    // from (49.5, 55.5).
    auto* t = new Widget_Toggle(1, Vector2(100, 50), Vector2(40, 20), nullptr, nullptr, "", "BBBBB", tinyFont());
    t->setCaptionPlacement(Widget_Toggle::CAPTIONS_BESIDE);
    t->setTextScale(0.5f);
    manager().addWidget(t, 0);
    drawWidgets();
    const std::vector<std::pair<int, int>> runs = litRuns(57);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs.front(), std::make_pair(49, 50));
    EXPECT_EQ(litRuns(54), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(litRuns(60), (std::vector<std::pair<int, int>>{}));
}

} // namespace Widget_ToggleTests
