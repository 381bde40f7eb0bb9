// Keys and game controllers as game commands: a command begins with the
// first key or button that gives it and ends with the last, the window's lost
// focus and an unplugged controller end what they held, and the desktop's
// shortcuts give nothing. The controllers are SDL's own virtual ones, so
// their events come through SDL's game controller layer as a real pad's do.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "Platform/Accelerometer.h"
#include "Platform/CommandInput.h"
#include "Platform/FakeClock.h"
#include "Platform/SyntheticEvents.h"
#include "Platform/TextInput.h"
#include "Platform/TimerQueue.h"
#include "SdlEvents.h"

namespace CommandInputTests {

using Orvane::GameCommand;
using namespace sdl_events;

namespace {

// "+" and the command's number for a beginning, "-" for an end.
struct Recorder : Platform::CommandHandler {
    std::vector<std::string> heard;
    void commandBegan(GameCommand c) override { heard.push_back("+" + std::to_string(static_cast<int>(c))); }
    void commandEnded(GameCommand c) override { heard.push_back("-" + std::to_string(static_cast<int>(c))); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
};

std::string on(GameCommand c)
{
    return "+" + std::to_string(static_cast<int>(c));
}

std::string off(GameCommand c)
{
    return "-" + std::to_string(static_cast<int>(c));
}

SDL_Event keyWith(Uint32 type, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0)
{
    SDL_Event e = key(type, sym);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

class CommandInputTest : public Queue {
protected:
    Recorder recorder;
    Platform::CommandInput input{recorder};
};

// With the game controller layer: a window-less test never has the focus,
// so the controllers are heard in the background, as headless runs hear them.
class ControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override
    {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { Platform::SyntheticEvents::unplugController(); }
    // SDL turns the virtual device's new state into events as it pumps.
    void settle(Platform::EventHandler& handler)
    {
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            pump(handler);
        }
    }

    Recorder recorder;
    Platform::CommandInput input{recorder};
};

} // namespace

TEST_F(CommandInputTest, TheKeysOfTheGameGiveTheirCommands)
{
    struct Case {
        SDL_Keycode key;
        std::vector<GameCommand> commands;
    };
    const std::vector<Case> cases = {
        {SDLK_UP, {GameCommand::Up, GameCommand::Forward}},  {SDLK_w, {GameCommand::Up, GameCommand::Forward}},
        {SDLK_DOWN, {GameCommand::Down, GameCommand::Reverse}}, {SDLK_s, {GameCommand::Down, GameCommand::Reverse}},
        {SDLK_ESCAPE, {GameCommand::Back}},   {SDLK_p, {GameCommand::Pause}},   {SDLK_RETURN, {GameCommand::Confirm}},
        {SDLK_KP_ENTER, {GameCommand::Confirm}}, {SDLK_SPACE, {GameCommand::Transform}},
        {SDLK_LEFT, {GameCommand::Left}},     {SDLK_RIGHT, {GameCommand::Right}},
        {SDLK_a, {GameCommand::Left}},        {SDLK_d, {GameCommand::Right}},
        {SDLK_e, {GameCommand::Balloon}},     {SDLK_q, {GameCommand::Sticky}},  {SDLK_F5, {GameCommand::Other}},
        {SDLK_TAB, {GameCommand::NextControl}},
        {SDLK_LEFTBRACKET, {GameCommand::PreviousItem}}, {SDLK_PAGEUP, {GameCommand::PreviousItem}},
        {SDLK_RIGHTBRACKET, {GameCommand::NextItem}},    {SDLK_PAGEDOWN, {GameCommand::NextItem}},
        {SDLK_LSHIFT, {}},  // a modifier alone is no key of the game
        {SDLK_F11, {}},     // the window's: full screen, not a key skipping a countdown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        push(key(SDL_KEYDOWN, c.key));
        pump(input);
        std::vector<std::string> began, ended;
        for (GameCommand g : c.commands) began.push_back(on(g));
        for (GameCommand g : c.commands) ended.push_back(off(g));
        EXPECT_EQ(recorder.take(), began);
        push(key(SDL_KEYUP, c.key));
        pump(input);
        EXPECT_EQ(recorder.take(), ended);
    }
}

TEST_F(CommandInputTest, ACommandHeldByTwoKeysEndsWithTheLastOneAndRepeatsAndShortcutsGiveNothing)
{
    push(key(SDL_KEYDOWN, SDLK_UP));
    push(keyWith(SDL_KEYDOWN, SDLK_UP, 0, 1));  // the key's repeat
    push(key(SDL_KEYDOWN, SDLK_w));
    push(key(SDL_KEYUP, SDLK_UP));
    pump(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Up), on(GameCommand::Forward)}));
    EXPECT_TRUE(input.isHeld(GameCommand::Forward)) << "W still holds it";
    push(key(SDL_KEYUP, SDLK_w));
    pump(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{off(GameCommand::Up), off(GameCommand::Forward)}));

    // The desktop's shortcuts (Ctrl+Q, Alt+Return, the system key's) are not the game's.
    for (Uint16 mod : {KMOD_LCTRL, KMOD_RALT, KMOD_LGUI}) {
        push(keyWith(SDL_KEYDOWN, SDLK_q, mod));
        push(keyWith(SDL_KEYDOWN, SDLK_RETURN, mod));
        push(keyWith(SDL_KEYUP, SDLK_q, mod));
        push(keyWith(SDL_KEYUP, SDLK_RETURN, mod));
    }
    pump(input);
    EXPECT_TRUE(recorder.take().empty());
    // Shift is no shortcut: a capital letter is the same key.
    push(keyWith(SDL_KEYDOWN, SDLK_e, KMOD_LSHIFT));
    pump(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Balloon)}));
}

