#pragma once

#include "FixtureDatabase.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/Screen_MainMenu.h"

namespace PlonkoTest {

// A main menu of one block, the one that leads to My Sounds, pushed on its own
// with the first launch's film already seen. The caller runs the frame it
// comes up in.
class MySoundsMenu {
public:
    static Plonko::Screen_MainMenu* push(FixtureDatabase& database)
    {
        database.exec("DELETE FROM MainMenuInfo");
        database.row("MainMenuInfo", {{"Column", "0"}, {"Priority", "1"}, {"ID", "11"}, {"Name", "MENU_PLAY"}});
        Plonko::Screen_MainMenu::mFirstLaunch = false;
        auto* menu = new Plonko::Screen_MainMenu();
        Orvane::ScreenManager::prepPushScreen(menu);
        Orvane::ScreenManager::flushPrepScreens();
        return menu;
    }
};

} // namespace PlonkoTest
