/*
 * Reports the game window's X11 id, position and size to the helper, once from the constructor and
 * again on the window events that can change them. Both routes go through update(), which reads
 * the current values from SDL instead of taking them from the event.
 */
#include "Platform/DesktopWindowFollower.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "Platform/DesktopHelper.h"

namespace Platform {

DesktopWindowFollower::DesktopWindowFollower(SDL_Window* window, DesktopHelper& helper)
    : mWindow(window), mHelper(helper)
{
    update();
}

void DesktopWindowFollower::handleEvent(const SDL_Event& event)
{
    if (event.type != SDL_WINDOWEVENT || SDL_GetWindowFromID(event.window.windowID) != mWindow) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
        update();
        break;
    default:
        break;
    }
}

void DesktopWindowFollower::update()
{
    if (mWindow == nullptr) return;
    // Stays 0 when the window is not an X11 one.
    unsigned long xid = 0;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand.
    SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (SDL_GetWindowWMInfo(mWindow, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        xid = static_cast<unsigned long>(info.info.x11.window);
#endif
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(mWindow, &x, &y);
    SDL_GetWindowSize(mWindow, &width, &height);
    mHelper.setGameWindow(xid, x, y, width, height);
}

} // namespace Platform
