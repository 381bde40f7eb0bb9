/*
 * Creates screens from their numeric ids through one table of maker functions, and decides which
 * of them may be recreated from a saved stack. make serves ids known to the program and logs an
 * unknown one. makeForRebuild takes a plain int, checks it with isRebuildable and canMake, and
 * only then calls make and marks the result as rebuilt.
 */
#include "Plonko/Screens/ScreenFactory.h"

#include <map>

#include "Orvane/IO/Log.h"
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

namespace Plonko {

namespace {

using Maker = PlonkoScreen* (*)();

// Gives each screen class a plain function of the same signature, so that a single map can hold
// them all; the class needs a constructor without arguments.
template <typename Screen>
PlonkoScreen* made()
{
    return new Screen();
}

// Every screen there is, by id. A new screen adds its line (and its include).
const std::map<ScreenId, Maker>& makers()
{
    // Built on the first call and kept from then on, so the table does not depend on the
    // initialisation order of other static objects.
    static const std::map<ScreenId, Maker> sMakers = {
        {SID_MAIN_MENU, &made<Screen_MainMenu>},
        {SID_LEVEL_LIST, &made<Screen_LevelList>},
        {SID_REPLAY_LIST, &made<Screen_ReplayList>},
        {SID_GAME, &made<Screen_Game>},
        {SID_CAR_CHOOSER, &made<Screen_CarChooser>},
        {SID_CAR_CUSTOMIZE, &made<Screen_CarCustomize>},
        {SID_OPTIONS, &made<Screen_Options>},
        {SID_OPTIONS_SHARING, &made<Screen_OptionsSharing>},
        {SID_PAUSE_GAME_OVER, &made<Screen_PauseGameOver>},
        {SID_REPLAY_CONTROLLER, &made<Screen_ReplayController>},
        {SID_REWIND_POINT_CHOOSER, &made<Screen_RewindPointChooser>},
        {SID_MY_SOUNDS, &made<Screen_MySounds>},
        {SID_RECORD_SOUND, &made<Screen_RecordSound>},
        {SID_COUNTDOWN, &made<Screen_Countdown>},
        {SID_DIALOGUE_BOX, &made<Screen_DialogueBox>},
        {SID_STAR_REWARDS, &made<Screen_StarRewards>},
        {SID_SPLASH, &made<Screen_Splash>},
        {SID_CUSTOMIZE_UI, &made<Screen_CustomizeUI>},
        {SID_LOADING, &made<Screen_Loading>},
        {SID_ACHIEVEMENTS, &made<Screen_Achievements>},
        {SID_CREDITS, &made<Screen_Credits>},
        {SID_LEVEL_LEADERBOARDS, &made<Screen_LevelLeaderboards>},
        {SID_SHOWROOM, &made<Screen_Showroom>},
    };
    return sMakers;
}

} // namespace

bool ScreenFactory::canMake(ScreenId id)
{
    return makers().count(id) != 0;
}

PlonkoScreen* ScreenFactory::make(ScreenId id)
{
    auto it = makers().find(id);
    if (it == makers().end()) {
        Orvane::Log::errorf("No screen of id %u", static_cast<unsigned int>(id));
        return nullptr;
    }
    // The screen comes from a bare new, so the caller has to pass it on to an owner or delete it.
    return it->second();
}

bool ScreenFactory::isRebuildable(int id)
{
    // The range is checked before the cast, so a negative or too large number never reaches the
    // switch as a ScreenId.
    if (id < 0 || id >= static_cast<int>(kScreenIdCount)) return false;
    switch (static_cast<ScreenId>(id)) {
    case SID_DIALOGUE_BOX:
    case SID_SPLASH:
    case SID_LOADING:
    case SID_ACHIEVEMENTS:
    case SID_CREDITS:
    case SID_SHOWROOM:
    // SID_TEXT_INPUT, SID_CAR_POST_PREVIEW and SID_MORE_GAMES have no row in the maker table
    // either.
    case SID_TEXT_INPUT:
    case SID_CAR_POST_PREVIEW:
    case SID_MORE_GAMES:
        return false;
    default:
        // Only exceptions are listed, so a newly added id counts as rebuildable until it gets a
        // case above.
        return true;
    }
}

PlonkoScreen* ScreenFactory::makeForRebuild(int id)
{
    // Testing canMake first keeps make from logging an error for an id that has no maker.
    if (!isRebuildable(id) || !canMake(static_cast<ScreenId>(id))) return nullptr;
    PlonkoScreen* screen = make(static_cast<ScreenId>(id));
    // Set after construction, so the screen's constructor still sees mRebuilt as false; code that
    // depends on it has to run later.
    if (screen != nullptr) screen->mRebuilt = true;
    return screen;
}

} // namespace Plonko
