#include "Platform/SdlSystem.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <SDL.h>

#include "Orvane/IO/Log.h"

namespace Platform {

SdlSystem::SdlSystem()
{
    // Mouse and touch are told apart by the input mapping: no synthesised
    // copies of one as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The click that gives the window the focus back is a click like any
    // other: SDL would drop a press that comes with the focus, and a player
    // back from another program would have to click every button twice.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("cannot start the window system: ") + SDL_GetError());
    }
    // A window without a display never has the focus, and SDL passes a
    // controller's input only to a window that has: headless (scripted) runs
    // hear their controllers anyway. On a desktop a game in the background
    // leaves the controller to the program in front.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    mGameControllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!mGameControllers) Orvane::Log::warningf("SdlSystem: no game controllers: %s", SDL_GetError());
}

bool SdlSystem::hasDisplay() const
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::strstr(asked, driver) != nullptr;
}

SdlSystem::~SdlSystem()
{
    SDL_Quit();
}

} // namespace Platform
