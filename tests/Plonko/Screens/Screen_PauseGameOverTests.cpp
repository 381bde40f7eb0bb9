// The pause and level-end overlay over a running level: which buttons each
// setup offers, what each button does to the screen stack, one action per
// press however many fingers, the finish celebration and the suspend block.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "GameScreenPeer.h"
#include "ScreenHarness.h"
#include "StubScreen.h"

namespace Screen_PauseGameOverTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;
using Overlay = Plonko::Screen_PauseGameOver;

using PlonkoTest::StubScreen;

class PauseGameOverTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::ReplayManager = &mReplays;
        selectLevel("playground.scene", "Playground");
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        GameSettings::ReplayManager = nullptr;
    }

    // The level, and the overlay of the setup over it, on screen.
    Overlay* show(int setup, bool celebrateOnEnter = false)
    {
        mGame = pushScreen(new Screen_Game());
        auto* overlay = new Overlay();
        overlay->setupWithDefault(static_cast<Overlay::SetupDefault>(setup));
        overlay->mCelebrateOnEnter = celebrateOnEnter;
        return pushScreen(overlay);
    }

    // The ids of the stack, bottom first.
    static std::vector<int> stack()
    {
        std::vector<int> ids;
        for (unsigned int id : stackIds()) ids.push_back(static_cast<int>(id));
        return ids;
    }

    static std::vector<int> visibleButtons(Overlay* overlay)
    {
        std::vector<int> ids;
        for (int id : {0, 1, 2, 3, 4, 5, 6, 99}) {
            Orvane::Widget* w = overlay->mWidgetMgr->getWidget(id);
            if (w != nullptr && w->isVisible()) ids.push_back(id);
        }
        return ids;
    }

    Orvane::ReplayManager mReplays;
    Screen_Game* mGame = nullptr;
};

TEST_F(PauseGameOverTest, EachSetupShowsItsButtonsAndTheLevelName)
{
    const std::map<int, std::vector<int>> expected = {
        {Overlay::SD_PAUSE, {0, 2, 4, 5, 6}},
        {Overlay::SD_CAR_BROKEN, {2, 3, 4}},
        {Overlay::SD_OUT_OF_BOUNDS, {2, 3, 4}},
        {Overlay::SD_LEVEL_FINISHED, {1, 2, 3, 4}},
        {Overlay::SD_SECRET_EXIT, {1, 2, 4}},
        {7, {0, 2, 4, 5, 6}},  // an unknown setup falls back to the pause
    };
    for (const auto& [setup, buttons] : expected) {
        SCOPED_TRACE(setup);
        Overlay* overlay = show(setup);
        EXPECT_EQ(visibleButtons(overlay), buttons);
        // Without rewind points the rewind offer stays hidden.
        if (Orvane::Widget* rewind = overlay->mWidgetMgr->getWidget(Overlay::PB_REWIND)) {
            EXPECT_FALSE(rewind->isVisible());
        }
        EXPECT_EQ(overlay->mRewindButton, nullptr);
        auto* name = dynamic_cast<Orvane::Widget_Label*>(overlay->mWidgetMgr->getWidget(Overlay::kLevelNameLabel));
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name->getTextLines().size(), 1u);
        EXPECT_EQ(name->getTextLines()[0].mText, "Playground");
        snapshot("overlay_setup" + std::to_string(setup));
        emptyStack();
    }
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

TEST_F(PauseGameOverTest, ButtonsLeadWhereTheySay)
{
    struct Case {
        int setup;
        int button;
        int launchedFrom;
        std::vector<int> stackAfter;
        int resumeAction;  // what the level is told to do when it is on top again
    };
    const Case cases[] = {
        {Overlay::SD_PAUSE, Overlay::PB_RESUME, 0, {3}, 1},
        {Overlay::SD_CAR_BROKEN, Overlay::PB_RETRY, 0, {3}, 2},
        {Overlay::SD_LEVEL_FINISHED, Overlay::PB_EXIT, 0, {0}, 0},
        {Overlay::SD_OUT_OF_BOUNDS, Overlay::PB_EXIT, 1, {1}, 0},
        // A level outside the play-through has no next level: home.
        {Overlay::SD_LEVEL_FINISHED, Overlay::PB_NEXT_LEVEL, 0, {0}, 0},
        {Overlay::SD_PAUSE, Overlay::PB_OPTIONS, 0, {3, 8, 6}, 0},
        {Overlay::SD_PAUSE, Overlay::PB_CUSTOMIZE, 0, {3, 17}, 0},
        {Overlay::SD_CAR_BROKEN, Overlay::PB_REPLAY, 0, {3, 8, 9}, 0},
        {Overlay::SD_PAUSE, Overlay::PB_EXIT, 0, {3, 8, 14}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setup) + " button " + std::to_string(c.button));
        GameSettings::LaunchedGameplayFromScreen = c.launchedFrom;
        show(c.setup);
        GameScreenPeer(mGame).resumeAction() = 0;
        const Vector2 at = topWidgetCentre(c.button);
        touchDown(at);
        frame();
        touchUp(at);
        frame();
        // The level acts on it (and clears it) when it is on top again, a
        // frame later.
        if (ScreenManager::getScreenWithName(3) == mGame) {
            EXPECT_EQ(GameScreenPeer(mGame).resumeAction(), c.resumeAction);
        }
        frames(2);
        EXPECT_EQ(stack(), c.stackAfter);
        emptyStack();
    }
}

