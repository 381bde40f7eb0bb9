// The window a start opens, from what the last one kept, and the keys that
// make it full screen. The keeping itself and the keys on a real window are
// played on an X server (tests/Desktop/DesktopFullScreenTests.cpp).
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "Platform/UserDefaults.h"
#include "Platform/WindowPlacement.h"
#include "support/TempFolder.h"

namespace WindowPlacementTests {

using Orvane::Vector2;
using Platform::WindowPlacement;

// Fills a store the way an earlier run would have left it, asks for the opening with 960x640 as
// the size asked for, and compares size, full screen and maximized in one go. A row that expects
// 960x640 shows that its kept size was passed over.
TEST(WindowPlacement, AStartOpensTheKeptWindowWithinTheDesktopOrTheSizeAskedFor)
{
    struct Case {
        const char* what;
        const char* keptSize;  // null: none kept
        bool keptFullScreen;
        // True when the start itself named a size. That outranks both kept values: the row with
        // 1280x800 and full screen kept still opens a plain 960x640 window.
        bool sizeGiven;
        // Room the desktop offers. A default Vector2 means it is unknown, and then a kept
        // 2560x1600 is taken as it is instead of being cut.
        Vector2 room;
        int width, height;
        bool fullScreen;
        // Expected where the kept size had to be cut to the room, even in one direction: 2560x900
        // in 1920x1050 becomes 1920x900 and maximized, although its height fitted.
        bool maximized = false;
    };
    const Vector2 fullHd(1920.0f, 1050.0f);
    const Case cases[] = {
        {"nothing kept", nullptr, false, false, fullHd, 960, 640, false},
        {"a size kept", "1280x800", false, false, fullHd, 1280, 800, false},
        {"full screen kept", "1280x800", true, false, fullHd, 1280, 800, true},
        {"kept on a larger desktop", "2560x1600", false, false, fullHd, 1920, 1050, false, true},
        {"kept on a narrower one", "2560x900", false, false, fullHd, 1920, 900, false, true},
        {"the desktop's room unknown", "2560x1600", false, false, Vector2(), 2560, 1600, false},
        {"a size asked for at the start", "1280x800", true, true, fullHd, 960, 640, false},
        {"a tall window", "700x1000", false, false, fullHd, 700, 1000, false},
        // What is no size of a window is not taken for one.
        {"no height", "1280x", false, false, fullHd, 960, 640, false},
        {"no width", "x800", false, false, fullHd, 960, 640, false},
        {"zero", "0x800", false, false, fullHd, 960, 640, false},
        {"negative", "-5x800", false, false, fullHd, 960, 640, false},
        {"spaced", "1280 x 800", false, false, fullHd, 960, 640, false},
        {"a float", "1280.5x800", false, false, fullHd, 960, 640, false},
        {"beyond any desktop", "99999x800", false, false, Vector2(), 960, 640, false},
        {"two x", "1280x800x2", false, false, fullHd, 960, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        Platform::UserDefaults defaults(folder.path() + "/defaults.plist");
        // A null size leaves the key unset, which is a different path from a kept text that does
        // not parse, though both must end at 960x640.
        if (c.keptSize != nullptr) defaults.setString(WindowPlacement::kSizeKey, c.keptSize);
        defaults.setBool(WindowPlacement::kFullScreenKey, c.keptFullScreen);
        const WindowPlacement::Opening opening = WindowPlacement::opening(defaults, 960, 640, c.sizeGiven, c.room);
        EXPECT_EQ(opening.width, c.width);
        EXPECT_EQ(opening.height, c.height);
        EXPECT_EQ(opening.fullScreen, c.fullScreen);
        EXPECT_EQ(opening.maximized, c.maximized);
    }
}

TEST(WindowPlacement, F11AndAltReturnAreTheFullScreenKeys)
{
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        bool fullScreen;
    };
    // F11 counts on its own and Return with Alt alone; Ctrl on top, or Alt with F11, makes it
    // another shortcut. Num Lock arrives in the same modifier bits, so comparing the whole value
    // with zero would break F11 while it is on.
    for (const Case& c : {Case{SDLK_F11, KMOD_NONE, true}, Case{SDLK_RETURN, KMOD_LALT, true},
                          Case{SDLK_RETURN, KMOD_RALT, true}, Case{SDLK_KP_ENTER, KMOD_LALT, true},
                          Case{SDLK_F11, KMOD_NUM, true},  // Num Lock on changes nothing
                          Case{SDLK_RETURN, KMOD_NONE, false}, Case{SDLK_F11, KMOD_LALT, false},
                          Case{SDLK_F11, KMOD_LCTRL, false}, Case{SDLK_RETURN, KMOD_LALT | KMOD_LCTRL, false},
                          Case{SDLK_F10, KMOD_NONE, false}}) {
        EXPECT_EQ(WindowPlacement::isFullScreenKey(c.key, c.modifiers), c.fullScreen)
            << SDL_GetKeyName(c.key) << " with " << c.modifiers;
    }
}

} // namespace WindowPlacementTests
