// Back to the main menu from the screens its Workshop column leads to: the
// game's own menu table, the blocks tapped as a player taps them, the way
// there through the loading screen and back through the screen's own back
// button. The new menu shows the column the player left.
#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenHarness.h"

#include "Orvane/Graphics/Color.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"

namespace Screen_MainMenuReturnTests {

using namespace Plonko;
using Orvane::ScreenManager;
using Orvane::Vector2;
using MenuBlock = Screen_MenuBase::MenuBlock;

namespace {

// The Workshop column of the game's menu table.
constexpr std::size_t kWorkshopColumn = 9;

class MainMenuReturnTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        DrawOnTop::getInstancePtr()->init();
        GameSettings::mCustomSoundSettings.clear();
        for (int i = 0; i < 9; ++i) GameSettings::loadCustomizableSounds(i);
    }
    void TearDown() override
    {
        GameSettings::LaunchCount = 0;
        Screen_MainMenu::mFirstLaunch = false;
        Screen_MainMenu::mShownStory = false;
        ScreenHarness::TearDown();
        GameSettings::mCustomSoundSettings.clear();
    }

    static Screen_MainMenu* topMenu() { return dynamic_cast<Screen_MainMenu*>(ScreenManager::peekTop()); }
    static float columnX(const Screen_MainMenu& menu, std::size_t column)
    {
        return menu.mColumns[column][0]->mDerivedPosition.X;
    }

    // The camera dragged slowly to the left until it stands over the column,
    // then left to settle.
    void dragToColumn(Screen_MainMenu& menu, std::size_t column)
    {
        const float target = columnX(menu, column);
        Vector2 p(400.0f, 200.0f);
        touchDown(p);
        frame();
        for (int i = 0; i < 2000 && Screen_MenuBase::mCamPos.X < target - 5.0f; ++i) {
            const Vector2 next(p.X - 8.0f, p.Y);
            touchMoved(next, p);
            p = next;
            frame();
            if (p.X < 100.0f) {
                // A new stroke from the right, as a finger lifts and comes back.
                touchUp(p);
                frame();
                p = Vector2(400.0f, 200.0f);
                touchDown(p);
                frame();
            }
        }
        touchUp(p);
        frames(120);
    }
};

TEST_F(MainMenuReturnTest, BackFromTheGarageAndMySoundsTheMenuShowsTheWorkshopColumn)
{
    struct Way {
        int blockId;
        unsigned int screen;
        int backWidget;
    };
    const Way ways[] = {
        {Screen_MainMenu::BA_GARAGE, SID_CAR_CHOOSER, Screen_CarChooser::W_BACK},
        {Screen_MainMenu::BA_MY_SOUNDS, SID_MY_SOUNDS, Screen_MySounds::W_BACK},
    };
    // A first launch, whose menu opens with the story tour, and a later one.
    for (int launch : {1, 2}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(testing::Message() << "launch " << launch << ", block " << way.blockId);
            emptyStack();
            GameSettings::LaunchCount = launch;
            Screen_MainMenu::mFirstLaunch = true;
            Screen_MainMenu::mShownStory = false;
            Screen_MenuBase::mCamPos = Vector2(0.0f, 0.0f);
            GameSettings::BlockMenuCameraPos = Vector2(0.0f, 0.0f);
            auto* menu = new Screen_MainMenu();
            ScreenManager::prepPushScreen(menu);
            ScreenManager::flushPrepScreens();
            frame();
            ASSERT_GT(menu->mColumns.size(), kWorkshopColumn);
            ASSERT_TRUE(framesUntil([&] { return menu->mInputEnabled && menu->mLetterboxAlpha == 0; }, 1500))
                << "the tour ends and gives the touches back";

            dragToColumn(*menu, kWorkshopColumn);
            ASSERT_EQ(menu->mNearestColumn, static_cast<int>(kWorkshopColumn));
            const std::vector<Orvane::Color> left = context().readImage(0, 0, kWidth, kHeight);
            const float workshopX = columnX(*menu, kWorkshopColumn);
            MenuBlock* block = nullptr;
            for (MenuBlock* b : menu->mColumns[kWorkshopColumn]) {
                if (b->mID == way.blockId) block = b;
            }
            ASSERT_NE(block, nullptr);
            tap(menu->_worldToScreen(block->mDerivedPosition));
            ASSERT_TRUE(framesUntil([&] { return stackIds() == std::vector<unsigned int>{way.screen}; }, 600));
            frames(5);

            tapWidget(way.backWidget);
            frame();
            Screen_MainMenu* back = topMenu();
            ASSERT_NE(back, nullptr);
            frames(120);
            snapshot("main_menu_back_launch" + std::to_string(launch) + "_block" + std::to_string(way.blockId));
            // The picture is the one the player left: the same blocks in the same places.
            const std::vector<Orvane::Color> shown = context().readImage(0, 0, kWidth, kHeight);
            std::size_t differing = 0;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const Orvane::Color& a = left[i];
                const Orvane::Color& b = shown[i];
                differing += std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B) > 90;
            }
            EXPECT_LT(differing, shown.size() / 10) << "another part of the menu is shown";
            EXPECT_EQ(back->mNearestColumn, static_cast<int>(kWorkshopColumn));
            EXPECT_NEAR(Screen_MenuBase::mCamPos.X, workshopX, 1.0f);
            // The play column ("Let's Roll") is out of the picture.
            const Vector2 play = back->_worldToScreen(back->mColumns[Screen_MainMenu::kPlayColumn][0]->mDerivedPosition);
            EXPECT_LT(play.X + 0.5f * back->_worldSizeToScreenSize(Vector2(24.0f, 0.0f)).X, 0.0f);
        }
    }
}

} // namespace

} // namespace Screen_MainMenuReturnTests
