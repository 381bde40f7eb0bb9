#pragma once

#include <string>

namespace Plonko {

// What a car tells the screen that drives it: trick notifications and
// whether the level is already over. The world knows the screen only through
// this, so the game world does not depend on the screens.
class CarOwner {
public:
    virtual ~CarOwner();
    // A finished, player-facing text (already filled in) for the notification line.
    virtual void goNotification(const std::string& text, bool important) = 0;
    // True once the level has ended; the car stops reporting free falls then.
    virtual bool isLevelOver() const = 0;
};

} // namespace Plonko
