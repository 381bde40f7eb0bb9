#pragma once

#include "Orvane/ScreenManagement/GameCommand.h"

namespace Platform {

// What receives the commands of the keyboard and the game controllers: each
// command once as it begins (its first key or button down) and once as it ends.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual void commandBegan(Orvane::GameCommand command) = 0;
    virtual void commandEnded(Orvane::GameCommand command) = 0;
};

} // namespace Platform
