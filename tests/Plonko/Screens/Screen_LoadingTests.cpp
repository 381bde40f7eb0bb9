// The loading screen: one preload step per frame, a bar that only rises, the
// hand-over of the loaded screens, and the screens it deletes when it goes
// before handing them over.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "ScreenHarness.h"

namespace Screen_LoadingTests {

namespace {

using Orvane::ScreenManager;
using Plonko::Screen_Loading;

// A screen whose preload steps return scripted values, one list per state (a
// state whose list runs out returns 1.0); every call goes into a shared log.
class ScriptedScreen : public Plonko::PlonkoScreen {
public:
    ScriptedScreen(std::string name, std::vector<std::vector<float>> script, std::vector<std::string>& log,
                   int& alive)
        : PlonkoScreen(200), mName(std::move(name)), mScript(std::move(script)), mLog(log), mAlive(alive)
    {
        // The count is shared with the fixture, so a test can tell that a screen was deleted
        // without touching a pointer that may already dangle.
        ++mAlive;
    }
    ~ScriptedScreen() override { --mAlive; }

    void enter() override
    {
        mLog.push_back(mName + ".enter");
        PlonkoScreen::enter();
    }
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}

    void prepPreload() override { mLog.push_back(mName + ".prep"); }
    void cleanupPreload() override { mLog.push_back(mName + ".cleanup"); }
    // The script's length is the number of states, so {{}} is a screen with one state that
    // completes on its first step.
    int getNumPreloadStates() const override { return static_cast<int>(mScript.size()); }
    float preloadStep(int state) override
    {
        mLog.push_back(mName + ".step" + std::to_string(state));
        // The state must lie in 0 to getNumPreloadStates() - 1; the index is not checked. Each
        // call uses up one value, so {0.2, 0.6, 1.0} takes three calls.
        auto& values = mScript[static_cast<std::size_t>(state)];
        if (values.empty()) return 1.0f;
        const float v = values.front();
        values.erase(values.begin());
        return v;
    }

private:
    std::string mName;
    std::vector<std::vector<float>> mScript;
    std::vector<std::string>& mLog;
    int& mAlive;
};

class LoadingTest : public PlonkoTest::ScreenHarness {
protected:
    ScriptedScreen* make(const std::string& name, std::vector<std::vector<float>> script)
    {
        return new ScriptedScreen(name, std::move(script), mLog, mAlive);
    }

    Screen_Loading* start(const std::vector<Plonko::PlonkoScreen*>& screens)
    {
        auto* loading = new Screen_Loading();
        loading->setLoadScreens(screens);
        // Set before the push, so that no loaded event can come before the handler is in place.
        loading->mScreenLoadedEvent = [this](Plonko::PlonkoScreen*, int index) {
            mLog.push_back("loaded" + std::to_string(index));
        };
        ScreenManager::prepPushScreen(loading);
        ScreenManager::flushPrepScreens();
        return loading;
    }

    static Screen_Loading* current()
    {
        // Looked up anew on each call, because the loading screen leaves the stack at the
        // hand-over and a kept pointer could outlive it.
        return dynamic_cast<Screen_Loading*>(ScreenManager::getScreenWithName(Screen_Loading::kScreenId));
    }

    // Frames until the loading screen has gone (its push is carried out by
    // the first); the bar's value after each.
    std::vector<float> runToHandOver(int limit = 100)
    {
        std::vector<float> bar;
        // The i == 0 case lets the first frame run while current() is still null, as the push has
        // not been carried out yet.
        for (int i = 0; i < limit && (i == 0 || current() != nullptr); ++i) {
            frame();
            if (Screen_Loading* l = current()) {
                // EXPECT rather than ASSERT, which cannot be used in a function that returns a
                // value; the check below therefore guards the null case itself.
                EXPECT_NE(l->mProgressBar, nullptr);
                if (l->mProgressBar != nullptr) bar.push_back(l->mProgressBar->getValue());
            }
        }
        EXPECT_EQ(current(), nullptr) << "not handed over after " << limit << " frames";
        return bar;
    }

