#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "Orvane/ScreenManagement/GameCommand.h"
#include "Platform/CommandHandler.h"
#include "Platform/EventHandler.h"
#include "Platform/TextInput.h"

struct _SDL_GameController;

namespace Platform {

// The one place keys and game controller buttons become game commands:
//   Escape                       Back        controller B or Back
//   Return, keypad Enter         Confirm     controller A
//   P, Pause                     Pause       controller Start
//   Left, A / Right, D           Left/Right  d-pad, left stick
//   Up, W / Down, S              Up/Down     d-pad, left stick
//   Tab / Shift+Tab              NextControl / PreviousControl
//   [, Page Up / ], Page Down    PreviousItem / NextItem
//   Up, W                        Forward     controller A, right trigger
//   Down, S                      Reverse     controller X, left trigger
//   Space                        Transform   controller Y
//   E                            Balloon     left shoulder
//   Q                            Sticky      right shoulder
//   F11                          nothing: the window's full screen
//   any other key                Other
// Keys go by the letter they print (the key code), as the game's texts name
// them. The left stick pushed past half its travel holds that direction
// until it comes back under a quarter (it tilts as well, see Accelerometer). A command begins when the first key or button that gives it goes
// down and ends when the last one is let go. A key's repeats give nothing,
// nor do keys pressed with Ctrl, Alt or the system key (the desktop's
// shortcuts) or the modifier keys alone. While a text box has the keyboard
// the keys that type (letters, digits, space, punctuation) are the box's and
// give nothing. When the window loses the keyboard
// every held command ends (its releases would go elsewhere). Every game
// controller is opened as it is plugged in (SDL reports those present at the
// start as plugged in too) and dropped, with what it held, when unplugged.
class CommandInput : public EventHandler {
public:
    // A trigger holds its command from this much of its travel (of 32767),
    // and lets go below the lower mark, so a trigger resting near the mark
    // does not flicker.
    static constexpr int kTriggerDown = 16384;
    static constexpr int kTriggerUp = 8192;
    // The same marks for the left stick's directions, either way from its middle.
    static constexpr int kStickDown = 16384;
    static constexpr int kStickUp = 8192;

    using Commands = unsigned;  // a bit per command: 1 << command
    static constexpr Commands bit(Orvane::GameCommand command) { return 1u << static_cast<int>(command); }

    explicit CommandInput(CommandHandler& handler);
    ~CommandInput() override;

    CommandInput(const CommandInput&) = delete;
    CommandInput& operator=(const CommandInput&) = delete;

    void handleEvent(const SDL_Event& event) override;
    // The game's text boxes' keyboard (not owned; null: none).
    void setTextInput(const TextInput* input) { mTextInput = input; }
    // Ends every held command.
    void releaseAll();

    // What a key (SDL key code; Shift held or not) or a controller button
    // (SDL's button) gives.
    static Commands keyCommands(std::int32_t keyCode, bool shift = false);
    static Commands buttonCommands(int button);

    bool isHeld(Orvane::GameCommand command) const;
    std::size_t getControllerCount() const { return mControllers.size(); }

private:
    // Sources of commands: a key by its code, a controller's button or trigger.
    static std::int64_t _keySource(std::int32_t keyCode);
    static std::int64_t _buttonSource(std::int32_t controller, int button);
    static std::int64_t _triggerSource(std::int32_t controller, int axis);
    // A direction of the left stick: its axis and the way along it (-1, 1).
    static std::int64_t _stickSource(std::int32_t controller, int axis, int way);
    void _handleStick(const SDL_Event& event);
    void _press(std::int64_t source, Commands commands);
    void _release(std::int64_t source);
    void _handleKey(const SDL_Event& event);
    void _openController(int deviceIndex);
    void _closeController(std::int32_t instanceId);

    CommandHandler& mHandler;
    const TextInput* mTextInput = nullptr;
    std::map<std::int64_t, Commands> mHeldSources;
    std::array<int, Orvane::kGameCommandCount> mHolders{};  // sources holding each command
    std::map<std::int32_t, _SDL_GameController*> mControllers;  // by joystick instance id
};

} // namespace Platform
