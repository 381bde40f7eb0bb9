#pragma once

struct SDL_Window;

namespace Platform {

// Whether a window manager looks after a window: one that takes its full
// screen requests (SDL only asks for it) and places and frames it. Under X11
// a manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK,
// naming a window of its own that still exists); on another window system a
// manager is taken to be there.
class WindowManagerCheck {
public:
    static bool managed(SDL_Window* window);
};

} // namespace Platform
