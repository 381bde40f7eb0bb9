// Timed buttons: the budget, taps that start and stop the countdown, the
// reports, and the pies around and over the button read back as pixels.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"

namespace Widget_TimedButtonTests {

using namespace Orvane;
using WidgetScript::Journal;

TEST(TimedButtonTest, TheBudgetIsCappedAndNothingLeftMakesItInactive)
{
    Widget_TimedButton b(1, Vector2(), Vector2(40, 40), nullptr, nullptr, 10.0f);
    EXPECT_FALSE(b.isActive());
    EXPECT_FALSE(b.isRunning());
    b.setTimeRemaining(12.0f);
    EXPECT_EQ(b.getTimeRemaining(), 10.0f);
    EXPECT_TRUE(b.isActive());
    EXPECT_FLOAT_EQ(b.getTimeRemainingPercent(), 1.0f);
    b.setTimeRemaining(2.5f);
    EXPECT_FLOAT_EQ(b.getTimeRemainingPercent(), 0.25f);
    b.setRunning(true);
    b.setTimeRemaining(-1.0f);
    EXPECT_EQ(b.getTimeRemaining(), 0.0f);
    EXPECT_FALSE(b.isActive());
    EXPECT_FALSE(b.isRunning());
    b.setTimeRemaining(std::nanf(""));
    EXPECT_EQ(b.getTimeRemaining(), 0.0f);
    EXPECT_FALSE(b.isActive());
}

TEST(TimedButtonTest, EnabledMeansActiveAndDisablingStopsTheCountdown)
{
    Widget_TimedButton b(1, Vector2(), Vector2(40, 40), nullptr, nullptr, 10.0f);
    b.setTimeRemaining(4.0f);
    b.setRunning(true);
    b.setEnabled(false);
    EXPECT_FALSE(b.isActive());
    EXPECT_FALSE(b.isRunning());
    EXPECT_EQ(b.getTimeRemaining(), 4.0f);
    EXPECT_TRUE(b.isEnabled()); // the widget's own flag is not this button's business
    b.setEnabled(true);
    EXPECT_TRUE(b.isActive());
    EXPECT_FALSE(b.isRunning());
    EXPECT_EQ(b.getTimeRemaining(), 4.0f);
}

TEST(TimedButtonTest, ABudgetOfZeroNeverDividesByZero)
{
    Widget_TimedButton b(1, Vector2(), Vector2(40, 40), nullptr, nullptr, 0.0f);
    b.setEnabled(true); // as a layout file does
    EXPECT_TRUE(b.isActive());
    EXPECT_EQ(b.getTimeRemainingPercent(), 0.0f);
    EXPECT_TRUE(b.acceptNewFingerDown(0, nullptr)); // taken, starts nothing
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(b.update(0.1f, ret));
    b.setTimeRemaining(5.0f);
    EXPECT_FALSE(b.isActive());
    b.setRunning(true);
    b.setEnabled(true);
    EXPECT_TRUE(b.update(0.1f, ret));
    EXPECT_EQ(ret.mFloat2, 0.0f);
}

namespace {

// One event of a timed button.
struct Report {
    bool flag;
    float left;
    float fraction;
    int running;
    bool operator==(const Report& o) const
    {
        return flag == o.flag && std::fabs(left - o.left) < 1e-5f && std::fabs(fraction - o.fraction) < 1e-5f &&
               running == o.running;
    }
};

void PrintTo(const Report& r, std::ostream* os)
{
    *os << "{" << r.flag << ", " << r.left << ", " << r.fraction << ", " << r.running << "}";
}

} // namespace

class TimedButtonScriptTest : public WidgetScript::ScriptTest {
protected:
    Widget_TimedButton* button(float maxTime)
    {
        auto* b = new Widget_TimedButton(3, Vector2(100, 100), Vector2(40, 40), nullptr, nullptr, maxTime);
        manager().addWidget(b, 0);
        return b;
    }
    void tap()
    {
        down(0, 100, 100);
        frame(0.25f);
        up(0, 100, 100);
    }
    std::vector<Report> reports()
    {
        std::vector<Report> out;
        for (const auto& e : screen().events) out.push_back({e.mFlag, e.mFloat1, e.mFloat2, e.mInt});
        screen().events.clear();
        return out;
    }
};

TEST_F(TimedButtonScriptTest, ATapStartsTheCountdownAnotherStopsItAndItReportsEveryFrameMeanwhile)
{
    Widget_TimedButton* b = button(10.0f);
    b->setTimeRemaining(5.0f);
    down(0, 100, 100);
    frame(0.25f);
    frame(0.25f);
    up(0, 100, 100);
    frame(0.5f);
    EXPECT_EQ(reports(), (std::vector<Report>{{true, 4.75f, 0.475f, 1}, {false, 4.5f, 0.45f, 1},
                                              {false, 4.0f, 0.4f, 1}}));
    // The finger is let go at the update after the tap.
    EXPECT_EQ(focuses(), (Journal{"focus w3 DOWN", "focus w3 STAYED_RELEASED"}));

    tap(); // stops it; the time still runs down in that one frame
    frame(1.0f);
    EXPECT_EQ(reports(), (std::vector<Report>{{true, 3.75f, 0.375f, 0}}));
    EXPECT_TRUE(b->isActive());
    EXPECT_FALSE(b->isRunning());
}

TEST_F(TimedButtonScriptTest, RunningOutStopsItMakesItInactiveAndItRefusesTaps)
{
    Widget_TimedButton* b = button(10.0f);
    b->setTimeRemaining(0.26f);
    tap(); // reports 0.01 left
    frame(0.016f);
    EXPECT_EQ(reports(), (std::vector<Report>{{true, 0.01f, 0.001f, 1}, {false, 0.0f, 0.0f, 0}}));
    EXPECT_FALSE(b->isActive());
    EXPECT_FALSE(b->isRunning());
    take();
    down(1, 100, 100);
    frame();
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(reports(), std::vector<Report>{});
}

TEST_F(TimedButtonScriptTest, ATapWithoutTimeIsTakenButStartsNothing)
{
    Widget_TimedButton* b = button(10.0f);
    b->setEnabled(true);
    tap();
    frame();
    EXPECT_EQ(take(), (Journal{"focus w3 DOWN", "focus w3 UP"}));
    EXPECT_EQ(reports(), std::vector<Report>{});
    EXPECT_FALSE(b->isRunning());
}

TEST_F(TimedButtonScriptTest, AnInvisibleButtonDoesNotCountDown)
{
    Widget_TimedButton* b = button(10.0f);
    b->setTimeRemaining(5.0f);
    b->setRunning(true);
    b->setVisible(false);
    frame(1.0f);
    EXPECT_EQ(b->getTimeRemaining(), 5.0f);
    b->setVisible(true);
    frame(1.0f);
    EXPECT_EQ(b->getTimeRemaining(), 4.0f);
}

TEST_F(TimedButtonScriptTest, ClearingFingersDropsAPendingTap)
{
    Widget_TimedButton* b = button(10.0f);
    b->setTimeRemaining(5.0f);
    // A second down of a finger no update has seen completes the first
    // touch at once: the tap is taken and waits for the next update.
    down(0, 100, 100);
    down(0, 100, 100);
    EXPECT_TRUE(b->isRunning());
    manager()._clearFingers();
    frame(1.0f);
    EXPECT_EQ(reports(), (std::vector<Report>{{false, 4.0f, 0.4f, 1}}));
}

class TimedButtonDrawingTest : public GUIDrawingTest {
protected:
    // Green 40 x 40 button at (60, 60) with a budget of 10 s.
    Widget_TimedButton* button()
    {
        auto* b = new Widget_TimedButton(3, Vector2(60, 60), Vector2(40, 40), solid(Color(0, 255, 0, 255)),
                                         solid(Color(0, 0, 255, 255)), 10.0f);
        manager().addWidget(b, 1);
        return b;
    }
};

TEST_F(TimedButtonDrawingTest, TheBatchIsFlushedAndReopenedInLayeredModeAfterTheButton)
{
    button();
    for (auto mode : {SpriteBatch::BM_OPTIMAL, SpriteBatch::BM_LAYERED}) {
        SpriteBatch batch;
        batch.start(mode);
        manager().drawAll(batch);
        EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_LAYERED);
        EXPECT_EQ(SpriteBatch::getOpenBatchCount(), 1);
        batch.flush();
    }
    // Inactive: the inactive texture, no pies.
    EXPECT_TRUE(near(at(60, 60), Color(0, 0, 255, 255)));
    EXPECT_TRUE(near(at(82, 60), Color(0, 0, 0, 0)));
}

