/*
 * Turns SDL's keyboard and controller events into game commands that begin and end. handleEvent()
 * sorts the events, and each physical input gets a 64-bit source number that goes to _press() with
 * its commands and to _release() when it is let go. mHeldSources remembers what each source gave
 * when it went down, and mHolders counts the sources behind each command, so the handler hears of
 * the first press and the last release. The two must change together, which is why a lost focus or
 * an unplugged controller also goes through _release().
 */
#include "Platform/CommandInput.h"

#include <vector>

#include <SDL.h>

#include "Orvane/IO/Log.h"

namespace Platform {

using Orvane::GameCommand;

namespace {

// The kind fills the top byte of a source number, so a key, a button and an axis with equal values
// stay apart.
constexpr std::int64_t kKeyKind = 0;
constexpr std::int64_t kButtonKind = 1;
constexpr std::int64_t kTriggerKind = 2;
constexpr std::int64_t kStickKind = 3;

// The value must stay below 2^56 or it would run into the kind: key codes take 32 bits and
// controller parts 48.
std::int64_t sourceId(std::int64_t kind, std::int64_t value)
{
    return (kind << 56) | value;
}

// The instance id goes into bits 16 to 47 and the index below it: controller 2, button 3 gives
// 0x20003. Going through the unsigned type keeps a negative id from spreading its sign into the
// kind.
std::int64_t controllerPart(std::int32_t controller, int index)
{
    return (static_cast<std::int64_t>(static_cast<std::uint32_t>(controller)) << 16) | (index & 0xFFFF);
}

bool isModifier(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK: case SDLK_APPLICATION: case SDLK_MENU:
        return true;
    default:
        return false;
    }
}

} // namespace

CommandInput::CommandInput(CommandHandler& handler) : mHandler(handler) {}

// Held commands are not ended here, so an owner that needs their ends calls releaseAll() first.
CommandInput::~CommandInput()
{
    for (auto& controller : mControllers) SDL_GameControllerClose(controller.second);
}

CommandInput::Commands CommandInput::keyCommands(std::int32_t keyCode, bool shift)
{
    switch (keyCode) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return bit(GameCommand::Back);
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return bit(GameCommand::Confirm);
    case SDLK_p: case SDLK_PAUSE: return bit(GameCommand::Pause);
    case SDLK_LEFT: case SDLK_a: return bit(GameCommand::Left);
    case SDLK_RIGHT: case SDLK_d: return bit(GameCommand::Right);
    case SDLK_UP: case SDLK_w: return bit(GameCommand::Up) | bit(GameCommand::Forward);
    case SDLK_DOWN: case SDLK_s: return bit(GameCommand::Down) | bit(GameCommand::Reverse);
    case SDLK_SPACE: return bit(GameCommand::Transform);
    case SDLK_e: return bit(GameCommand::Balloon);
    case SDLK_q: return bit(GameCommand::Sticky);
    case SDLK_TAB: return bit(shift ? GameCommand::PreviousControl : GameCommand::NextControl);
    case SDLK_LEFTBRACKET: case SDLK_PAGEUP: return bit(GameCommand::PreviousItem);
    case SDLK_RIGHTBRACKET: case SDLK_PAGEDOWN: return bit(GameCommand::NextItem);
    case SDLK_F11: return 0u;  // the window's own: full screen (WindowPlacement)
    // A modifier must not count as Other, or the Shift of Shift+Tab would begin a command of its
    // own.
    default: return isModifier(keyCode) || keyCode == SDLK_UNKNOWN ? 0u : bit(GameCommand::Other);
    }
}

CommandInput::Commands CommandInput::buttonCommands(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return bit(GameCommand::Confirm) | bit(GameCommand::Forward);
    case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_BACK: return bit(GameCommand::Back);
    case SDL_CONTROLLER_BUTTON_X: return bit(GameCommand::Reverse);
    case SDL_CONTROLLER_BUTTON_Y: return bit(GameCommand::Transform);
    case SDL_CONTROLLER_BUTTON_START: return bit(GameCommand::Pause);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return bit(GameCommand::Balloon);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return bit(GameCommand::Sticky);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return bit(GameCommand::Up);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return bit(GameCommand::Down);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return bit(GameCommand::Left);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return bit(GameCommand::Right);
    default: return 0u;
    }
}

