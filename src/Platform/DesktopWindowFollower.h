#pragma once

#include "Platform/EventHandler.h"

struct SDL_Window;

namespace Platform {

class DesktopHelper;

// Tells the desktop helper where the game's window is (its X11 id where the
// window system is X11, its place and size), at once and whenever the window
// moves or changes size, so that the pages lie exactly over it.
class DesktopWindowFollower : public EventHandler {
public:
    DesktopWindowFollower(SDL_Window* window, DesktopHelper& helper);

    void handleEvent(const SDL_Event& event) override;
    void update();

private:
    SDL_Window* mWindow;
    DesktopHelper& mHelper;
};

} // namespace Platform
