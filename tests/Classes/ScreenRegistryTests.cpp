// The shell's screen makers: what start-up, restore, links and notices get
// from the game's screens once they are registered.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/ScreenFactory.h"
#include "Classes/ScreenRegistry.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/Screens/Screen_Showroom.h"
#include "Plonko/Screens/Screen_Splash.h"

namespace ScreenRegistryTests {

namespace {

// Checks that registration connects screen ids to concrete screen classes in two separate
// factories: the shell's global one, written with a leading :: to tell it apart, and the game's
// own under Plonko. The fixture registers everything before each test and empties the shared
// static state afterwards, so no test relies on another's makers. Most tests ask a factory for a
// screen by number, hold it in a unique_ptr and dynamic_cast it to the expected class. Because a
// cast of null is null, the same check catches both an unmade screen and one of the wrong class.
struct Registered : ::testing::Test {
    void SetUp() override { ScreenRegistry::registerAll(); }
    // The makers are static and outlive the fixture object, so they must be emptied here or they
    // would carry over into later tests in the same process. The car chooser maker is set through
    // GameSettings rather than either factory, so it needs its own reset.
    void TearDown() override
    {
        ::ScreenFactory::reset();
        Plonko::ScreenFactory::clear();
        Plonko::GameSettings::setCarChooserMaker(nullptr);
    }
};

TEST_F(Registered, TheShellMakesTheSplashTheMenusAndARebuildOfThem)
{
    std::unique_ptr<Orvane::GameScreen> splash(::ScreenFactory::makeSplash());
    EXPECT_NE(dynamic_cast<Plonko::Screen_Splash*>(splash.get()), nullptr);
    // Rebuild ids are the numbers a saved screen stack would hold, so they are written as
    // literals: changing what 0 or 1 makes breaks this test.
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
    // canMake answers without building a screen, so there is nothing to own or free here.
    EXPECT_FALSE(::ScreenFactory::canMake(22)) << "the showroom is not rebuilt";
}

TEST_F(Registered, TheGarageScreensAreMadeForTheMenuTheShowroomAndARebuild)
{
    // The main menu's garage block and the showroom's end make the chooser;
    // the chooser's social post makes the showroom; a rebuilt stack has a chooser.
    std::unique_ptr<Plonko::PlonkoScreen> chooser(Plonko::ScreenFactory::make(Plonko::Screen_CarChooser::kScreenId));
    EXPECT_NE(dynamic_cast<Plonko::Screen_CarChooser*>(chooser.get()), nullptr);
    std::unique_ptr<Plonko::PlonkoScreen> showroom(Plonko::ScreenFactory::make(Plonko::Screen_Showroom::kScreenId));
    EXPECT_NE(dynamic_cast<Plonko::Screen_Showroom*>(showroom.get()), nullptr);
    // The chooser is reached above through the game's factory by its named id and here through the
    // shell's by number; both routes must end in the same class.
    std::unique_ptr<Orvane::GameScreen> rebuilt(::ScreenFactory::makeForRebuild(4));
    EXPECT_NE(dynamic_cast<Plonko::Screen_CarChooser*>(rebuilt.get()), nullptr);
}

TEST_F(Registered, ThePaintEditorIsRebuiltAndOpenedForANewSkinOrARepaint)
{
    std::unique_ptr<Orvane::GameScreen> rebuilt(::ScreenFactory::makeForRebuild(5));
    EXPECT_NE(dynamic_cast<Plonko::Screen_CarCustomize*>(rebuilt.get()), nullptr);
    // The first argument picks the mode. With no argument or "new" the editor starts a new
    // drawing; "repaint" turns the flag off.
    struct Case {
        std::vector<std::string> args;
        bool newDrawing;
    } cases[] = {{{}, true}, {{"repaint"}, false}, {{"new"}, true}};
    for (const Case& c : cases) {
        // A fresh editor is made for each case, so the flag read below comes from this case's
        // arguments alone.
        std::unique_ptr<Plonko::PlonkoScreen> made(Plonko::ScreenFactory::make(5, c.args));
        auto* editor = dynamic_cast<Plonko::Screen_CarCustomize*>(made.get());
        ASSERT_NE(editor, nullptr);
        // The empty check comes first because args[0] on an empty vector is undefined.
        EXPECT_EQ(editor->mNewDrawing, c.newDrawing) << (c.args.empty() ? "no argument" : c.args[0]);
    }
}

TEST_F(Registered, TheNoticeIsAOneButtonDialogueAndTheLoaderHoldsTheScreensAndReportsEach)
{
    std::unique_ptr<Orvane::GameScreen> notice(::ScreenFactory::makeNotice("one", "two"));
    auto* dialogue = dynamic_cast<Plonko::Screen_DialogueBox*>(notice.get());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->mKind, Plonko::Screen_DialogueBox::DK_ONE_BUTTON);
    EXPECT_EQ(dialogue->mLine1, "one");
    EXPECT_EQ(dialogue->mLine2, "two");

