// The game's own window on an X server under a window manager, clicked as a
// player clicks it (XTEST): a click on a menu button acts whether the window
// had the keyboard's focus or the player was in another program's window
// just before. What the game did is read back from the stack it dumps.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xutil.h>

#include "Desktop/DesktopGame.h"

namespace desktop {
namespace DesktopFocusClickTests {
namespace {

namespace fs = std::filesystem;

// The main menu's Play block, in points; Play starts the first level under its countdown.
const int kPlayX = 240;
const int kPlayY = 142;
const int kPointWidth = 480;

class DesktopFocusClick : public DesktopGameTest<1280, 1024> {
protected:
    void TearDown() override
    {
        DesktopGameTest::TearDown();
        if (mOther != 0) XDestroyWindow(x, mOther);
        XSync(x, False);
    }

    // The game on the X server, its script waiting for the main menu (and
    // two seconds of its frames, as its blocks drop into place) and then for
    // the countdown that Play brings, dumping the stack at each.
    void startGame()
    {
        std::ofstream(script) << "1 await 0\n120 dump\n121 await 13\n121 dump\n122 quit\n";
        ASSERT_TRUE(game.start(*sScreen, {"--script", script, "--dump-stack", stack, "--user-folder", user}, {}, log));
    }
    bool waitFor(const std::function<bool()>& condition) { return game.waitFor(condition); }

    // Another program's window at the top left, clear of the game's.
    Window otherWindow()
    {
        mOther = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 120, 80, 0, 0, 0x888888);
        XStoreName(x, mOther, "another program");
        XSizeHints* where = XAllocSizeHints();
        where->flags = USPosition | USSize;
        XSetWMNormalHints(x, mOther, where);
        XFree(where);
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint;
        hints->input = True;
        XSetWMHints(x, mOther, hints);
        XFree(hints);
        XMapWindow(x, mOther);
        XSync(x, False);
        return mOther;
    }

    Window mOther = 0;
};

} // namespace

TEST_F(DesktopFocusClick, OneClickOnPlayStartsTheLevelAlsoWhenItGivesTheWindowTheFocusBack)
{
    struct Case {
        const char* what;
        bool elsewhereFirst;  // the player clicked another program's window before
    };
    for (const Case& c : {Case{"the game's window focused", false},
                          Case{"the focus in another program's window", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        fs::remove(stack);
        ASSERT_TRUE(DesktopGame::startedOnce(user));
        startGame();
        Window window = 0;
        ASSERT_TRUE(waitFor([&] { return (window = game.window(x)) != 0 && active(x, window); }))
            << "the game's window was not shown with the focus\n" << readAll(log);
        ASSERT_TRUE(waitFor([&] { return readAll(stack) == "frame 120: [0]\n"; }))
            << "the main menu did not come: " << readAll(stack) << "\n" << readAll(log);
        if (c.elsewhereFirst) {
            const Window other = otherWindow();
            ASSERT_TRUE(waitFor([&] { return viewable(x, other); })) << "the other window was not shown";
            click(x, other, 60, 40);
            ASSERT_TRUE(waitFor([&] { return active(x, other); })) << "the other window did not take the focus";
        }

        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(x, window, &attributes), 0);
        const double scale = static_cast<double>(attributes.width) / kPointWidth;
        click(x, window, static_cast<int>(kPlayX * scale), static_cast<int>(kPlayY * scale));

        ASSERT_TRUE(waitFor([&] { return readAll(stack).find("frame 121:") != std::string::npos; }))
            << "the game neither took the click nor gave up waiting for it\n" << readAll(log);
        EXPECT_NE(readAll(stack).find("frame 121: [3 13]\n"), std::string::npos)
            << "the level under its countdown: " << readAll(stack);
        EXPECT_TRUE(game.ended()) << "the game did not end after its script";
        if (mOther != 0) XDestroyWindow(x, mOther);
        mOther = 0;
    }
}

} // namespace DesktopFocusClickTests
} // namespace desktop
