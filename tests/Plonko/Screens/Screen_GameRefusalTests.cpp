// A level whose files are missing is refused: the player is told by a
// one-button notice over the screen the level was started from, the reason
// is logged, and OK leaves that screen as it was. Each case loads the level
// as the level list does (the loading screen, then the game and countdown)
// from a copy of the built content that lost one file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/ScreenId.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "GameScreenFixture.h"
#include "support/ContentMirror.h"
#include "support/TempFolder.h"

namespace Screen_GameRefusalTests {

namespace {

using Orvane::ScreenManager;
using Plonko::GameSettings;
using Plonko::ScreenId;
using Plonko::Screen_DialogueBox;

class GameRefusalTest : public PlonkoTest::GameScreenFixture {};

struct Case {
    const char* what;
    std::vector<std::string> missing;  // files of the content folder
    std::string level;
    ScreenId from;
    const char* logged;  // part of the logged reason
};

TEST_F(GameRefusalTest, AMissingFileRefusesTheLevelWithANoticeOverTheScreenItWasStartedFrom)
{
    const std::string content = GameSettings::ContentBasePath;
    Plonko::Screen_LevelList::mLevelPackName = "a_introduction";
    const std::vector<Case> cases = {
        {"scene", {"ScenesCompiled/intro_first_roll.scene"}, "intro_first_roll.scene", Plonko::SID_LEVEL_LIST,
         "the scene intro_first_roll.scene is missing"},
        {"car and its stand-in", {"Cars/8.car"}, "playground.scene", Plonko::SID_MAIN_MENU, "the car"},
        {"the game's layout", {"Data/SN_Game.xml"}, "playground.scene", Plonko::SID_LEVEL_LIST,
         "the layout /Data/SN_Game.xml is missing"},
        {"a view curve", {"Curves/ViewZoomCurve.xml"}, "playground.scene", Plonko::SID_MAIN_MENU,
         "ViewZoomCurve.xml is missing or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        ASSERT_TRUE(TestSupport::mirrorContentWithout(content, folder.path() + "/Content", c.missing));
        GameSettings::ContentBasePath = folder.path() + "/Content";
        GameSettings::SelectedLevel = c.level;
        GameSettings::LaunchedGameplayFromScreen = static_cast<std::int32_t>(c.from);
        const std::size_t problemsBefore = loggedProblems().size();

        auto* loading = new Plonko::Screen_Loading();
        loading->setLoadScreens({new Plonko::Screen_Game(), new Plonko::Screen_Countdown()});
        ScreenManager::prepPushScreen(loading);
        ScreenManager::flushPrepScreens();
        const bool told = framesUntil(
            [] {
                const Orvane::GameScreen* top = ScreenManager::peekTop();
                return top != nullptr && top->getName() == Plonko::SID_DIALOGUE_BOX;
            },
            120);
        EXPECT_TRUE(told) << "no notice";
        EXPECT_EQ(stackIds(), (std::vector<unsigned int>{static_cast<unsigned int>(c.from), Plonko::SID_DIALOGUE_BOX}));
        if (told) {
            auto* notice = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->mKind, Screen_DialogueBox::DK_ONE_BUTTON);
            EXPECT_EQ(notice->mLine1, "This level cannot be played.");
            EXPECT_EQ(notice->mLine2, Orvane::TextManager::getString("LEVEL_LOAD_ERROR_LINE2"));
        }
        bool reasonLogged = false;
        for (std::size_t i = problemsBefore; i < loggedProblems().size(); ++i) {
            const std::string& line = loggedProblems()[i];
            if (line.find(c.logged) != std::string::npos && line.find("cannot be played") != std::string::npos) {
                reasonLogged = true;
            }
        }
        EXPECT_TRUE(reasonLogged) << ::testing::PrintToString(loggedProblems());

        // OK: the screen the level was started from, as it was.
        if (told) tapWidget(1);
        frames(2);
        EXPECT_EQ(stackIds(), (std::vector<unsigned int>{static_cast<unsigned int>(c.from)}));
        emptyStack();
        GameSettings::ContentBasePath = content;
    }
}

} // namespace

} // namespace Screen_GameRefusalTests