std::int64_t CommandInput::_keySource(std::int32_t keyCode)
{
    return sourceId(kKeyKind, static_cast<std::uint32_t>(keyCode));
}

std::int64_t CommandInput::_buttonSource(std::int32_t controller, int button)
{
    return sourceId(kButtonKind, controllerPart(controller, button));
}

std::int64_t CommandInput::_triggerSource(std::int32_t controller, int axis)
{
    return sourceId(kTriggerKind, controllerPart(controller, axis));
}

std::int64_t CommandInput::_stickSource(std::int32_t controller, int axis, int way)
{
    // Each way along an axis has its own number, so both can be tracked separately: axis 1 gives 2
    // for way -1 and 3 for way 1.
    return sourceId(kStickKind, controllerPart(controller, 2 * axis + (way > 0 ? 1 : 0)));
}

bool CommandInput::isHeld(GameCommand command) const
{
    const auto index = static_cast<std::size_t>(command);
    return index < mHolders.size() && mHolders[index] > 0;
}

void CommandInput::_press(std::int64_t from, Commands commands)
{
    // Triggers and sticks keep reporting while they are held, and a source already recorded must
    // not raise the counts again. A source without commands is not recorded, so its release finds
    // nothing.
    if (commands == 0 || mHeldSources.count(from) != 0) return;
    mHeldSources[from] = commands;
    for (int c = 0; c < Orvane::kGameCommandCount; ++c) {
        if ((commands & (1u << c)) == 0) continue;
        // With W and the Up arrow both down, the count for Up goes 0, 1, 2: it begins once, and
        // ends only when the second key is let go.
        if (mHolders[static_cast<std::size_t>(c)]++ == 0) mHandler.commandBegan(static_cast<GameCommand>(c));
    }
}

void CommandInput::_release(std::int64_t from)
{
    const auto held = mHeldSources.find(from);
    if (held == mHeldSources.end()) return;
    // The commands come from the record, not from the key map: Tab pressed with Shift and let go
    // without it must still end PreviousControl, not NextControl.
    const Commands commands = held->second;
    // Erased before the handler is told, so a nested release of the same source does nothing.
    mHeldSources.erase(held);
    for (int c = 0; c < Orvane::kGameCommandCount; ++c) {
        if ((commands & (1u << c)) == 0) continue;
        if (--mHolders[static_cast<std::size_t>(c)] == 0) mHandler.commandEnded(static_cast<GameCommand>(c));
    }
}

void CommandInput::releaseAll()
{
    // A handler may act on an end: walk a copy of the sources.
    std::vector<std::int64_t> sources;
    for (const auto& held : mHeldSources) sources.push_back(held.first);
    // A source that a handler has released in the meantime is no longer in the map, and _release()
    // passes over it.
    for (std::int64_t from : sources) _release(from);
}

