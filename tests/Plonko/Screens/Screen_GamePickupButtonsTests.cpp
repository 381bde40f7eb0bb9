// A pickup the car drives through fills its button with thirty seconds of
// game time: the button shows from the pickup on, through every frame of its
// countdown, and goes when the time is used up; for the balloon and for the
// sticky tyres.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "GameScreenFixture.h"
#include "GameScreenPeer.h"

namespace Screen_GamePickupButtonsTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;

const std::string kLevel = "pickups_row.scene";
constexpr int kButtonMs = 30000; // game time a pickup gives its button
constexpr int kFrameMs = 20;     // four steps of 0.005 s each frame

class PickupButtonsTest : public PlonkoTest::GameScreenFixture {
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        fs::copy_file(std::string(PLONKO_TEST_FIXTURES_DIR) + "/scenes/" + kLevel, userPath("Scenes/" + kLevel));
        mDatabase->level(kLevel, "z_fixture", 0, 1); // finished once: no tutorial
        GameSettings::SelectedLevel = kLevel;
    }

    static Orvane::Widget_TimedButton& button(Screen_Game& game, int id)
    {
        return dynamic_cast<Orvane::Widget_TimedButton&>(*game.mWidgetMgr->getWidget(id));
    }

    // Pixels of the heads-up display alone (over the clear colour) that the
    // button's middle covers: a 5 x 5 square around its centre.
    int drawnAt(Screen_Game& game, const Vector2& centre)
    {
        context().setScreenProjection();
        context().clear(mClearColor);
        game.draw(1);
        const auto image = context().readImage(0, 0, kWidth, kHeight);
        int covered = 0;
        for (int y = -2; y <= 2; ++y) {
            for (int x = -2; x <= 2; ++x) {
                const std::size_t i = static_cast<std::size_t>(static_cast<int>(centre.Y) + y) * kWidth +
                                      static_cast<std::size_t>(static_cast<int>(centre.X) + x);
                covered += image[i] != mClearColor ? 1 : 0;
            }
        }
        return covered;
    }
};

TEST_F(PickupButtonsTest, AButtonShowsForItsWholeTimeAndGoesAfter)
{
    struct Pickup {
        const char* what;
        int button;
    };
    for (const Pickup& p : {Pickup{"balloon", Screen_Game::W_BALLOON_BUTTON}, Pickup{"sticky", Screen_Game::W_STICKY_BUTTON}}) {
        SCOPED_TRACE(p.what);
        Screen_Game* game = play();
        ASSERT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
        Orvane::Widget_TimedButton& shown = button(*game, p.button);
        EXPECT_FALSE(shown.isVisible()) << "no button before its pickup";

        // Through both pickups and on, then the throttle let go.
        ASSERT_TRUE(framesUntil(
            [&] {
                GameScreenPeer(game).carTorque()[0] = 1.0f;
                return game->playerCar()->mChassis->mDerivedPosition.X > 1.5f;
            },
            600));
        GameScreenPeer(game).carTorque()[0] = 0.0f;
        ASSERT_TRUE(shown.isVisible()) << "the car took the pickup";
        EXPECT_FLOAT_EQ(shown.getTimeRemainingPercent(), 1.0f);
        // Not counting until pressed: a while later it is still full.
        frames(60);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_FLOAT_EQ(shown.getTimeRemainingPercent(), 1.0f);

        // Pressed: the countdown runs. Game time is measured by the level clock.
        const Vector2 at = topWidgetCentre(p.button);
        EXPECT_EQ(drawnAt(*game, at), 25) << "the button is drawn";
        touchDown(at, 1);
        frame();
        touchUp(at, 1);
        const int pressed = GameScreenPeer(game).levelTimeMs();
        ASSERT_TRUE(shown.isRunning());
        int goneAt = -1;
        // A few frames past its time at most: a falling car may end the level later.
        for (int i = 0; i < kButtonMs / kFrameMs + 5 && goneAt < 0; ++i) {
            frame();
            ASSERT_EQ(ScreenManager::peekTop(), game) << "the level goes on";
            if (!shown.isVisible()) goneAt = GameScreenPeer(game).levelTimeMs() - pressed;
        }
        EXPECT_GE(goneAt, 0) << "the button went";
        EXPECT_GE(goneAt, kButtonMs - kFrameMs) << "shown at every frame until its time";
        EXPECT_LE(goneAt, kButtonMs + 2 * kFrameMs) << "and gone once it is used up";
        frame();
        EXPECT_FALSE(shown.isVisible()) << "and stays gone";
        EXPECT_EQ(drawnAt(*game, at), 0) << "nothing is drawn where it was";
        emptyStack();
    }
}

} // namespace

} // namespace Screen_GamePickupButtonsTests