TEST_F(CommandInputTest, ShiftTabStepsBackAndWhileATextBoxHasTheKeyboardTheKeysThatTypeGiveNothing)
{
    push(keyWith(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT));
    push(keyWith(SDL_KEYUP, SDLK_TAB, KMOD_LSHIFT));
    pump(input);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{on(GameCommand::PreviousControl), off(GameCommand::PreviousControl)}));

    struct Box : Platform::TextInputSink {
        void insertText(const std::string&) override {}
        void deleteBackward() override {}
        void returnPressed() override {}
    } box;
    Platform::TextInput typing;
    typing.setSink(&box);
    input.setTextInput(&typing);
    // Letters, space and brackets type; the arrows, Return, Escape and Tab stay the game's.
    for (SDL_Keycode typed : {SDLK_w, SDLK_a, SDLK_p, SDLK_SPACE, SDLK_LEFTBRACKET, SDLK_1}) {
        push(key(SDL_KEYDOWN, typed));
        push(key(SDL_KEYUP, typed));
    }
    pump(input);
    EXPECT_TRUE(recorder.take().empty());
    push(key(SDL_KEYDOWN, SDLK_RETURN));
    push(key(SDL_KEYDOWN, SDLK_LEFT));
    push(key(SDL_KEYDOWN, SDLK_TAB));
    pump(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Confirm), on(GameCommand::Left),
                                                         on(GameCommand::NextControl)}));
    // The box gone, a letter is the game's again.
    typing.setSink(nullptr);
    push(key(SDL_KEYDOWN, SDLK_e));
    pump(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Balloon)}));
    input.setTextInput(nullptr);
}

TEST_F(CommandInputTest, AltReturnMakesTheWindowFullScreenWithoutAnsweringTheTextBox)
{
    struct Box : Platform::TextInputSink {
        int answers = 0;
        void insertText(const std::string&) override {}
        void deleteBackward() override {}
        void returnPressed() override { ++answers; }
    } box;
    Platform::TextInput typing;
    typing.setSink(&box);
    input.setTextInput(&typing);
    // Alt+Return (either Alt, either Return) is the window's; Return alone is the box's OK.
    for (const auto& [sym, mod] : {std::pair<SDL_Keycode, Uint16>{SDLK_RETURN, KMOD_LALT},
                                   {SDLK_RETURN, KMOD_RALT}, {SDLK_KP_ENTER, KMOD_LALT}}) {
        push(keyWith(SDL_KEYDOWN, sym, mod));
        push(keyWith(SDL_KEYUP, sym, mod));
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        typing.handleEvent(e);
        input.handleEvent(e);
    }
    EXPECT_EQ(box.answers, 0) << "the name is not taken half typed";
    EXPECT_TRUE(recorder.take().empty());
    push(key(SDL_KEYDOWN, SDLK_RETURN));
    pump(typing);
    EXPECT_EQ(box.answers, 1);
    input.setTextInput(nullptr);
}

