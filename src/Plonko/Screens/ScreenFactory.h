#pragma once

#include "Plonko/Screens/ScreenId.h"

namespace Plonko {

class PlonkoScreen;

// Makes any game screen from its id, with its default constructor: the one
// way for code that knows a screen only by its id (the suspend file's
// rebuild, the shell's links and new game, the data library's garage
// call-up) and for screens that lead to one not written yet. Screens of this
// library that know each other's class make each other directly.
//
// A new screen registers in four places: its id in ScreenId.h; in its class
//     static constexpr ScreenId kScreenId = SID_CAR_CHOOSER;
// one line (and its include) in the table in ScreenFactory.cpp:
//     {SID_CAR_CHOOSER, &made<Screen_CarChooser>},
// and one row in the screen factory's tests. The shell's overlays (text
// entry, car post preview) have ids here but are made by the shell itself.
class ScreenFactory {
public:
    // Whether a screen of this id exists to be made.
    static bool canMake(ScreenId id);
    // A new screen (the caller owns it until it is handed to the screen
    // manager); null, logged, for an id without a screen.
    static PlonkoScreen* make(ScreenId id);

    // Whether a saved stack holding this id can be rebuilt: never the
    // dialogue box, the splash, the loading screen, the achievements, the
    // credits, the showroom, the shell's overlays or an id outside the list.
    static bool isRebuildable(int id);
    // The screen a saved id is rebuilt as, marked rebuilt; null for an id
    // that never rebuilds or has no screen.
    static PlonkoScreen* makeForRebuild(int id);
};

} // namespace Plonko
