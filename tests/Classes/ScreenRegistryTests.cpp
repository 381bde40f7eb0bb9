// The shell's screen makers: what start-up, restore, links and notices get
// from the game's screens once they are registered.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/ScreenFactory.h"
#include "Classes/ScreenRegistry.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_Splash.h"

namespace {

struct Registered : ::testing::Test {
    void SetUp() override { ScreenRegistry::registerAll(); }
    void TearDown() override
    {
        ::ScreenFactory::reset();
        Plonko::ScreenFactory::clear();
    }
};

TEST_F(Registered, TheShellMakesTheSplashTheMenusAndARebuildOfThem)
{
    std::unique_ptr<Orvane::GameScreen> splash(::ScreenFactory::makeSplash());
    EXPECT_NE(dynamic_cast<Plonko::Screen_Splash*>(splash.get()), nullptr);
    std::unique_ptr<Orvane::GameScreen> menu(::ScreenFactory::makeForRebuild(0));
    EXPECT_NE(dynamic_cast<Plonko::Screen_MainMenu*>(menu.get()), nullptr);
    std::unique_ptr<Orvane::GameScreen> list(::ScreenFactory::makeForRebuild(1));
    EXPECT_NE(dynamic_cast<Plonko::Screen_LevelList*>(list.get()), nullptr);
    // The level list's back block finds the main menu through the screens' own factory.
    std::unique_ptr<Plonko::PlonkoScreen> home(Plonko::ScreenFactory::make(Plonko::Screen_LevelList::kMainMenuScreenId));
    EXPECT_NE(dynamic_cast<Plonko::Screen_MainMenu*>(home.get()), nullptr);
    // A suspended level comes back as a game screen; an id without a screen stays unmade.
    std::unique_ptr<Orvane::GameScreen> game(::ScreenFactory::makeForRebuild(3));
    EXPECT_NE(dynamic_cast<Plonko::Screen_Game*>(game.get()), nullptr);
    EXPECT_FALSE(::ScreenFactory::canMake(22)) << "the showroom has no screen";
}

TEST_F(Registered, TheNoticeIsAOneButtonDialogueAndTheLoaderHoldsTheScreensAndReportsEach)
{
    std::unique_ptr<Orvane::GameScreen> notice(::ScreenFactory::makeNotice("one", "two"));
    auto* dialogue = dynamic_cast<Plonko::Screen_DialogueBox*>(notice.get());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->mKind, Plonko::Screen_DialogueBox::DK_ONE_BUTTON);
    EXPECT_EQ(dialogue->mLine1, "one");
    EXPECT_EQ(dialogue->mLine2, "two");

    std::vector<int> reported;
    Orvane::GameScreen* menu = ::ScreenFactory::make(0);
    Orvane::GameScreen* list = ::ScreenFactory::make(1);
    std::unique_ptr<Orvane::GameScreen> loader(::ScreenFactory::getLoaderMaker()(
        {menu, list}, [&](Orvane::GameScreen* screen, int index) {
            EXPECT_EQ(screen, index == 0 ? menu : list);
            reported.push_back(index);
        }));
    auto* loading = dynamic_cast<Plonko::Screen_Loading*>(loader.get());
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(loading->mLoadScreens.size(), 2u);
    EXPECT_EQ(loading->mLoadScreens[0], menu);
    EXPECT_EQ(loading->mLoadScreens[1], list);
    ASSERT_TRUE(loading->mScreenLoadedEvent);
    loading->mScreenLoadedEvent(loading->mLoadScreens[1], 1);
    EXPECT_EQ(reported, std::vector<int>{1});
}

} // namespace
