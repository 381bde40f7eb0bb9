// The game's own window on an X server, under a window manager and under
// none, as a player makes it full screen and back: F11 and Alt+Return cover
// the screen with the picture drawn at its pixels between black bars, and
// give the window back at its size; the next start opens the window as it
// was left (full screen, or at the size the player gave it), and a size kept
// on a larger desktop opens within this one.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/UserDefaults.h"
#include "Platform/WindowPlacement.h"

// Last: Xlib's macros would break the test framework's headers.
#include <X11/keysym.h>

#include "Desktop/DesktopGame.h"

namespace desktop {
namespace DesktopFullScreenTests {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

bool at(const ScreenRect& r, int x, int y, int width, int height)
{
    return r.x == x && r.y == y && r.width == width && r.height == height;
}

// Where the 480 x 320 points' picture lies in a window of that size, and
// what the window shows: black bars where the window's shape differs, the
// picture (the paper of the menu, never black across a row or a column)
// between them. On the full screen, 1280 x 853 with 85 rows of bar above and
// 86 below; in a window of 1100 x 700, 1050 x 700 with 25 columns each side.
struct Bars {
    int width, height;
    int first, last;  // the picture's first row and the row past it, or its columns
    bool aside;       // bars left and right, else above and below
};
const Bars kOnTheScreen{kScreenWidth, kScreenHeight, 85, 938, false};
const Bars kResized{1100, 700, 25, 1075, true};

bool showsThePictureBetweenBars(const Picture& p, const Bars& bars)
{
    if (p.width != bars.width || p.height != bars.height) return false;
    // A row (or with the bars aside, a column) black all across.
    const auto lineIsBlack = [&](int at) {
        const int across = bars.aside ? p.height : p.width;
        for (int i = 0; i < across; i += 7) {
            const int x = bars.aside ? at : i;
            const int y = bars.aside ? i : at;
            if (p.rgb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] != 0) return false;
        }
        return true;
    };
    const int end = bars.aside ? bars.width : bars.height;
    for (int line : {0, bars.first - 1, bars.last, end - 1}) {
        if (!lineIsBlack(line)) return false;
    }
    for (int line : {bars.first, (bars.first + bars.last) / 2, bars.last - 1}) {
        if (lineIsBlack(line)) return false;
    }
    return true;
}

template <bool WindowManager>
class DesktopFullScreen : public DesktopGameTest<kScreenWidth, kScreenHeight, WindowManager> {
protected:
    // The game started on the main menu; its window once shown, with the keyboard.
    Window start()
    {
        std::ofstream(this->script) << "1 await 0\n2 dump\n";
        std::filesystem::remove(this->stack);
        EXPECT_TRUE(this->game.start(*this->sScreen, {"--script", this->script, "--dump-stack", this->stack,
                                                      "--user-folder", this->user},
                                     {}, this->log));
        Window window = 0;
        if (WindowManager) {
            EXPECT_TRUE(this->game.waitFor([&] { return (window = this->game.window(this->x)) != 0; }))
                << "the game's window was not shown\n" << this->readAll(this->log);
            activate(this->x, window);
            EXPECT_TRUE(this->game.waitFor([&] { return active(this->x, window); }));
        } else {
            // Nobody hands out the keyboard: the player's click would give it.
            EXPECT_TRUE(this->game.waitFor([&] { return (window = this->game.ownWindow(this->x)) != 0; }))
                << "the game's window was not shown\n" << this->readAll(this->log);
            XSetInputFocus(this->x, window, RevertToPointerRoot, CurrentTime);
            XSync(this->x, False);
        }
        EXPECT_TRUE(this->game.waitFor([&] { return this->readAll(this->stack) == "frame 2: [0]\n"; }))
            << "the main menu did not come: " << this->readAll(this->stack) << this->readAll(this->log);
        return window;
    }
    // The window shows the picture between the bars of its size, once drawn.
    bool drawnBetween(Window window, const Bars& bars)
    {
        return this->game.waitFor([&] { return showsThePictureBetweenBars(pictureOf(this->x, window), bars); });
    }
    bool placed(Window window, int x, int y, int width, int height)
    {
        return this->game.waitFor([&] { return at(placeOf(this->x, window), x, y, width, height); });
    }
    // Where a window of that size stands on the screen now.
    bool sized(Window window, int width, int height)
    {
        return this->game.waitFor([&] {
            const ScreenRect r = placeOf(this->x, window);
            return r.width == width && r.height == height;
        });
    }
    testing::AssertionResult closedAndEnded(Window window)
    {
        askToClose(this->x, window);
        if (!this->game.ended()) return testing::AssertionFailure() << "the game did not end";
        return testing::AssertionSuccess();
    }

