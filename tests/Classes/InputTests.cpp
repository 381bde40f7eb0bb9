/*
 * Queues synthetic SDL events, lets the shell's loop run single turns, and compares what the
 * recording screen wrote to the journal with the expected entries. Small helpers build zeroed
 * events for the mouse, fingers, keys and loss of focus, and a filter drops the frame entries so
 * that just the input is compared. The tests first push a screen, start up without the splash and
 * let the controller appear, and then send input. Where time matters, the test moves the fixture's
 * clock itself.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "Platform/CommandInput.h"
#include "ShellFixture.h"

namespace InputTests {

using Orvane::ScreenManager;
using namespace shell;

namespace {

// SDL copies the event into its queue, so the local may go afterwards. A result of 1 means queued;
// an event dropped by a filter gives 0 and fails here too.
void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// SDL_Event is a union in which motion and button events keep x and y at different offsets, so the
// coordinates must go into the member that fits the type.
SDL_Event mouse(Uint32 type, int x, int y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, unlike the window units of the
// mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event focusLost()
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

// The journal without the frame entries.
std::vector<std::string> inputOnly(std::vector<std::string> log)
{
    // rfind with position 0 is a prefix test, so update and draw entries go whatever values follow
    // the word, while "present" must match whole.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& s) {
                                 return s.rfind("update", 0) == 0 || s.rfind("draw", 0) == 0 || s == "present";
                             }),
              log.end());
    return log;
}

} // namespace

TEST_F(ShellTest, TouchesReachTheTopScreenInOrderWithStableFingerIds)
{
    ScreenManager::pushScreen(new RecordingScreen(), false);
    startUpWithoutSplash();
    controller->viewWillAppear();
    loop.setAfterFrame([&](std::uint64_t) { clock.advance(1.0 / 60.0); });

    // The window is 960 x 640: two window units a point.
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    push(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    // On 480 x 320 points, 0.25 and 0.75 become 120,240. This is the third touch down, so it gets
    // index 2.
    push(finger(SDL_FINGERDOWN, 78, 0.25f, 0.75f));
    loop.runOnce(false);
    push(mouse(SDL_MOUSEMOTION, 110, 210));
    push(finger(SDL_FINGERMOTION, 78, 0.5f, 1.0f));
    push(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    loop.runOnce(false);
    // Finger 77 has gone up and freed index 1, so the new finger takes that and not 3.
    push(finger(SDL_FINGERDOWN, 79, 1.0f, 0.0f));
    push(focusLost());
    loop.runOnce(false);

    EXPECT_EQ(inputOnly(take()),
              (Log{"down 0 50,100", "down 1 240,160", "down 2 120,240", "move 0 55,105 <-50,100",
                   "move 2 240,320 <-120,240", "up 1 240,160", "down 1 480,0",
                   // focus lost: every finger still down ends where it was
                   "up 0 55,105", "up 2 240,320", "up 1 480,0"}));
}

TEST_F(ShellTest, TiltReachesTheScreensThirtyTimesASecond)
{
    ScreenManager::pushScreen(new RecordingScreen(), false);
    startUpWithoutSplash();
    controller->viewWillAppear();
    SDL_Event right;
    SDL_zero(right);
    right.type = SDL_KEYDOWN;
    right.key.keysym.sym = SDLK_RIGHT;
    push(right);
    // Just over a second: the readings come every 1/30 s in single precision, a hair longer.
    for (int ms = 0; ms < 1010; ++ms) {
        // Thirty readings need about 1.0 s and the next would come near 1.033 s, so 1010 steps of
        // 1 ms hold exactly 30.
        loop.runOnce(false);
        clock.advance(0.001);
    }
    const Log tilts = inputOnly(take());
    ASSERT_EQ(tilts.size(), 30u);
    EXPECT_EQ(tilts.front().rfind("tilt 0,", 0), 0u) << tilts.front();
    EXPECT_EQ(tilts.back(), "tilt 0," + number(static_cast<float>(std::sin(Platform::Accelerometer::kMaxTiltRadians))) +
                                "," + number(static_cast<float>(-std::cos(Platform::Accelerometer::kMaxTiltRadians))));

    // The right key is still held, and 200 ms would have room for about six readings, so an empty
    // journal shows that the stop works.
    controller->stopAccelerometer();
    for (int ms = 0; ms < 200; ++ms) {
        loop.runOnce(false);
        clock.advance(0.001);
    }
    EXPECT_TRUE(inputOnly(take()).empty());
}

TEST_F(ShellTest, KeysReachTheTopScreenAsCommandsButNotUnderAPageWhichHasItsOwnEscape)
{
    ScreenManager::pushScreen(new RecordingScreen(), false);
    startUpWithoutSplash();
    controller->viewWillAppear();
    Platform::CommandInput commands(*view);
    loop.addEventHandler(&commands);
    const auto commandsOnly = [this] {
        Log log = inputOnly(take());
        log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("command", 0) != 0; }),
                  log.end());
        return log;
    };

    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    loop.runOnce(false);
    EXPECT_EQ(commandsOnly(), (Log{"command+ 0"}));
    // A page comes over the game: what was held is let go, and its Escape is the page's.
    view->setCovered(true);
    // No turn of the loop runs in between: covering the view must send the release at once.
    EXPECT_EQ(commandsOnly(), (Log{"command- 0"}));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    push(key(SDL_KEYDOWN, SDLK_RETURN));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    loop.runOnce(false);
    EXPECT_TRUE(commandsOnly().empty()) << "nothing reaches the screens under the page";
    view->setCovered(false);
    push(key(SDL_KEYUP, SDLK_RETURN));  // begun under the page: no end for the screens either
    push(key(SDL_KEYDOWN, SDLK_UP));
    loop.runOnce(false);
    EXPECT_EQ(commandsOnly(), (Log{"command+ 5", "command+ 7"}));
    // No key stays held for the tests after.
    commands.releaseAll();
    // The handler is a local and the loop belongs to the fixture, so the loop must let go of it
    // before the test returns.
    loop.removeEventHandler(&commands);
}

} // namespace InputTests
