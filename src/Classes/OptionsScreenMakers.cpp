/*
 * Fills the ScreenFactory's table with makers that build a new screen at each call, and links the
 * options screen to the level starter through a callback, so that the options need not know the
 * factory.
 */
#include "Classes/OptionsScreenMakers.h"

#include "Classes/ScreenFactory.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_StarRewards.h"

void OptionsScreenMakers::registerAll()
{
    ScreenFactory::registerScreen(Plonko::Screen_Options::kScreenId, [] { return new Plonko::Screen_Options(); });
    ScreenFactory::registerScreen(Plonko::Screen_OptionsSharing::kScreenId,
                                  [] { return new Plonko::Screen_OptionsSharing(); });
    ScreenFactory::registerScreen(Plonko::Screen_StarRewards::kScreenId,
                                  [] { return new Plonko::Screen_StarRewards(); });
    // Looked up at the tap: the level list registers its starter later.
    Plonko::Screen_Options::sPlayLevel = [](const std::string& levelFile) {
        // With no starter registered yet, the tap does nothing.
        if (ScreenFactory::getLevelStarter()) ScreenFactory::getLevelStarter()(levelFile);
    };
}
