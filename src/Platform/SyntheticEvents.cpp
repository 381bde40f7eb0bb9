/*
 * Builds SDL events by hand and pushes them onto SDL's queue, and drives a virtual joystick
 * through one handle shared by the whole file. Key, text, quit and focus events need no setup.
 * Controller calls depend on that handle: plugController stores it, unplugController clears it,
 * and the two setters return false while it is null. Controller input is not pushed as events; it
 * is written to the virtual device, and SDL reports the change when it next updates its joysticks.
 */
#include "Platform/SyntheticEvents.h"

#include <algorithm>

#include <SDL.h>

#include "Orvane/IO/Log.h"

namespace Platform {

namespace {

// The virtual controller plugged in, opened to be moved; null while none is.
SDL_Joystick* gController = nullptr;

} // namespace

void SyntheticEvents::pushKey(bool down, const std::string& keyName)
{
    // Fields not set here stay zero, so the key carries no modifiers: a pushed "V" is not Ctrl+V
    // to a handler that reads keysym.mod, even after a pushed "Left Ctrl".
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDL_GetKeyFromName(keyName.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromName(keyName.c_str());
    SDL_PushEvent(&e);
}

void SyntheticEvents::pushText(const std::string& text)
{
    // A piece never ends inside a character.
    constexpr std::size_t room = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    for (std::size_t at = 0; at < text.size();) {
        // Takes as many bytes as fit, then steps back while the byte after the cut is a UTF-8
        // continuation byte (10xxxxxx). With 40 bytes, 31 of room and a two-byte character at
        // offsets 30 and 31, n drops from 31 to 30 and the next piece carries the last 10.
        std::size_t n = std::min(room, text.size() - at);
        while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
        // Reached only with malformed text, a run of continuation bytes longer than the room.
        // Without this exit, at would stop advancing and the loop would never end.
        if (n == 0) break;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // copy() writes no terminator; the zeroed event and the byte kept back from the room
        // supply it.
        text.copy(e.text.text, n, at);
        SDL_PushEvent(&e);
        at += n;
    }
}

void SyntheticEvents::pushQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void SyntheticEvents::pushFocus(bool gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

bool SyntheticEvents::plugController()
{
    // Plugging in twice succeeds and keeps the device already there.
    if (gController != nullptr) return true;
    // One axis and one button for each of SDL's controller enum values, and no hats, so the
    // setters can use those values directly as device indices.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) {
        Orvane::Log::errorf("the script's controller cannot be plugged in: %s", SDL_GetError());
        return false;
    }
    gController = SDL_JoystickOpen(index);
    if (gController == nullptr) {
        Orvane::Log::errorf("the script's controller cannot be opened: %s", SDL_GetError());
        // Otherwise a device would stay attached with no handle through which to move or remove
        // it.
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    // Its triggers rest let go, as a real pad's do (a device axis at 0 would read half pressed).
    setControllerAxis("lefttrigger", 0);
    setControllerAxis("righttrigger", 0);
    return true;
}

bool SyntheticEvents::unplugController()
{
    if (gController == nullptr) return false;
    // The id has to be read before the close, which invalidates the handle. Detaching takes a
    // device index, and indices shift as controllers come and go, so the loop looks up the current
    // one by id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(gController);
    SDL_JoystickClose(gController);
    gController = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return SDL_JoystickDetachVirtual(i) == 0;
    }
    return false;
}

bool SyntheticEvents::isControllerButtonName(const std::string& name)
{
    return SDL_GameControllerGetButtonFromString(name.c_str()) != SDL_CONTROLLER_BUTTON_INVALID;
}

bool SyntheticEvents::isControllerAxisName(const std::string& name)
{
    return SDL_GameControllerGetAxisFromString(name.c_str()) != SDL_CONTROLLER_AXIS_INVALID;
}

bool SyntheticEvents::setControllerButton(const std::string& name, bool down)
{
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    // The virtual controller's buttons are numbered as SDL's controller buttons.
    if (gController == nullptr || button == SDL_CONTROLLER_BUTTON_INVALID) return false;
    return SDL_JoystickSetVirtualButton(gController, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SyntheticEvents::setControllerAxis(const std::string& name, int value)
{
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (gController == nullptr || axis == SDL_CONTROLLER_AXIS_INVALID) return false;
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const int low = trigger ? 0 : -32768;
    // The clamp also keeps the doubling below within Sint16: a trigger at 0 becomes -32767, 16384
    // becomes 1 and 32767 stays 32767.
    const int clamped = value < low ? low : value > 32767 ? 32767 : value;
    // SDL reads a trigger's whole device travel (-32768 to 32767) as 0 to 32767.
    const int device = trigger ? clamped * 2 - 32767 : clamped;
    return SDL_JoystickSetVirtualAxis(gController, axis, static_cast<Sint16>(device)) == 0;
}

} // namespace Platform