    std::vector<std::string> mLog;
    int mAlive = 0;
};

TEST_F(LoadingTest, StepsEachStateOncePerFrameThenHandsOverInOrder)
{
    // Five states, the second taking three frames; then a screen with the one default state.
    ScriptedScreen* first = make("A", {{1.0f}, {0.2f, 0.6f, 1.0f}, {1.0f}, {1.0f}, {1.0f}});
    ScriptedScreen* second = make("B", {{}});
    // Marks the end of each frame in the log, so that two steps within one frame would show up
    // side by side.
    mPerFrame.push_back([this](float) { mLog.push_back("frame"); });
    start({first, second});
    // Only the first screen is prepared at the start; B.prep must wait until A has been cleaned up
    // and reported as loaded.
    EXPECT_EQ(mLog, std::vector<std::string>({"A.prep"}));
    mLog.clear();

    const std::vector<float> bar = runToHandOver();
    // Nine frames: seven for A's values (1 + 3 + 1 + 1 + 1), one for B, and a last one in which
    // the loading screen goes. Neither screen is entered until both are loaded.
    const std::vector<std::string> expected = {
        "A.step0", "frame", "A.step1", "frame", "A.step1", "frame", "A.step1", "frame", "A.step2", "frame",
        "A.step3", "frame", "A.step4", "A.cleanup", "loaded0", "B.prep", "frame", "B.step0", "B.cleanup",
        "loaded1", "A.enter", "B.enter", "frame", "frame"};
    EXPECT_EQ(mLog, expected);

    ASSERT_FALSE(bar.empty());
    for (std::size_t i = 1; i < bar.size(); ++i) EXPECT_GE(bar[i], bar[i - 1]) << "frame " << i;
    // The first screen's five states fill half the bar; 0.2 of state 1 is 0.12.
    EXPECT_NEAR(bar[1], (1.0f + 0.2f) / 5.0f * 0.5f, 1e-5f);
    // The seventh frame completes A's last state, so A counts as 5/5 of its half while B has not
    // been stepped.
    EXPECT_NEAR(bar[6], 0.5f, 1e-5f);

    ASSERT_EQ(ScreenManager::getScreenCount(), 2);
    EXPECT_EQ(ScreenManager::getScreenAt(0), first);
    EXPECT_EQ(ScreenManager::getScreenAt(1), second);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_TRUE(second->isLoaded());
    EXPECT_EQ(mAlive, 2);
}

// A step's value must count as at most 1. If 1.7 were taken as it is, the bar would stand at 1.7 /
// 3 = 0.57 after the first frame and fall to (1 + 0.1) / 3 = 0.37 after the second.
TEST_F(LoadingTest, TheBarNeverRunsBackWhenAStepOvershoots)
{
    ScriptedScreen* only = make("A", {{1.7f}, {0.1f, 2.0f}, {0.5f, 1.0f}});
    start({only});
    const std::vector<float> bar = runToHandOver();
    ASSERT_GE(bar.size(), 4u);
    for (std::size_t i = 1; i < bar.size(); ++i) EXPECT_GE(bar[i], bar[i - 1]) << "frame " << i;
    EXPECT_NEAR(bar.back(), 1.0f, 1e-5f);
}

TEST_F(LoadingTest, LoadingReplacesTheWholeStack)
{
    ScriptedScreen* below = make("Menu", {{}});
    ScreenManager::prepPushScreen(below);
    ScreenManager::flushPrepScreens();
    frame();
    start({make("Game", {{}})});
    runToHandOver();
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    // Only Game is left alive, so Menu was deleted and not merely taken off the stack.
    EXPECT_EQ(mAlive, 1);
}

TEST_F(LoadingTest, GoingBeforeTheHandOverDeletesTheHeldScreens)
{
    {
        // Never pushed: its destructor, at the end of this block, has to delete both screens.
        Screen_Loading unused;
        unused.setLoadScreens({make("A", {{}}), make("B", {{}})});
        EXPECT_EQ(mAlive, 2);
    }
    EXPECT_EQ(mAlive, 0);

    // Popped while loading.
    start({make("A", {{0.5f, 0.5f, 0.5f}}), make("B", {{}})});
    // One frame carries out the push and uses up A's first 0.5, so the pop comes in the middle of
    // a preload.
    frame();
    emptyStack();
    EXPECT_EQ(mAlive, 0);
}

TEST_F(LoadingTest, AbortCleansUpTheCurrentPreloadDeletesTheScreensAndPopsItself)
{
    ScriptedScreen* below = make("Menu", {{}});
    ScreenManager::prepPushScreen(below);
    ScreenManager::flushPrepScreens();
    Screen_Loading* loading = start({make("A", {{0.5f, 0.5f, 0.5f}}), make("B", {{}})});
    // Both steps return 0.5, so A's only state is still unfinished and B has not been prepared.
    // That is why the abort logs a cleanup for A alone.
    frames(2);
    mLog.clear();
    loading->abort();
    EXPECT_EQ(mLog, std::vector<std::string>({"A.cleanup"}));
    // Checked before another frame runs: abort() itself deletes A and B, and only Menu remains.
    EXPECT_EQ(mAlive, 1);
    frames(2);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    // Menu survives because the stack is replaced at the hand-over, not when the loading screen is
    // pushed.
    EXPECT_EQ(ScreenManager::peekTop(), below);
}

TEST_F(LoadingTest, AnEmptyListSetsTheCountAndStepsNothing)
{
    Screen_Loading* loading = start({});
    EXPECT_EQ(loading->mScreenCount, 0);
    frames(3);
    // With nothing to load there is no hand-over either, so the loading screen stays on the stack.
    EXPECT_EQ(current(), loading);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
}

TEST_F(LoadingTest, DrawsThePaperAndTheBar)
{
    // Forty values of 0.5 hold the only state at half, so the bar stands still at 0.5 for the
    // frames drawn here.
    Screen_Loading* loading = start({make("A", {std::vector<float>(40, 0.5f)})});
    frames(3);
    snapshot("loading_half");
    const Orvane::Color paper = pixel(20, 20);
    EXPECT_GT(paper.R, 200);
    EXPECT_GT(paper.G, 200);
    EXPECT_GT(paper.B, 200);
    // The bar's left end is filled green; its right end is still paper.
    ASSERT_NE(loading->mProgressBar, nullptr);
    const Orvane::Vector2 centre = widgetCentre(*loading->mWidgetMgr, 0);
    // The samples lie 0.7 of a half width either side of the centre, at 15% and 85% of the bar's
    // width, well clear of the fill's edge at 50%.
    const float half = loading->mProgressBar->getSize().X / 2.0f;
    const Orvane::Color filled = pixel(static_cast<int>(centre.X - half * 0.7f), static_cast<int>(centre.Y));
    EXPECT_GT(filled.G, filled.R + 30);
    const Orvane::Color empty = pixel(static_cast<int>(centre.X + half * 0.7f), static_cast<int>(centre.Y));
    EXPECT_GT(empty.R, 200);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

} // namespace

} // namespace Screen_LoadingTests
