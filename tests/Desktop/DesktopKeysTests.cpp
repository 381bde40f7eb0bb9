// The game's own window on an X server, played from the keyboard as a player
// plays it (XTEST), under a window manager and under none: Return plays the
// first level, Escape pauses it and Escape resumes it, Up held drives it to
// the flag. What the game did is read back from the stack its script dumps.
#include <functional>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/keysym.h>

#include "Desktop/DesktopGame.h"

namespace desktop {
namespace DesktopKeysTests {
namespace {

template <bool WindowManager>
class DesktopKeys : public DesktopGameTest<1280, 1024, WindowManager> {
protected:
    void playsTheFirstLevelFromTheKeyboard()
    {
        Display* x = this->x;
        DesktopGame& game = this->game;
        ASSERT_TRUE(DesktopGame::startedOnce(this->user));
        // Each dump once its screen is on top: the main menu, the level after
        // its countdown, the pause card, the level again, the star card.
        std::ofstream(this->script) << "1 await 0\n120 dump\n121 await 3\n122 dump\n123 await 8\n124 dump\n"
                                       "125 await 3\n126 dump\n127 await 15\n128 dump\n129 quit\n";
        ASSERT_TRUE(game.start(*this->sScreen,
                               {"--script", this->script, "--dump-stack", this->stack, "--user-folder", this->user},
                               {}, this->log));
        Window window = 0;
        if (WindowManager) {
            ASSERT_TRUE(game.waitFor([&] { return (window = game.window(x)) != 0 && active(x, window); }))
                << "the game's window was not shown with the keyboard\n" << this->readAll(this->log);
        } else {
            // Nobody hands out the keyboard: the player's click would give it.
            ASSERT_TRUE(game.waitFor([&] { return (window = game.ownWindow(x)) != 0; }))
                << "the game's window was not shown\n" << this->readAll(this->log);
            XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
            XSync(x, False);
        }
        const auto reached = [&](const std::string& line) {
            return game.waitFor([&] { return this->readAll(this->stack).find(line) != std::string::npos; });
        };
        ASSERT_TRUE(reached("frame 120: [0]\n")) << this->readAll(this->stack) << this->readAll(this->log);
        pressKey(x, XK_Return);
        ASSERT_TRUE(reached("frame 122: [3]\n")) << "Return plays: " << this->readAll(this->stack);
        pressKey(x, XK_Escape);
        ASSERT_TRUE(reached("frame 124: [3 8]\n")) << "Escape pauses: " << this->readAll(this->stack);
        pressKey(x, XK_Escape);
        ASSERT_TRUE(reached("frame 126: [3]\n")) << "Escape resumes: " << this->readAll(this->stack);
        const KeyCode up = XKeysymToKeycode(x, XK_Up);
        XTestFakeKeyEvent(x, up, True, CurrentTime);
        XSync(x, False);
        const bool finished = reached("frame 128: [3 8 15]\n");
        XTestFakeKeyEvent(x, up, False, CurrentTime);
        XSync(x, False);
        ASSERT_TRUE(finished) << "Up held drives to the flag: " << this->readAll(this->stack);
        EXPECT_TRUE(game.ended()) << "the game did not end after its script";
    }
};

using DesktopKeysUnderAWindowManager = DesktopKeys<true>;
using DesktopKeysWithoutAWindowManager = DesktopKeys<false>;

} // namespace

TEST_F(DesktopKeysUnderAWindowManager, ReturnPlaysEscapePausesAndResumesAndUpDrivesToTheFlag)
{
    playsTheFirstLevelFromTheKeyboard();
}

TEST_F(DesktopKeysWithoutAWindowManager, ReturnPlaysEscapePausesAndResumesAndUpDrivesToTheFlag)
{
    playsTheFirstLevelFromTheKeyboard();
}

} // namespace DesktopKeysTests
} // namespace desktop
