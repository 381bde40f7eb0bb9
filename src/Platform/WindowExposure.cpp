/*
 * Narrows the events it is handed down to SDL's exposed notice for its own window, and calls the
 * handler directly from there.
 */
#include "Platform/WindowExposure.h"

#include <SDL.h>

#include "Platform/GLWindow.h"

namespace Platform {

void WindowExposure::handleEvent(const SDL_Event& event)
{
    if (event.type != SDL_WINDOWEVENT || event.window.event != SDL_WINDOWEVENT_EXPOSED || !mHandler) return;
    SDL_Window* window = mWindow.getSdlWindow();
    if (window == nullptr || event.window.windowID != SDL_GetWindowID(window)) return;
    mHandler();
}

} // namespace Platform