TEST_F(TimedButtonDrawingTest, WidgetsQueuedBeforeItLieOverItsRemainingPie)
{
    Widget_TimedButton* b = button();
    b->setTimeRemaining(10.0f); // full: the remaining pie is a disc 4 units wider than the button
    // A small red button on the ring, queued before the timed one.
    manager().addWidget(new Widget_PushButton(1, Vector2(60, 36), Vector2(6, 6), solid(Color(255, 0, 0, 255)), false), 0);
    drawWidgets();
    const Color remaining(127, 114, 38, 127);
    EXPECT_TRUE(near(at(82, 60), remaining));
    EXPECT_TRUE(near(at(60, 82), remaining));
    EXPECT_TRUE(near(at(38, 60), remaining));
    EXPECT_TRUE(near(at(60, 36), Color(255, 0, 0, 255)));
    EXPECT_TRUE(near(at(60, 60), Color(0, 255, 0, 255)));
    EXPECT_TRUE(near(at(87, 60), Color(0, 0, 0, 0)));
}

TEST_F(TimedButtonDrawingTest, TheElapsedPieAndTheFlashLieOverTheButton)
{
    Widget_TimedButton* b = button();
    b->setTimeRemaining(5.0f); // half used: half of the button is darkened
    drawWidgets();
    int dark = 0, bright = 0;
    for (int y = 45; y < 76; y += 2) {
        for (int x = 45; x < 76; x += 2) {
            const Color c = at(x, y);
            if (near(c, Color(0, 102, 0, 255), 2)) ++dark;
            if (near(c, Color(0, 255, 0, 255))) ++bright;
        }
    }
    EXPECT_GT(dark, 90);
    EXPECT_GT(bright, 90);
    // The dark half is the one opposite the remaining pie.
    const bool ringLeft = near(at(38, 60), Color(127, 114, 38, 127));
    const bool ringRight = near(at(82, 60), Color(127, 114, 38, 127));
    EXPECT_NE(ringLeft, ringRight);
    EXPECT_TRUE(near(at(ringLeft ? 70 : 50, 60), Color(0, 102, 0, 255), 2));
    EXPECT_TRUE(near(at(ringLeft ? 50 : 70, 60), Color(0, 255, 0, 255)));

    // Running, it flashes for 3 frames of 16.
    b->setTimeRemaining(10.0f);
    down(0, 60, 60);
    std::vector<bool> flashes;
    for (int i = 0; i < 18; ++i) {
        frame(0.01f);
        gl().clear(Color(0, 0, 0, 0));
        drawWidgets();
        flashes.push_back(near(at(60, 60), Color(102, 255, 0, 255), 2));
    }
    // Blink counter after each frame: 1, 2, ..., 15, 0, 1, 2.
    const std::vector<bool> expected = {true,  true,  false, false, false, false, false, false, false,
                                        false, false, false, false, false, false, true,  true,  true};
    EXPECT_EQ(flashes, expected);
}

} // namespace Widget_TimedButtonTests