TEST_F(CommandInputTest, KeysHeldWhenTheWindowLosesTheKeyboardAreLetGo)
{
    push(key(SDL_KEYDOWN, SDLK_UP));
    push(key(SDL_KEYDOWN, SDLK_e));
    pump(input);
    recorder.take();
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    pump(input);
    const std::vector<std::string> heard = recorder.take();
    EXPECT_EQ(heard.size(), 3u);
    for (GameCommand c : {GameCommand::Up, GameCommand::Forward, GameCommand::Balloon}) {
        EXPECT_NE(std::find(heard.begin(), heard.end(), off(c)), heard.end()) << static_cast<int>(c);
        EXPECT_FALSE(input.isHeld(c));
    }
    // Their releases went to another window; one that comes late changes nothing,
    // and the same key pressed again begins again.
    push(key(SDL_KEYUP, SDLK_UP));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(key(SDL_KEYDOWN, SDLK_UP));
    pump(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Up), on(GameCommand::Forward)}));
}

TEST_F(ControllerTest, AVirtualControllerIsAGameControllerWhoseButtonsGiveTheirCommands)
{
    ASSERT_TRUE(Platform::SyntheticEvents::plugController());
    ASSERT_EQ(SDL_NumJoysticks(), 1);
    ASSERT_TRUE(SDL_IsGameController(0)) << "SDL maps the virtual device as a game controller";
    settle(input);
    ASSERT_EQ(input.getControllerCount(), 1u) << "taken as it was plugged in";

    struct Case {
        const char* button;
        std::vector<GameCommand> commands;
    };
    const std::vector<Case> cases = {
        {"a", {GameCommand::Confirm, GameCommand::Forward}}, {"b", {GameCommand::Back}},
        {"x", {GameCommand::Reverse}},   {"y", {GameCommand::Transform}},     {"start", {GameCommand::Pause}},
        {"back", {GameCommand::Back}},   {"leftshoulder", {GameCommand::Balloon}},
        {"rightshoulder", {GameCommand::Sticky}}, {"dpleft", {GameCommand::Left}}, {"dpright", {GameCommand::Right}},
        {"guide", {}},  // the system's own button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(Platform::SyntheticEvents::setControllerButton(c.button, true));
        settle(input);
        std::vector<std::string> began, ended;
        for (GameCommand g : c.commands) began.push_back(on(g));
        for (GameCommand g : c.commands) ended.push_back(off(g));
        EXPECT_EQ(recorder.take(), began);
        ASSERT_TRUE(Platform::SyntheticEvents::setControllerButton(c.button, false));
        settle(input);
        EXPECT_EQ(recorder.take(), ended);
    }
}

TEST_F(ControllerTest, TriggersDriveFromHalfTheirTravelAndLetGoBelowAQuarter)
{
    ASSERT_TRUE(Platform::SyntheticEvents::plugController());
    settle(input);
    const std::vector<std::pair<int, std::vector<std::string>>> steps = {
        {12000, {}},  // short of the mark
        {20000, {on(GameCommand::Forward)}},
        {10000, {}},  // eased off, not let go: no flicker
        {4000, {off(GameCommand::Forward)}},
    };
    for (const auto& [value, heard] : steps) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(Platform::SyntheticEvents::setControllerAxis("righttrigger", value));
        settle(input);
        EXPECT_EQ(recorder.take(), heard);
    }
    ASSERT_TRUE(Platform::SyntheticEvents::setControllerAxis("lefttrigger", 32767));
    settle(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Reverse)}));
}

TEST_F(ControllerTest, TheLeftStickHoldsTheArrowThatWayFromHalfItsTravelAndLetsGoBelowAQuarter)
{
    ASSERT_TRUE(Platform::SyntheticEvents::plugController());
    settle(input);
    struct Step {
        const char* axis;
        int value;
        std::vector<std::string> heard;
    };
    const std::vector<Step> steps = {
        {"leftx", 12000, {}},  // short of the mark
        {"leftx", 20000, {on(GameCommand::Right)}},
        {"leftx", 10000, {}},  // eased off, not let go
        {"leftx", -20000, {off(GameCommand::Right), on(GameCommand::Left)}},
        {"leftx", 0, {off(GameCommand::Left)}},
        {"lefty", 30000, {on(GameCommand::Down)}},  // down the stick is down the screen
        {"lefty", -30000, {off(GameCommand::Down), on(GameCommand::Up)}},
        {"rightx", 30000, {}},  // the other stick is no arrow
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.axis) + " " + std::to_string(s.value));
        ASSERT_TRUE(Platform::SyntheticEvents::setControllerAxis(s.axis, s.value));
        settle(input);
        EXPECT_EQ(recorder.take(), s.heard);
    }
    // Unplugged while pushed up, the arrow is let go.
    ASSERT_TRUE(Platform::SyntheticEvents::unplugController());
    settle(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{off(GameCommand::Up)}));
}

