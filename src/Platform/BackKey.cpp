#include "Platform/BackKey.h"

#include <SDL.h>

namespace Platform {

void BackKey::handleEvent(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0 || event.key.keysym.sym != SDLK_ESCAPE) return;
    // The handler may drop this key's owner: call a copy.
    const std::function<void()> handler = mHandler;
    if (handler) handler();
}

} // namespace Platform