TEST_F(PauseGameOverTest, ExitFromThePauseAsksFirst)
{
    show(Overlay::SD_PAUSE);
    tapWidget(Overlay::PB_EXIT);
    frame();
    ASSERT_EQ(stack(), (std::vector<int>{3, 8, 14}));
    tapWidget(2);  // NO
    frame();
    EXPECT_EQ(stack(), (std::vector<int>{3, 8}));
    tapWidget(Overlay::PB_EXIT);
    frame();
    tapWidget(1);  // YES
    frame();
    EXPECT_EQ(stack(), std::vector<int>{0});
}

TEST_F(PauseGameOverTest, NextLevelStartsTheLevelAfterThisOneInThePlayThrough)
{
    // The first two levels of the first pack, as the seed orders them.
    selectLevel("intro_first_roll.scene", "First Roll");
    show(Overlay::SD_LEVEL_FINISHED);
    tapWidget(Overlay::PB_NEXT_LEVEL);
    frame();
    EXPECT_EQ(stack(), std::vector<int>{Plonko::SID_LOADING});
    EXPECT_EQ(GameSettings::SelectedLevel, "intro_little_hill.scene");
    ASSERT_TRUE(framesUntil([] { return stackIds() == std::vector<unsigned int>{3, 13}; }, 600));
}

TEST_F(PauseGameOverTest, OptionsFromThePauseKnowTheLevelAndHowToPlayAsksFirst)
{
    show(Overlay::SD_PAUSE);
    tapWidget(Overlay::PB_OPTIONS);
    frame();
    ASSERT_EQ(stack(), (std::vector<int>{3, 8, 6}));
    auto* options = dynamic_cast<Plonko::Screen_Options*>(ScreenManager::peekTop());
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->mOpenedFromGame);
    tapWidget(Plonko::Screen_Options::W_HOW_TO_PLAY);
    frame();
    ASSERT_EQ(stack(), (std::vector<int>{3, 8, 6, 14})) << "asked before the level is dropped";
    tapWidget(2);  // NO
    frame();
    EXPECT_EQ(stack(), (std::vector<int>{3, 8, 6}));
    tapWidget(Plonko::Screen_Options::W_HOW_TO_PLAY);
    frame();
    tapWidget(1);  // YES
    frame();
    EXPECT_EQ(stack(), std::vector<int>{Plonko::SID_LOADING});
    EXPECT_EQ(GameSettings::SelectedLevel, Plonko::Screen_Options::kHowToPlayLevel);
}

TEST_F(PauseGameOverTest, TwoFingersOnTwoButtonsActOnce)
{
    show(Overlay::SD_PAUSE);
    const Vector2 resume = topWidgetCentre(Overlay::PB_RESUME);
    const Vector2 retry = topWidgetCentre(Overlay::PB_RETRY);
    touchDown(resume, 0);
    touchDown(retry, 1);
    frame();
    touchUp(resume, 0);
    touchUp(retry, 1);
    frames(2);
    EXPECT_EQ(stack(), std::vector<int>{3}) << "one pop, the level stays";

    // Options and exit together: one screen goes on top.
    emptyStack();
    show(Overlay::SD_PAUSE);
    const Vector2 options = topWidgetCentre(Overlay::PB_OPTIONS);
    const Vector2 exit = topWidgetCentre(Overlay::PB_EXIT);
    touchDown(options, 0);
    touchDown(exit, 1);
    frame();
    touchUp(options, 0);
    touchUp(exit, 1);
    frames(2);
    EXPECT_EQ(stack().size(), 3u);
}

TEST_F(PauseGameOverTest, AFinishCelebratesOnceAndWhereItShould)
{
    Overlay* secret = show(Overlay::SD_SECRET_EXIT);
    EXPECT_TRUE(secret->mCelebrated);
    emptyStack();

    Overlay* plain = show(Overlay::SD_LEVEL_FINISHED, true);
    EXPECT_TRUE(plain->mCelebrated);
    emptyStack();

    // With a new best time the star rewards come on top and the celebration
    // waits for them to go.
    Overlay* best = show(Overlay::SD_LEVEL_FINISHED, false);
    EXPECT_FALSE(best->mCelebrated);
    // A screen over the overlay that it does not lead to (the star rewards' place).
    ScreenManager::prepPushScreen(new StubScreen(15));
    ScreenManager::flushPrepScreens();
    frame();
    EXPECT_FALSE(best->mActive);
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
    frame();
    EXPECT_TRUE(best->mActive);
    EXPECT_TRUE(best->mCelebrated);
    emptyStack();

    Overlay* lost = show(Overlay::SD_CAR_BROKEN);
    EXPECT_FALSE(lost->mCelebrated);
}

TEST_F(PauseGameOverTest, TheSuspendBlockBringsTheSameSetupBack)
{
    Overlay* overlay = show(Overlay::SD_OUT_OF_BOUNDS);
    std::stringstream block;
    {
        Orvane::BinaryWriter writer(block);
        overlay->saveState(writer);
    }
    std::stringstream empty;
    { Orvane::BinaryWriter writer(empty); }
    EXPECT_EQ(block.str().size(), empty.str().size() + 4) << "the setup as one int32";
    emptyStack();

    // Rebuilt by id: entered as a pause first, then restored.
    Overlay* restored = show(Overlay::SD_PAUSE);
    Orvane::BinaryReader reader(block);
    restored->restoreState(reader);
    EXPECT_EQ(restored->mSetup, Overlay::SD_OUT_OF_BOUNDS);
    EXPECT_EQ(visibleButtons(restored), (std::vector<int>{2, 3, 4}));
}

} // namespace

} // namespace Screen_PauseGameOverTests
