#include "Classes/OverlayScreens.h"

#include "Classes/ScreenFactory.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"

void OverlayScreens::registerMakers()
{
    using Plonko::Screen_PauseGameOver;
    // A rebuilt overlay reads its setup from the suspend file.
    ScreenFactory::registerScreen(Screen_PauseGameOver::kScreenId, [] { return new Screen_PauseGameOver(); });
    ScreenFactory::registerScreen(Plonko::Screen_Countdown::kScreenId, [] { return new Plonko::Screen_Countdown(); });
    ScreenFactory::setPausePanelMaker([] {
        auto* pause = new Screen_PauseGameOver();
        pause->setupWithDefault(Screen_PauseGameOver::SD_PAUSE);
        return pause;
    });
    Screen_PauseGameOver::sScreenMaker = [](int screenId, int setup) {
        (void)setup;
        return ScreenFactory::make(screenId);
    };
}
