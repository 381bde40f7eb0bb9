#include "Classes/OverlayScreens.h"

#include "Classes/ScreenFactory.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_RewindPointChooser.h"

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
    // The rewind chooser: rebuilt from the suspend file, or opened by the
    // pause overlay with the overlay's own setup.
    using Plonko::Screen_RewindPointChooser;
    ScreenFactory::registerScreen(Screen_RewindPointChooser::kScreenId, [] { return new Screen_RewindPointChooser(); });
    Screen_PauseGameOver::sScreenMaker = [](int screenId, int setup) -> Orvane::GameScreen* {
        if (screenId == static_cast<int>(Screen_RewindPointChooser::kScreenId)) {
            auto* chooser = new Screen_RewindPointChooser();
            chooser->mPauseSetup = setup;
            return chooser;
        }
        return ScreenFactory::make(screenId);
    };
}