    void fullScreenByKeysIsKeptForTheNextStart()
    {
        ASSERT_TRUE(DesktopGame::startedOnce(this->user));
        Window window = start();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(sized(window, 960, 640)) << "the first start opens at 960 x 640";

        pressKey(this->x, XK_F11);
        ASSERT_TRUE(placed(window, 0, 0, kScreenWidth, kScreenHeight)) << "F11 makes it full screen";
        EXPECT_TRUE(drawnBetween(window, kOnTheScreen))
            << "the picture at the screen's pixels, bars above and below";
        pressKey(this->x, XK_Return, XK_Alt_L);
        ASSERT_TRUE(sized(window, 960, 640)) << "Alt+Return gives the window back at its size";
        pressKey(this->x, XK_Return, XK_Alt_L);
        ASSERT_TRUE(placed(window, 0, 0, kScreenWidth, kScreenHeight)) << "Alt+Return makes it full screen";
        ASSERT_TRUE(closedAndEnded(window));
        EXPECT_EQ(this->readAll(this->stack), "frame 2: [0]\nexit: [0]\n")
            << "the keys are the window's alone: Alt+Return does not play as Return does";

        // Closed full screen, it opens full screen; F11 gives the window back
        // at the size it had; a window resized is opened at that size.
        window = start();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(placed(window, 0, 0, kScreenWidth, kScreenHeight)) << "the next start opens full screen";
        EXPECT_TRUE(drawnBetween(window, kOnTheScreen));
        pressKey(this->x, XK_F11);
        ASSERT_TRUE(sized(window, 960, 640)) << "out of full screen at the window's own size";
        XResizeWindow(this->x, window, 1100, 700);
        XSync(this->x, False);
        ASSERT_TRUE(sized(window, 1100, 700));
        EXPECT_TRUE(drawnBetween(window, kResized))
            << "the picture at the resized window's pixels, bars left and right";
        ASSERT_TRUE(closedAndEnded(window));

        window = start();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(sized(window, 1100, 700)) << "the next start opens at the size it was left";
    }

    void aSizeKeptOnALargerDesktopOpensWithinThisOne()
    {
        ASSERT_TRUE(DesktopGame::startedOnce(this->user));
        {
            Platform::UserDefaults defaults(this->user + "/defaults.plist");
            ASSERT_TRUE(defaults.load());
            defaults.setString(Platform::WindowPlacement::kSizeKey, "2560x1440");
            ASSERT_TRUE(defaults.synchronize());
        }
        const Window window = start();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(this->game.waitFor([&] {
            const ScreenRect r = placeOf(this->x, topLevelOf(this->x, window));
            return r.x >= 0 && r.y >= 0 && r.x + r.width <= kScreenWidth && r.y + r.height <= kScreenHeight &&
                   r.width >= kScreenWidth * 3 / 4;
        })) << "a window as large as fits on the screen";
    }
};

using DesktopFullScreenUnderAWindowManager = DesktopFullScreen<true>;
using DesktopFullScreenWithoutAWindowManager = DesktopFullScreen<false>;

} // namespace

TEST_F(DesktopFullScreenUnderAWindowManager, F11AndAltReturnMakeItFullScreenAndBackAndTheNextStartKeepsIt)
{
    fullScreenByKeysIsKeptForTheNextStart();
}

TEST_F(DesktopFullScreenWithoutAWindowManager, F11AndAltReturnMakeItFullScreenAndBackAndTheNextStartKeepsIt)
{
    fullScreenByKeysIsKeptForTheNextStart();
}

TEST_F(DesktopFullScreenUnderAWindowManager, ASizeKeptOnALargerDesktopOpensWithinThisOne)
{
    aSizeKeptOnALargerDesktopOpensWithinThisOne();
}

TEST_F(DesktopFullScreenWithoutAWindowManager, ASizeKeptOnALargerDesktopOpensWithinThisOne)
{
    aSizeKeptOnALargerDesktopOpensWithinThisOne();
}

} // namespace DesktopFullScreenTests
} // namespace desktop
