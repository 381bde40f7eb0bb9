// Choosing the controls of every screen and card with the keys alone: the
// arrows (a controller's d-pad) and Tab reach every button, switch, slider,
// list entry, skin and swatch, in the order a player expects; the choice is
// framed so the control's own picture shows, and a screen keeps it while a
// card covers it.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "GameScreenFixture.h"
#include "KeyReach.h"
#include "StubScreen.h"

namespace KeyFocusTests {

namespace {

using namespace Plonko;
using Orvane::GameCommand;
using Orvane::ScreenManager;
using Orvane::Vector2;
using PlonkoTest::KeyReach;
using PlonkoTest::StubScreen;
using Overlay = Screen_PauseGameOver;

class KeyFocusTest : public PlonkoTest::GameScreenFixture {
protected:
    template <typename Screen>
    Screen* open(Screen* screen)
    {
        ScreenManager::prepPushScreen(screen);
        ScreenManager::flushPrepScreens();
        frame();
        return screen;
    }
    // A key as the shell hands it over, without a frame between down and up.
    static void key(GameCommand command)
    {
        ScreenManager::commandBegan(command);
        ScreenManager::commandEnded(command);
    }
    static PlonkoScreen* top() { return dynamic_cast<PlonkoScreen*>(ScreenManager::peekTop()); }
    static int chosenId() { return top()->chosenButtonId(); }
    void card(Overlay::SetupDefault setup)
    {
        play();
        auto* overlay = new Overlay();
        overlay->setupWithDefault(setup);
        open(overlay);
    }
    void savedReplay(const std::string& id, const std::string& name)
    {
        mDatabase->row("SavedReplaysInfo", {{"Name", name}, {"ID", id}, {"LevelName", "playground.scene"},
                                            {"CreationDate", "2026-01-01 10:00:00"}});
        std::filesystem::create_directories(userPath("Replays"));
        for (const char* kind : {".replay", ".carreplay", ".carinfo"}) {
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/" + id + kind), "r"));
        }
    }
    // Frames until the stack holds still for half a second (menus zoomed,
    // cards in place).
    void settle()
    {
        std::vector<unsigned int> last = stackIds();
        for (int i = 0, still = 0; i < 300 && still < 30; ++i) {
            frame();
            const std::vector<unsigned int> now = stackIds();
            still = now == last ? still + 1 : 0;
            last = now;
        }
    }
};

} // namespace

TEST_F(KeyFocusTest, TheArrowsAndTabReachEveryControlOfEveryScreenAndCard)
{
    struct Case {
        const char* what;
        std::function<void()> open;
        // Where the arrows start: the first key's choice, unless a control is named.
        int start = PlonkoScreen::kNoButton;
    };
    const std::vector<Case> cases = {
        {"options", [&] { open(new StubScreen(50)); open(new Screen_Options()); }},
        {"sharing", [&] { open(new StubScreen(50)); open(new Screen_Options()); open(new Screen_OptionsSharing()); }},
        {"credits", [&] { open(new StubScreen(50)); open(new Screen_Credits()); }},
        {"main menu",
         [&] {
             GameSettings::LaunchCount = 5;
             Screen_MainMenu::mFirstLaunch = false;
             open(new Screen_MainMenu());
         }},
        {"level list",
         [&] {
             savedReplay("7", "Mine");
             Screen_LevelList::mLevelPackName = "a_introduction";
             open(new Screen_LevelList());
         }},
        {"saved replays",
         [&] {
             savedReplay("8", "One");
             savedReplay("9", "Two");
             Screen_ReplayList::mWhereComponent.clear();
             open(new Screen_ReplayList());
         }},
        {"achievements", [&] { open(new Screen_Achievements()); }},
        {"my sounds",
         [&] {
             auto* sounds = new Screen_MySounds();
             while (sounds->preloadStep(0) < 1.0f) {
             }
             sounds->cleanupPreload();
             open(sounds);
         }},
        {"sound recorder",
         [&] {
             open(new StubScreen(50));
             auto* recorder = new Screen_RecordSound();
             recorder->mSoundIndex = 0;
             open(recorder);
         }},
        {"garage", [&] { open(new Screen_CarChooser()); }},
        {"paint editor",
         [&] {
             auto* editor = new Screen_CarCustomize();
             editor->mNewDrawing = true;
             open(editor);
         },
         Screen_CarCustomize::W_NEXT_BRUSH},
        {"paint editor's palette",
         [&] {
             auto* editor = new Screen_CarCustomize();
             editor->mNewDrawing = true;
             open(editor);
             tapWidget(Screen_CarCustomize::W_COLOUR);
         }},
        {"pause card", [&] { card(Overlay::SD_PAUSE); }},
        {"level finished", [&] { card(Overlay::SD_LEVEL_FINISHED); }},
        {"secret exit", [&] { card(Overlay::SD_SECRET_EXIT); }},
        {"car broken", [&] { card(Overlay::SD_CAR_BROKEN); }},
        {"out of bounds", [&] { card(Overlay::SD_OUT_OF_BOUNDS); }},
        {"controls",
         [&] {
             card(Overlay::SD_PAUSE);
             tapWidget(Overlay::PB_CUSTOMIZE);
         }},
        {"question",
         [&] {
             open(new StubScreen(50));
             auto* question = new Screen_DialogueBox();
             question->mKind = Screen_DialogueBox::DK_YES_NO;
             question->setText("Leave?", "");
             question->setExtraText("Tell me more");
             open(question);
         }},
        {"notice",
         [&] {
             open(new StubScreen(50));
             auto* notice = new Screen_DialogueBox();
             notice->mKind = Screen_DialogueBox::DK_ONE_BUTTON;
             notice->setText("Done.", "");
             open(notice);
         }},
        {"replay of the run just played",
         [&] {
             GameSettings::IgnoreScoring = false;
             play();
             frames(30);
             open(new Screen_ReplayController());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settle();
        PlonkoScreen* screen = top();
        ASSERT_NE(screen, nullptr);
        KeyReach keys(*screen);
        const std::set<KeyReach::Spot> controls = keys.controls();
        ASSERT_FALSE(controls.empty());

        Orvane::Widget* start = nullptr;
        if (c.start != PlonkoScreen::kNoButton) {
            start = screen->mWidgetMgr->getWidget(c.start);
        } else {
            screen->mWidgetMgr->setKeyFocus(nullptr);
            key(GameCommand::Down);
            start = screen->mWidgetMgr->getKeyFocus();
        }
        ASSERT_NE(start, nullptr) << "the first arrow shows a control chosen";
        EXPECT_EQ(keys.missing(keys.byArrows(start)), "") << "by the arrows";

        std::set<const Orvane::Widget*> widgets;
        for (const auto& spot : controls) widgets.insert(spot.first);
        for (int step : {1, -1}) {
            const std::vector<const Orvane::Widget*> walk = keys.byTab(step);
            EXPECT_EQ(std::set<const Orvane::Widget*>(walk.begin(), walk.end()), widgets) << "by Tab " << step;
            EXPECT_EQ(walk.size(), widgets.size()) << "each once, by Tab " << step;
        }
        emptyStack();
    }
}

} // namespace KeyFocusTests
