#include "Platform/SyntheticEvents.h"

#include <SDL.h>

namespace Platform {

void SyntheticEvents::pushKey(bool down, const std::string& keyName)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDL_GetKeyFromName(keyName.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromName(keyName.c_str());
    SDL_PushEvent(&e);
}

void SyntheticEvents::pushQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace Platform