TEST_F(ControllerTest, AControllerUnpluggedLetsGoOfWhatItHeldAndOnePluggedInLaterIsTaken)
{
    ASSERT_TRUE(Platform::SyntheticEvents::plugController());
    settle(input);
    ASSERT_TRUE(Platform::SyntheticEvents::setControllerButton("a", true));
    ASSERT_TRUE(Platform::SyntheticEvents::setControllerAxis("lefttrigger", 32767));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));  // a key held meanwhile stays held
    settle(input);
    recorder.take();
    ASSERT_TRUE(Platform::SyntheticEvents::unplugController());
    settle(input);
    std::vector<std::string> heard = recorder.take();
    std::sort(heard.begin(), heard.end());
    std::vector<std::string> expected = {off(GameCommand::Confirm), off(GameCommand::Forward),
                                         off(GameCommand::Reverse)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(input.getControllerCount(), 0u);
    EXPECT_TRUE(input.isHeld(GameCommand::Back));

    ASSERT_TRUE(Platform::SyntheticEvents::plugController());
    settle(input);
    EXPECT_EQ(input.getControllerCount(), 1u) << "plugged in while the game runs";
    ASSERT_TRUE(Platform::SyntheticEvents::setControllerButton("start", true));
    settle(input);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{on(GameCommand::Pause)}));
}

// A controller pulled out while its trigger drives may tell nothing of the
// trigger first (SDL zeroes its axes as it goes, a real pad's last report
// may be lost): the removal alone ends the drive.
TEST_F(ControllerTest, AControllerPulledOutWithItsTriggerHeldEndsTheDriveWithNoWordOfTheTrigger)
{
    ASSERT_TRUE(Platform::SyntheticEvents::plugController());
    settle(input);
    for (const char* trigger : {"righttrigger", "lefttrigger"}) {
        ASSERT_TRUE(Platform::SyntheticEvents::setControllerAxis(trigger, 30000));
    }
    settle(input);
    ASSERT_TRUE(input.isHeld(GameCommand::Forward));
    ASSERT_TRUE(input.isHeld(GameCommand::Reverse));
    recorder.take();

    ASSERT_TRUE(Platform::SyntheticEvents::unplugController());
    SDL_PumpEvents();
    // Whatever the axes said on the way out is lost.
    SDL_FlushEvent(SDL_CONTROLLERAXISMOTION);
    SDL_FlushEvent(SDL_JOYAXISMOTION);
    settle(input);
    std::vector<std::string> heard = recorder.take();
    std::sort(heard.begin(), heard.end());
    std::vector<std::string> expected = {off(GameCommand::Forward), off(GameCommand::Reverse)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(input.isHeld(GameCommand::Forward)) << "the car drives on";
    EXPECT_FALSE(input.isHeld(GameCommand::Reverse));
    EXPECT_EQ(input.getControllerCount(), 0u);
}

TEST_F(ControllerTest, TheTiltGoesOverToAnotherControllerWhenItsOwnIsUnplugged)
{
    Platform::FakeClock clock{1000000000};
    Platform::TimerQueue timers{clock};
    Platform::Accelerometer accelerometer{timers};
    const auto plug = [] {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    };
    SDL_Joystick* first = plug();
    SDL_Joystick* second = plug();
    ASSERT_NE(first, nullptr) << SDL_GetError();
    ASSERT_NE(second, nullptr) << SDL_GetError();
    settle(accelerometer);

    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    settle(accelerometer);
    EXPECT_EQ(accelerometer.getSource(), Platform::Accelerometer::Source::Keys) << "only the first one tilts";

    const SDL_JoystickID firstId = SDL_JoystickInstanceID(first);
    SDL_JoystickClose(first);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == firstId) SDL_JoystickDetachVirtual(i);
    }
    settle(accelerometer);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 0);
    settle(accelerometer);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    settle(accelerometer);
    EXPECT_EQ(accelerometer.getSource(), Platform::Accelerometer::Source::Stick) << "the second one tilts now";
    EXPECT_GT(accelerometer.sample().y, 0.4);

    const SDL_JoystickID secondId = SDL_JoystickInstanceID(second);
    SDL_JoystickClose(second);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == secondId) SDL_JoystickDetachVirtual(i);
    }
    settle(accelerometer);
}

} // namespace CommandInputTests
