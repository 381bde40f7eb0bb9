// The built game started on a desktop with a user folder that is a link
// leading to no folder: it cannot start, and says why in a message box the
// player sees on the screen (not only on a terminal nobody reads). The box is
// found among the window manager's clients by its title, closed by its key,
// and the game then ends with status 1, having made no folder anywhere. The
// box holds the reason: it grows as wide as the folder's name makes it.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "Desktop/DesktopGame.h"

namespace desktop {
namespace DesktopUserFolderBoxTests {
namespace {

namespace fs = std::filesystem;

// The title the game gives its alerts.
const char* const kAlertTitle = "Plonko 3";

using UserFolderBox = DesktopGameTest<1280, 1024>;

// A shown client window of that title (_NET_WM_NAME, as the window manager
// reads it); 0 while there is none.
Window titled(Display* x, const char* title)
{
    for (unsigned long client : property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const std::string name = textProperty(x, client, atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING"));
        if (name == title && viewable(x, client)) return client;
    }
    return 0;
}

TEST_F(UserFolderBox, ALinkThatLeadsToNoFolderIsToldInABoxOnTheScreenAndTheGameEnds)
{
    struct Case {
        const char* what;
        // Makes the link at user; what it leads to is under where.
        void (*make)(const fs::path& user, const fs::path& where);
        // Added to the name of the folder the link is in.
        std::string longer;
    };
    const auto intoAMissingFolder = [](const fs::path& user, const fs::path& where) {
        fs::create_symlink(where / "missing" / "user", user);
    };
    const std::string longer(40, 'x');
    const Case cases[] = {
        {"a link into a folder that is not there", intoAMissingFolder, ""},
        {"the same in a folder of a longer name", intoAMissingFolder, longer},
        {"a link to a file",
         [](const fs::path& user, const fs::path& where) {
             fs::create_directories(where);
             std::ofstream(where / "notes.txt") << "the player's notes\n";
             fs::create_symlink(where / "notes.txt", user);
         },
         ""},
        {"a link that loops",
         [](const fs::path& user, const fs::path& where) {
             fs::create_directories(where);
             fs::create_symlink(user, where / "back");
             fs::create_symlink(where / "back", user);
         },
         ""},
    };
    std::vector<int> widths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fs::path(folder.path()) / ("case" + std::to_string(widths.size()) + c.longer);
        const fs::path linked = root / "user";
        const fs::path where = root / "elsewhere";
        fs::create_directories(root);
        c.make(linked, where);
        const std::map<std::string, std::string> before = TestSupport::folderEntries(root.string());
        const std::string output = root.string() + ".log";

        ASSERT_TRUE(game.start(*sScreen, {"--user-folder", linked.string()}, {}, output));
        Window box = 0;
        ASSERT_TRUE(game.waitFor([&] { return (box = titled(x, kAlertTitle)) != 0; }))
            << "no box was shown; the game said:\n" << readAll(output);
        EXPECT_TRUE(game.running()) << "the game waits for the player to read the box";
        EXPECT_NE(readAll(output).find(linked.string() + ": a link that leads to no folder"), std::string::npos)
            << readAll(output);
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, box, &attributes);
        widths.push_back(attributes.width);

        // Closed by its key, as a player closes it.
        activate(x, box);
        ASSERT_TRUE(game.waitFor([&] { return active(x, box); })) << "the box never had the keyboard";
        pressKey(x, XK_Escape);
        ASSERT_TRUE(game.ended()) << "the game did not end once the box was closed";
        EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 1) << "status " << game.status();
        EXPECT_EQ(titled(x, kAlertTitle), 0u) << "the box closed";
        EXPECT_TRUE(fs::is_symlink(linked)) << "the link is the player's, as it was";
        EXPECT_EQ(TestSupport::folderEntries(root.string()), before) << "no folder was made";
    }
    // Each of the longer name's letters takes some pixels of the box's line.
    EXPECT_GE(widths[1] - widths[0], static_cast<int>(longer.size()) * 4) << widths[0] << " then " << widths[1];
}

} // namespace
} // namespace DesktopUserFolderBoxTests
} // namespace desktop
