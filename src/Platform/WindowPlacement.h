#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Math/Vector2.h"
#include "Platform/EventHandler.h"

namespace Platform {

class GLWindow;
class UserDefaults;

// What the player makes of the game's window, kept in the user defaults for
// the next start: its size out of full screen (as the player or the window
// manager left it) and whether it was full screen. F11 and Alt+Return make
// the window full screen and give it back, as the window manager's own full
// screen does; a key held down repeats nothing.
class WindowPlacement : public EventHandler {
public:
    static constexpr const char* kSizeKey = "window_size";  // "WIDTHxHEIGHT", window coordinates
    static constexpr const char* kFullScreenKey = "window_full_screen";

    struct Opening {
        int width = 0;
        int height = 0;
        bool fullScreen = false;
        // As large as the desktop's room: the window manager fits it there
        // with its frame (the size is what it goes back to).
        bool maximized = false;
    };

    // The window a start opens. A size the player asked for at the start
    // (sizeGiven) is a window of that size; otherwise the kept one, else
    // the given size. A kept size larger than the room the desktop has for a
    // window (room: 0 across or down when unknown) is cut to it and opens
    // maximised.
    static Opening opening(const UserDefaults& defaults, int width, int height, bool sizeGiven,
                           const Orvane::Vector2& room);
    // The room of the desktop's first display for a window (its work area),
    // in window coordinates; 0 x 0 when unknown.
    static Orvane::Vector2 desktopRoom();
    // Whether a key pressed (SDL key code and modifiers) is the full-screen key.
    static bool isFullScreenKey(std::int32_t keyCode, std::uint16_t modifiers);

    WindowPlacement(GLWindow& window, UserDefaults& defaults);

    void handleEvent(const SDL_Event& event) override;
    // Full screen, or a window again; kept (written at once).
    void toggleFullScreen();

private:
    GLWindow& mWindow;
    UserDefaults& mDefaults;
};

} // namespace Platform
