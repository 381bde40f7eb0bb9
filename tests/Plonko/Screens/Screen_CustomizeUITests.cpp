// The control layout overlay over a paused level: it replaces the pause
// overlay, lets drags through to the game's controls, resets them as often as
// asked, and "done" brings the pause overlay back, also without a game screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "ScreenHarness.h"
#include "GameScreenPeer.h"

namespace Screen_CustomizeUITests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_CustomizeUI;
using Plonko::Screen_Game;
using Plonko::Screen_PauseGameOver;

class CustomizeUITest : public PlonkoTest::ScreenHarness {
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

    // The level paused, then the pause overlay's "controls" button pressed.
    Screen_CustomizeUI* openFromPause()
    {
        mGame = new Screen_Game();
        ScreenManager::prepPushScreen(mGame);
        ScreenManager::flushPrepScreens();
        ScreenManager::update(0.0f);
        auto* pause = new Screen_PauseGameOver();
        pause->setupWithDefault(Screen_PauseGameOver::SD_PAUSE);
        ScreenManager::prepPushScreen(pause);
        ScreenManager::flushPrepScreens();
        frame();
        tapWidget(Screen_PauseGameOver::PB_CUSTOMIZE);
        frame();
        return dynamic_cast<Screen_CustomizeUI*>(ScreenManager::peekTop());
    }

    static std::vector<int> stack()
    {
        std::vector<int> ids;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) {
            ids.push_back(static_cast<int>(ScreenManager::getScreenAt(i)->getName()));
        }
        return ids;
    }

    Vector2 transformAt() const
    {
        return mGame->mWidgetMgr->getWidget(Screen_Game::W_TRANSFORM)->getPosition();
    }

    // A drag of the finger from one point to another over a few frames.
    void drag(Vector2 from, Vector2 to)
    {
        touchDown(from);
        frame();
        Vector2 previous = from;
        for (int i = 1; i <= 4; ++i) {
            const Vector2 p = from + (to - from) * (static_cast<float>(i) / 4.0f);
            touchMoved(p, previous);
            previous = p;
            frame();
        }
        touchUp(to);
        frame();
    }

    Orvane::ReplayManager mReplays;
    Screen_Game* mGame = nullptr;
};

TEST_F(CustomizeUITest, ADragOutsideTheButtonsMovesAControlAndResetPutsItBack)
{
    Screen_CustomizeUI* overlay = openFromPause();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(stack(), (std::vector<int>{3, 17}));
    EXPECT_TRUE(mGame->mWidgetMgr->isCustomizeMode());
    EXPECT_FALSE(overlay->consumesInput());
    snapshot("customize_ui");

    const Vector2 home = transformAt();
    drag(home, Vector2(240.0f, 200.0f));
    EXPECT_NEAR(transformAt().X, 240.0f, 1.0f);
    EXPECT_NEAR(transformAt().Y, 200.0f, 1.0f);

    // Reset any number of times: the control goes home and the overlay stays.
    for (int i = 0; i < 2; ++i) {
        tapWidget(Screen_CustomizeUI::W_RESET);
        frame();
        EXPECT_EQ(stack(), (std::vector<int>{3, 17}));
        EXPECT_EQ(ScreenManager::peekTop(), overlay);
        EXPECT_NEAR(transformAt().X, home.X, 0.01f);
        EXPECT_NEAR(transformAt().Y, home.Y, 0.01f);
        EXPECT_TRUE(Orvane::FileHelper::fileExists(Screen_Game::uiLayoutPath())) << "a reset is stored at once";
    }
}

// The hint over the controls speaks of thumbs where a touch screen is, and
// of the mouse where none is, read whole in its line.
TEST_F(CustomizeUITest, TheHintSaysThumbsOnATouchScreenAndTheMouseWithoutOne)
{
    struct Case {
        bool touchScreen;
        const char* says;
        const char* not_;
    };
    for (const Case& c : {Case{true, "thumbs", "mouse"}, Case{false, "mouse", "thumbs"}}) {
        SCOPED_TRACE(c.touchScreen ? "a touch screen" : "none");
        Plonko::DesktopVariant::setTouchScreen(c.touchScreen);
        Screen_CustomizeUI* controls = openFromPause();
        ASSERT_NE(controls, nullptr);
        auto* hint = dynamic_cast<Orvane::Widget_Label*>(controls->mWidgetMgr->getWidget(Screen_CustomizeUI::W_HINT));
        ASSERT_NE(hint, nullptr);
        ASSERT_EQ(hint->getTextLines().size(), 1u);
        const std::string line = hint->getTextLines().front().mText;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_EQ(line.find(c.not_), std::string::npos) << line;
        // At the layout's scale, whole on the screen.
        EXPECT_FLOAT_EQ(hint->getTextScale(), 0.7f);
        const float width = hint->getTextLines().front().mSize.X * hint->getTextScale();
        EXPECT_LE(width, kWidth - 20.0f);
        emptyStack();
    }
}

TEST_F(CustomizeUITest, DoneStoresTheLayoutAndBringsThePauseOverlayBack)
{
    ASSERT_NE(openFromPause(), nullptr);
    drag(transformAt(), Vector2(200.0f, 150.0f));
    const Vector2 moved = transformAt();
    tapWidget(Screen_CustomizeUI::W_DONE);
    frame();

    EXPECT_EQ(stack(), (std::vector<int>{3, 8}));
    auto* pause = dynamic_cast<Screen_PauseGameOver*>(ScreenManager::peekTop());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->mSetup, Screen_PauseGameOver::SD_PAUSE);
    EXPECT_FALSE(mGame->mWidgetMgr->isCustomizeMode());

    // The next build of the controls applies the stored layout.
    mGame->mWidgetMgr->clearAndDestroyAllWidgets();
    GameScreenPeer(mGame).buildUI(true);
    EXPECT_NEAR(transformAt().X, moved.X, 0.01f);
    EXPECT_NEAR(transformAt().Y, moved.Y, 0.01f);
}

TEST_F(CustomizeUITest, WithoutAGameScreenResetDoesNothingAndDoneStillReturnsToThePause)
{
    // A stack rebuilt from the suspend file may lack the game screen.
    ScreenManager::prepPushScreen(new Screen_CustomizeUI());
    ScreenManager::flushPrepScreens();
    frame();
    tapWidget(Screen_CustomizeUI::W_RESET);
    frame();
    EXPECT_EQ(stack(), (std::vector<int>{17}));
    tapWidget(Screen_CustomizeUI::W_DONE);
    frame();
    EXPECT_EQ(stack(), (std::vector<int>{8}));
}

} // namespace

} // namespace Screen_CustomizeUITests
