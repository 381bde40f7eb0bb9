// The overlays the shell can build by id: the pause and level-end overlay and
// the countdown, and the pause panel over a rebuilt level.
#include <memory>

#include <gtest/gtest.h>

#include "Classes/OverlayScreens.h"
#include "Classes/ScreenFactory.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"

namespace OverlayScreensTests {

namespace {

using Plonko::Screen_PauseGameOver;

class OverlayScreensTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenFactory::reset(); }
    void TearDown() override
    {
        ScreenFactory::reset();
        Screen_PauseGameOver::sScreenMaker = nullptr;
    }
};

TEST_F(OverlayScreensTest, TheOverlaysAreBuiltByTheirIds)
{
    OverlayScreens::registerMakers();
    std::unique_ptr<Orvane::GameScreen> overlay(ScreenFactory::makeForRebuild(8));
    ASSERT_NE(dynamic_cast<Screen_PauseGameOver*>(overlay.get()), nullptr);
    std::unique_ptr<Orvane::GameScreen> countdown(ScreenFactory::makeForRebuild(13));
    ASSERT_NE(dynamic_cast<Plonko::Screen_Countdown*>(countdown.get()), nullptr);

    std::unique_ptr<Orvane::GameScreen> panel(ScreenFactory::makePausePanel());
    auto* pause = dynamic_cast<Screen_PauseGameOver*>(panel.get());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->mSetup, Screen_PauseGameOver::SD_PAUSE);

    // The overlay reaches the other screens through the factory.
    ASSERT_TRUE(Screen_PauseGameOver::sScreenMaker);
    EXPECT_EQ(Screen_PauseGameOver::sScreenMaker(0, 0), nullptr) << "no main menu registered";
    std::unique_ptr<Orvane::GameScreen> again(Screen_PauseGameOver::sScreenMaker(13, 1));
    EXPECT_NE(dynamic_cast<Plonko::Screen_Countdown*>(again.get()), nullptr);
}

} // namespace

} // namespace OverlayScreensTests