    // Declared before the loader because the callback captures it, menu and list by reference;
    // locals die in reverse order, so all three outlive the loader.
    std::vector<int> reported;
    Orvane::GameScreen* menu = ::ScreenFactory::make(0);
    Orvane::GameScreen* list = ::ScreenFactory::make(1);
    // getLoaderMaker returns a callable, which is called at once with the screens in load order
    // and the callback to run for each one loaded.
    std::unique_ptr<Orvane::GameScreen> loader(::ScreenFactory::getLoaderMaker()(
        {menu, list}, [&](Orvane::GameScreen* screen, int index) {
            EXPECT_EQ(screen, index == 0 ? menu : list);
            reported.push_back(index);
        }));
    auto* loading = dynamic_cast<Plonko::Screen_Loading*>(loader.get());
    ASSERT_NE(loading, nullptr);
    // The size is asserted before indexing, so a short list ends the test instead of reading past
    // its end.
    ASSERT_EQ(loading->mLoadScreens.size(), 2u);
    EXPECT_EQ(loading->mLoadScreens[0], menu);
    EXPECT_EQ(loading->mLoadScreens[1], list);
    ASSERT_TRUE(loading->mScreenLoadedEvent);
    // Fires the event by hand, with no real loading. Passing the second screen with index 1 makes
    // the callback compare it with list and record 1.
    loading->mScreenLoadedEvent(loading->mLoadScreens[1], 1);
    // The braces make a vector with the single element 1, so this also fails if building the
    // loader had already reported a screen.
    EXPECT_EQ(reported, std::vector<int>{1});
}

TEST_F(Registered, AchievementsAreNeverRebuiltTheLayoutOverlayAndLeaderboardAre)
{
    // The main menu's achievements block and the link open the list; a restore does not.
    std::unique_ptr<Plonko::PlonkoScreen> achievements(Plonko::ScreenFactory::make(19));
    EXPECT_NE(dynamic_cast<Plonko::Screen_Achievements*>(achievements.get()), nullptr);
    std::unique_ptr<Orvane::GameScreen> linked(::ScreenFactory::make(19));
    EXPECT_NE(dynamic_cast<Plonko::Screen_Achievements*>(linked.get()), nullptr);
    // The same id 19 that make accepts just above yields null here, so being makeable does not
    // imply being rebuildable.
    EXPECT_EQ(::ScreenFactory::makeForRebuild(19), nullptr);

    std::unique_ptr<Orvane::GameScreen> overlay(::ScreenFactory::makeForRebuild(17));
    EXPECT_NE(dynamic_cast<Plonko::Screen_CustomizeUI*>(overlay.get()), nullptr);
    std::unique_ptr<Orvane::GameScreen> rebuilt(::ScreenFactory::makeForRebuild(21));
    EXPECT_NE(dynamic_cast<Plonko::Screen_LevelLeaderboards*>(rebuilt.get()), nullptr);

    // From the level list: its level, back to the list.
    std::unique_ptr<Plonko::PlonkoScreen> fromList(Plonko::ScreenFactory::make(21, {"a.scene", "Alpha"}));
    auto* board = dynamic_cast<Plonko::Screen_LevelLeaderboards*>(fromList.get());
    ASSERT_NE(board, nullptr);
    // The arguments are positional: the level key first, then the name to display.
    EXPECT_EQ(board->mLevelKey, "a.scene");
    EXPECT_EQ(board->mLevelDisplayName, "Alpha");
    EXPECT_TRUE(board->mBackToLevelList);

    // From a link: the list it names, back to the main menu.
    std::unique_ptr<Orvane::GameScreen> fromLink(::ScreenFactory::getLeaderboardMaker()("b.scene", "Beta", "friends"));
    auto* linkedBoard = dynamic_cast<Plonko::Screen_LevelLeaderboards*>(fromLink.get());
    ASSERT_NE(linkedBoard, nullptr);
    EXPECT_EQ(linkedBoard->mLevelKey, "b.scene");
    // The third argument is text, and the maker must turn "friends" into the matching list key.
    EXPECT_EQ(linkedBoard->mListKey, Plonko::Screen_LevelLeaderboards::LK_FRIENDS);
    EXPECT_FALSE(linkedBoard->mBackToLevelList);
}

TEST_F(Registered, TheReplayScreensAreMadeAndTheLevelListHandsTheListItsLevel)
{
    std::unique_ptr<Orvane::GameScreen> list(::ScreenFactory::makeForRebuild(2));
    EXPECT_NE(dynamic_cast<Plonko::Screen_ReplayList*>(list.get()), nullptr);
    // The pause overlay's replay button reaches the controller through the shell's factory.
    std::unique_ptr<Orvane::GameScreen> controller(::ScreenFactory::make(9));
    EXPECT_NE(dynamic_cast<Plonko::Screen_ReplayController*>(controller.get()), nullptr);
    // The level list's replay button: the level file and its caption.
    std::unique_ptr<Plonko::PlonkoScreen> filtered(Plonko::ScreenFactory::make(2, {"it's.scene", "It's Here"}));
    EXPECT_NE(dynamic_cast<Plonko::Screen_ReplayList*>(filtered.get()), nullptr);
    // These fields are static, so the level is handed over through the class rather than the
    // instance. The apostrophe must arrive unchanged, neither doubled nor escaped.
    EXPECT_EQ(Plonko::Screen_ReplayList::mWhereComponent, "it's.scene");
    EXPECT_EQ(Plonko::Screen_ReplayList::mLevelName, "It's Here");
    // TearDown does not touch these statics; left filled, they would still name this level when a
    // later test makes a replay list.
    Plonko::Screen_ReplayList::mWhereComponent.clear();
    Plonko::Screen_ReplayList::mLevelName.clear();
}

TEST_F(Registered, MySoundsIsMadeForTheMainMenuAndBothSoundScreensAreRebuilt)
{
    std::unique_ptr<Plonko::PlonkoScreen> fromMenu(Plonko::ScreenFactory::make(11));
    EXPECT_NE(dynamic_cast<Plonko::Screen_MySounds*>(fromMenu.get()), nullptr);
    // Id 11 is asked of both factories, since the menu route and the restore route are registered
    // separately.
    std::unique_ptr<Orvane::GameScreen> list(::ScreenFactory::makeForRebuild(11));
    EXPECT_NE(dynamic_cast<Plonko::Screen_MySounds*>(list.get()), nullptr);
    std::unique_ptr<Orvane::GameScreen> recorder(::ScreenFactory::makeForRebuild(12));
    EXPECT_NE(dynamic_cast<Plonko::Screen_RecordSound*>(recorder.get()), nullptr);
}

} // namespace

} // namespace ScreenRegistryTests
