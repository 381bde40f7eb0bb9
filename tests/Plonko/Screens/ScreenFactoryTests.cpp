// The one screen factory: every screen id there is makes a screen of its own
// class, and the suspend file's table decides which ids a saved stack can
// come back with.
#include <memory>
#include <typeindex>
#include <typeinfo>

#include <gtest/gtest.h>

#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/Screens/Screen_RewindPointChooser.h"
#include "Plonko/Screens/Screen_Showroom.h"
#include "Plonko/Screens/Screen_Splash.h"
#include "Plonko/Screens/Screen_StarRewards.h"
#include "ScreenHarness.h"

namespace ScreenFactoryTests {

namespace {

using Plonko::ScreenFactory;

struct Row {
    unsigned int id;
    std::type_index screen;
    bool rebuilt;
};

// The screens written so far, with the id the suspend file knows them by
// (written out, not taken from the enum) and whether a saved stack rebuilds
// them. A new screen adds its row.
const Row kScreens[] = {
    {0, typeid(Plonko::Screen_MainMenu), true},
    {1, typeid(Plonko::Screen_LevelList), true},
    {2, typeid(Plonko::Screen_ReplayList), true},
    {3, typeid(Plonko::Screen_Game), true},
    {4, typeid(Plonko::Screen_CarChooser), true},
    {5, typeid(Plonko::Screen_CarCustomize), true},
    {6, typeid(Plonko::Screen_Options), true},
    {7, typeid(Plonko::Screen_OptionsSharing), true},
    {8, typeid(Plonko::Screen_PauseGameOver), true},
    {9, typeid(Plonko::Screen_ReplayController), true},
    {10, typeid(Plonko::Screen_RewindPointChooser), true},
    {11, typeid(Plonko::Screen_MySounds), true},
    {12, typeid(Plonko::Screen_RecordSound), true},
    {13, typeid(Plonko::Screen_Countdown), true},
    {14, typeid(Plonko::Screen_DialogueBox), false},
    {15, typeid(Plonko::Screen_StarRewards), true},
    {16, typeid(Plonko::Screen_Splash), false},
    {17, typeid(Plonko::Screen_CustomizeUI), true},
    {18, typeid(Plonko::Screen_Loading), false},
    {19, typeid(Plonko::Screen_Achievements), false},
    {20, typeid(Plonko::Screen_Credits), false},
    {21, typeid(Plonko::Screen_LevelLeaderboards), true},
    {22, typeid(Plonko::Screen_Showroom), false},
};

const Row* rowOf(int id)
{
    for (const Row& row : kScreens) {
        if (static_cast<int>(row.id) == id) return &row;
    }
    return nullptr;
}

using ScreenFactoryTest = PlonkoTest::ScreenHarness;

TEST_F(ScreenFactoryTest, EveryIdMakesItsOwnScreenAndNoOther)
{
    // Ids around the list too: none below 0 or past the showroom.
    for (int id = -2; id <= 25; ++id) {
        SCOPED_TRACE(id);
        const Row* row = rowOf(id);
        const auto sid = static_cast<Plonko::ScreenId>(id);
        if (id < 0 || row == nullptr) {
            if (id >= 0) {
                EXPECT_FALSE(ScreenFactory::canMake(sid));
            }
            EXPECT_EQ(ScreenFactory::makeForRebuild(id), nullptr);
            continue;
        }
        ASSERT_TRUE(ScreenFactory::canMake(sid));
        std::unique_ptr<Plonko::PlonkoScreen> screen(ScreenFactory::make(sid));
        ASSERT_NE(screen, nullptr);
        const Plonko::PlonkoScreen& made = *screen;
        EXPECT_EQ(std::type_index(typeid(made)), row->screen);
        EXPECT_EQ(screen->getName(), row->id);

        std::unique_ptr<Plonko::PlonkoScreen> rebuilt(ScreenFactory::makeForRebuild(id));
        EXPECT_EQ(rebuilt != nullptr, row->rebuilt);
        EXPECT_EQ(ScreenFactory::isRebuildable(id), row->rebuilt);
    }
}

TEST_F(ScreenFactoryTest, TheShellsOverlaysAreNeverRebuilt)
{
    // The text entry and the car post preview: the shell makes them itself.
    for (int id : {23, 24}) EXPECT_FALSE(ScreenFactory::isRebuildable(id)) << id;
}

} // namespace

} // namespace ScreenFactoryTests
