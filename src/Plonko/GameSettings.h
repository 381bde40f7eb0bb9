#pragma once

#include <string>

namespace Plonko {

// The game's global state: static members only.
class GameSettings {
public:
    // The read-only content folder (the bundle's folder + "/Content") and the
    // writable user folder; absolute, UTF-8, set once at start-up.
    static std::string ContentBasePath;
    static std::string UserStoreBasePath;

    // 3 for landscape left, 2 for landscape right; screens orient tilt with it.
    static int CurrentDeviceOrientation;
    // Width of drawn outlines: the screen-coordinate factor x 3.
    static float LineWidth;
};

} // namespace Plonko
