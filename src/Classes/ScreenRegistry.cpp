#include "Classes/ScreenRegistry.h"

#include <vector>

#include "Classes/ScreenFactory.h"
#include "Classes/ServiceScreens.h"
#include "MoreGames/MoreGameController.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_Countdown.h"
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

using namespace Plonko;

namespace {

// The shell's screens all are game screens; one that is not cannot be loaded.
std::vector<PlonkoScreen*> asPlonkoScreens(const std::vector<Orvane::GameScreen*>& screens)
{
    std::vector<PlonkoScreen*> out;
    for (Orvane::GameScreen* screen : screens) {
        if (auto* plonko = dynamic_cast<PlonkoScreen*>(screen)) out.push_back(plonko);
        else delete screen;
    }
    return out;
}

} // namespace

void ScreenRegistry::registerAll()
{
    ::ScreenFactory::registerScreen(Screen_MainMenu::kScreenId, [] { return new Screen_MainMenu(); });
    ::ScreenFactory::registerScreen(Screen_LevelList::kScreenId, [] { return new Screen_LevelList(); });
    Plonko::ScreenFactory::registerMaker(Screen_MainMenu::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_MainMenu(); });
    Plonko::ScreenFactory::registerMaker(Screen_LevelList::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_LevelList(); });

    // A level starts as the game screen under its countdown (the level list's goPlayLevel).
    Plonko::ScreenFactory::registerMaker(Screen_Game::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_Game(); });
    Plonko::ScreenFactory::registerMaker(Screen_Countdown::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_Countdown(); });
    // A suspended level is rebuilt as a game screen, and paused before the suspend file is written.
    ::ScreenFactory::registerScreen(Screen_Game::kScreenId, [] { return new Screen_Game(); });
    ::ScreenFactory::setGamePauser([](Orvane::GameScreen* top) {
        auto* game = dynamic_cast<Screen_Game*>(top);
        if (game != nullptr && game->canPause()) game->_goPause();
    });

    // Saved replays: the list (the level list's replay button hands it the
    // level file and the level's name) and the controller over a level.
    ::ScreenFactory::registerScreen(Screen_ReplayList::kScreenId, [] { return new Screen_ReplayList(); });
    ::ScreenFactory::registerScreen(Screen_ReplayController::kScreenId, [] { return new Screen_ReplayController(); });
    Plonko::ScreenFactory::registerMaker(Screen_ReplayList::kScreenId, [](const std::vector<std::string>& args) {
        Screen_ReplayList::mWhereComponent = args.size() > 0 ? args[0] : std::string();
        Screen_ReplayList::mLevelName = args.size() > 1 ? args[1] : std::string();
        return new Screen_ReplayList();
    });
    Plonko::ScreenFactory::registerMaker(Screen_ReplayController::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_ReplayController(); });

    // The menu opens options through the screens' factory; the shell's maker is looked up at the tap.
    Plonko::ScreenFactory::registerMaker(Screen_MainMenu::kOptionsScreenId, [](const std::vector<std::string>&) {
        Orvane::GameScreen* screen = ::ScreenFactory::make(static_cast<int>(Screen_MainMenu::kOptionsScreenId));
        auto* options = dynamic_cast<PlonkoScreen*>(screen);
        if (options == nullptr) delete screen;
        return options;
    });
    ::ScreenFactory::setSplashMaker([] { return new Screen_Splash(); });
    ::ScreenFactory::setLoaderMaker(
        [](const std::vector<Orvane::GameScreen*>& screens, ::ScreenFactory::LoadedCallback loaded) {
            auto* loading = new Screen_Loading();
            loading->setLoadScreens(asPlonkoScreens(screens));
            if (loaded) loading->mScreenLoadedEvent = [loaded](PlonkoScreen* screen, int index) { loaded(screen, index); };
            return static_cast<Orvane::GameScreen*>(loading);
        });
    ::ScreenFactory::setNoticeMaker([](const std::string& line1, const std::string& line2) {
        auto* notice = new Screen_DialogueBox();
        notice->mDialogueKind = Screen_DialogueBox::DK_ONE_BUTTON;
        notice->setText(line1, line2);
        return static_cast<Orvane::GameScreen*>(notice);
    });
    ::ScreenFactory::setStarCounter([](bool show) { DrawOnTop::getInstancePtr()->showHideStarCount(show); });
    ::ScreenFactory::setLevelStarter([](const std::string& levelFile) {
        std::string level = levelFile;
        Screen_LevelList::goPlayLevel(level, false, false);
    });

    // The achievements list, the control layout overlay and a level's leaderboard.
    ::ScreenFactory::registerScreen(Screen_Achievements::kScreenId, [] { return new Screen_Achievements(); });
    Plonko::ScreenFactory::registerMaker(Screen_Achievements::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_Achievements(); });
    ::ScreenFactory::registerScreen(Screen_CustomizeUI::kScreenId, [] { return new Screen_CustomizeUI(); });
    ::ScreenFactory::registerScreen(Screen_LevelLeaderboards::kScreenId,
                                    [] { return new Screen_LevelLeaderboards(); });
    // From the level list: the level file and its shown name.
    Plonko::ScreenFactory::registerMaker(Screen_LevelLeaderboards::kScreenId, [](const std::vector<std::string>& args) {
        auto* board = new Screen_LevelLeaderboards();
        if (args.size() >= 2) board->setLevelNameKey(args[0], args[1]);
        return board;
    });
    // The garage: the car chooser (from the main menu's garage block, the
    // showroom and a rebuilt stack) and the showroom (from the chooser).
    ::ScreenFactory::registerScreen(Screen_CarChooser::kScreenId, [] { return new Screen_CarChooser(); });
    Plonko::ScreenFactory::registerMaker(Screen_CarChooser::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_CarChooser(); });
    Plonko::ScreenFactory::registerMaker(Screen_Showroom::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_Showroom(); });
    // A skin that arrives by link is shown in a new chooser, pushed without the loading screen.
    GameSettings::setCarChooserMaker([] { return new Screen_CarChooser(); });

    // From a link: back leads to the main menu.
    ::ScreenFactory::setLeaderboardMaker(
        [](const std::string& levelFile, const std::string& levelName, const std::string& list) {
            auto* board = new Screen_LevelLeaderboards();
            board->setLevelNameKey(levelFile, levelName);
            board->setState(list);
            board->mBackToLevelList = false;
            return static_cast<Orvane::GameScreen*>(board);
        });

    // My Sounds (from the main menu's block, through the loading screen) and
    // the sound recorder over it; both come back from a saved stack.
    Plonko::ScreenFactory::registerMaker(Screen_MySounds::kScreenId,
                                         [](const std::vector<std::string>&) { return new Screen_MySounds(); });
    ::ScreenFactory::registerScreen(Screen_MySounds::kScreenId, [] { return new Screen_MySounds(); });
    ::ScreenFactory::registerScreen(Screen_RecordSound::kScreenId, [] { return new Screen_RecordSound(); });

    // The paint editor: rebuilt after a suspension (its block says what it
    // painted); opened by the chooser with "repaint" to paint the selected
    // skin, with no argument for a new one.
    ::ScreenFactory::registerScreen(Screen_CarCustomize::kScreenId, [] { return new Screen_CarCustomize(); });
    Plonko::ScreenFactory::registerMaker(Screen_CarCustomize::kScreenId, [](const std::vector<std::string>& args) {
        auto* editor = new Screen_CarCustomize();
        editor->mNewDrawing = args.empty() || args[0] != "repaint";
        return editor;
    });

    // The app services' overlays (text entry, car post preview).
    ServiceScreens::registerMakers();

    // The more-games screen (file name, language), pushed over the main menu by the dispatcher.
    Plonko::ScreenFactory::registerMaker(MoreGameController::kScreenId, MoreGameController::make);
}
