// The built game started on a desktop with a user folder that is a link
// leading to no folder: it cannot start, and says why in a message box the
// player sees on the screen (not only on a terminal nobody reads). The box is
// found by its title, closed by its key, and the game then ends with status
// 1, having made no folder anywhere. The box holds the whole reason, however
// long the folder's name: every pixel of its letters is shown in it.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/keysym.h>

#include "Desktop/DesktopAlertBox.h"

namespace desktop {
namespace DesktopUserFolderBoxTests {
namespace {

namespace fs = std::filesystem;

using UserFolderBox = DesktopGameTest<1280, 1024>;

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
    const std::string longer(100, 'x');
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
    const long okPixels = textPixelsOf(x, "OK");
    ASSERT_GT(okPixels, 0) << "the box's font cannot be had";
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fs::path(folder.path()) / ("case" + std::to_string(run++) + c.longer);
        const fs::path linked = root / "user";
        const fs::path where = root / "elsewhere";
        fs::create_directories(root);
        c.make(linked, where);
        const std::map<std::string, std::string> before = TestSupport::folderEntries(root.string());
        const std::string output = root.string() + ".log";

        // The pointer away from where the box comes: a button under it is drawn in another colour.
        XTestFakeMotionEvent(x, DefaultScreen(x), 0, 0, CurrentTime);
        ASSERT_TRUE(game.start(*sScreen, {"--user-folder", linked.string()}, {}, output));
        Window box = 0;
        ASSERT_TRUE(game.waitFor([&] { return (box = alertBox(x)) != 0; }))
            << "no box was shown; the game said:\n" << readAll(output);
        EXPECT_TRUE(game.running()) << "the game waits for the player to read the box";
        EXPECT_NE(readAll(output).find(linked.string() + ": a link that leads to no folder"), std::string::npos)
            << readAll(output);
        ASSERT_TRUE(game.waitFor([&] { return shownTextPixels(x, box) > 0; })) << "the box was never drawn";
        const std::string told = "The game cannot start: there is no folder for your progress (" +
                                 linked.string() + ": a link that leads to no folder).";
        EXPECT_EQ(shownTextPixels(x, box), textPixelsOf(x, told) + okPixels) << "the whole reason is shown";

        // Closed by its key, as a player closes it.
        activate(x, box);
        ASSERT_TRUE(game.waitFor([&] { return active(x, box); })) << "the box never had the keyboard";
        pressKey(x, XK_Escape);
        ASSERT_TRUE(game.ended()) << "the game did not end once the box was closed";
        EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 1) << "status " << game.status();
        EXPECT_EQ(alertBox(x), 0u) << "the box closed";
        EXPECT_TRUE(fs::is_symlink(linked)) << "the link is the player's, as it was";
        EXPECT_EQ(TestSupport::folderEntries(root.string()), before) << "no folder was made";
    }
}

} // namespace
} // namespace DesktopUserFolderBoxTests
} // namespace desktop