void CommandInput::_handleKey(const SDL_Event& event)
{
    const std::int32_t key = event.key.keysym.sym;
    if (event.type == SDL_KEYUP) {
        // Releases come before the filters below: a key that went down plainly must still end its
        // command if Ctrl is held or a text box has opened since.
        _release(_keySource(key));
        return;
    }
    if (event.key.repeat != 0) return;
    if ((event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return;
    // The range is printable ASCII, so Return, Escape, Tab and the arrows still give commands
    // while a text box has the keyboard.
    if (mTextInput != nullptr && mTextInput->getSink() != nullptr && key >= SDLK_SPACE && key < SDLK_DELETE) return;
    _press(_keySource(key), keyCommands(key, (event.key.keysym.mod & KMOD_SHIFT) != 0));
}

void CommandInput::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        _handleKey(event);
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
        return;
    case SDL_CONTROLLERDEVICEADDED:
        // In this event the field is a device index; in the other controller events it is the
        // instance id.
        _openController(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        _closeController(event.cdevice.which);
        return;
    case SDL_CONTROLLERBUTTONDOWN:
        // A controller that is not open is refused, because _closeController() returns early for
        // it and could not end what it held.
        if (mControllers.count(event.cbutton.which) == 0) return;
        _press(_buttonSource(event.cbutton.which, event.cbutton.button), buttonCommands(event.cbutton.button));
        return;
    case SDL_CONTROLLERBUTTONUP:
        _release(_buttonSource(event.cbutton.which, event.cbutton.button));
        return;
    case SDL_CONTROLLERAXISMOTION: {
        const int axis = event.caxis.axis;
        if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) {
            _handleStick(event);
            return;
        }
        if (axis != SDL_CONTROLLER_AXIS_TRIGGERLEFT && axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return;
        if (mControllers.count(event.caxis.which) == 0) return;
        const std::int64_t from = _triggerSource(event.caxis.which, axis);
        // Between the two marks nothing changes: a trigger pulled to 20000 and eased to 10000
        // stays held, while one that only reaches 10000 does not begin.
        if (event.caxis.value >= kTriggerDown) {
            _press(from, bit(axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? GameCommand::Forward : GameCommand::Reverse));
        } else if (event.caxis.value < kTriggerUp) {
            _release(from);
        }
        return;
    }
    default:
        return;
    }
}

void CommandInput::_handleStick(const SDL_Event& event)
{
    if (mControllers.count(event.caxis.which) == 0) return;
    const int axis = event.caxis.axis;
    const bool across = axis == SDL_CONTROLLER_AXIS_LEFTX;
    const int value = event.caxis.value;
    // The way let go ends before the other begins: a flick across never holds both.
    for (int way : {-1, 1}) {
        // Multiplying by the way measures the travel in that direction: -20000 counts as 20000 for
        // way -1 and as -20000 for way 1, so only way 1 is released.
        if (way * value < kStickUp) _release(_stickSource(event.caxis.which, axis, way));
    }
    for (int way : {-1, 1}) {
        if (way * value < kStickDown) continue;
        // SDL's vertical axis grows downwards, so the positive way is Down.
        const GameCommand command = across ? (way > 0 ? GameCommand::Right : GameCommand::Left)
                                           : (way > 0 ? GameCommand::Down : GameCommand::Up);
        _press(_stickSource(event.caxis.which, axis, way), bit(command));
    }
}

void CommandInput::_openController(int deviceIndex)
{
    // Device indices shift as devices come and go, while the instance id stays and is what later
    // events carry, so the map uses the id. It is negative when the index is not valid, and a
    // device already open is not opened twice.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || mControllers.count(id) != 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        Orvane::Log::warningf("a game controller cannot be used: %s", SDL_GetError());
        return;
    }
    mControllers[id] = controller;
    const char* name = SDL_GameControllerName(controller);
    Orvane::Log::infof("game controller in: %s", name != nullptr ? name : "(no name)");
}

void CommandInput::_closeController(std::int32_t instanceId)
{
    const auto it = mControllers.find(instanceId);
    if (it == mControllers.end()) return;
    // What it held ends with it: its releases will never come.
    std::vector<std::int64_t> sources;
    for (const auto& held : mHeldSources) {
        // Takes a source number apart again: the kind from the top byte, the instance id from bits
        // 16 to 47. Keys have to be left out by kind, since a plain letter's code has 0 in those
        // bits and would match controller 0.
        const std::int64_t kind = held.first >> 56;
        const auto controller = static_cast<std::int32_t>(static_cast<std::uint32_t>((held.first >> 16) & 0xFFFFFFFF));
        if (kind != kKeyKind && controller == instanceId) sources.push_back(held.first);
    }
    // Released in a second pass, because _release() erases from the map walked above.
    for (std::int64_t from : sources) _release(from);
    SDL_GameControllerClose(it->second);
    mControllers.erase(it);
    Orvane::Log::info("game controller out");
}

} // namespace Platform
