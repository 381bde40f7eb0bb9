// The game's message boxes on the smallest desktop it is made for, a screen
// of 640 x 480 pixels, under a window manager and under none (where SDL
// places the box itself): the start's alerts for a progress database another
// program holds, for one the player can read but not write (in a folder at a
// short path, and in one whose path alone is more than the screen holds), and
// for a user folder that is a link to no folder. Each box lies wholly on the
// screen, frame and all; shows its whole text, every pixel of its letters as
// the box's font draws them inside the box on the screen (one line of it
// would be twice as wide as the screen), or, for the very long path, the
// text with the path shortened in its middle as the game says it shows it,
// its reason whole; and closes with Return, and with Escape.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/HeldDatabase.h"
#include "support/PlayerRights.h"
#include "support/TempFolder.h"

// Last: Xlib's macros would break the test framework's headers.
#include <X11/keysym.h>

#include "Desktop/DesktopAlertBox.h"

namespace desktop {
namespace DesktopAlertBoxTests {
namespace {

namespace fs = std::filesystem;
using TestSupport::PlayerRights;

constexpr int kSmallestWidth = 640;
constexpr int kSmallestHeight = 480;

template <bool WindowManager>
class AlertBoxes : public DesktopGameTest<kSmallestWidth, kSmallestHeight, WindowManager> {
protected:
    enum class Kind { HeldDatabase, ReadOnlyDatabase, ReadOnlyDatabaseDeep, NoUserFolder };

    void everyBoxFitsTheScreenWithItsWholeTextAndClosesWithItsKeys()
    {
        Display* x = this->x;
        DesktopGame& game = this->game;
        const std::string root = this->folder.path();
        // The game installed where a player can read and run it: the build may
        // lie in a folder only its owner can enter.
        ASSERT_TRUE(PlayerRights::give(root, 0755));
        const std::string installed = root + "/installed";
        ASSERT_TRUE(PlayerRights::playableCopy(fs::path(DesktopGame::executable()).parent_path().string(), installed));
        const std::string seed = TestSupport::readFileBytes(std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db");
        ASSERT_FALSE(seed.empty());

        struct Case {
            const char* what;
            Kind kind;
        };
        const Case cases[] = {{"a progress database another program holds", Kind::HeldDatabase},
                              {"a progress database the player can read but not write", Kind::ReadOnlyDatabase},
                              {"the same, in a folder whose path is longer than the screen holds",
                               Kind::ReadOnlyDatabaseDeep},
                              {"a user folder that is a link to no folder", Kind::NoUserFolder}};
        struct Key {
            const char* name;
            KeySym symbol;
        };
        const Key keys[] = {{"Return", XK_Return}, {"Escape", XK_Escape}};
        const long okPixels = textPixelsOf(x, "OK");
        ASSERT_GT(okPixels, 0) << "the box's font cannot be had";
        int run = 0;
        for (const Case& c : cases) {
            for (const Key& key : keys) {
                SCOPED_TRACE(std::string(c.what) + ", closed with " + key.name);
                const std::string here = root + "/run" + std::to_string(++run);
                std::string user = here + "/user";
                fs::create_directories(here);
                ASSERT_TRUE(PlayerRights::give(here, 0755));
                if (c.kind == Kind::ReadOnlyDatabaseDeep) {
                    // Each folder on the way one the player may pass.
                    for (user = here; user.size() < 3000; user += "/a-folder-of-the-players") {
                        fs::create_directories(user);
                        ASSERT_TRUE(PlayerRights::give(user, 0755));
                    }
                }
                std::string told;
                std::optional<TestSupport::HeldDatabase> other;
                switch (c.kind) {
                case Kind::HeldDatabase:
                    ASSERT_TRUE(DesktopGame::startedOnce(user));
                    other.emplace(user + "/Zq3.db", "EXCLUSIVE");
                    ASSERT_TRUE(other->held());
                    told = "Your progress cannot be saved: the progress database " + user +
                           "/Zq3.db is in use by another program. You can play, but nothing will be kept. Close "
                           "that program and start the game again to play on with your progress.";
                    game.useProgram(DesktopGame::executable(), {});
                    break;
                case Kind::ReadOnlyDatabase:
                case Kind::ReadOnlyDatabaseDeep:
                    // A copy restored read-only, in the player's own folder; the
                    // game runs as the player (root writes past any mode).
                    fs::create_directories(user);
                    std::ofstream(user + "/Zq3.db", std::ios::binary) << seed;
                    ASSERT_TRUE(PlayerRights::give(user, 0755));
                    ASSERT_TRUE(PlayerRights::give(user + "/Zq3.db", 0444));
                    told = "Your progress cannot be saved: the progress database " + user +
                           "/Zq3.db cannot be written. You can play, but nothing will be kept.";
                    game.useProgram(installed + "/plonko3", PlayerRights::launcher());
                    break;
                case Kind::NoUserFolder:
                    fs::create_symlink(here + "/elsewhere/missing/user", user);
                    told = "The game cannot start: there is no folder for your progress (" + user +
                           ": a link that leads to no folder).";
                    game.useProgram(DesktopGame::executable(), {});
                    break;
                }
                // The pointer away from where the box comes: a button under it is drawn in another colour.
                XTestFakeMotionEvent(x, DefaultScreen(x), 0, 0, CurrentTime);
                XSync(x, False);

                const std::string output = here + "/game.log";
                ASSERT_TRUE(game.start(*this->sScreen, {"--user-folder", user}, {}, output));
                Window box = 0;
                ASSERT_TRUE(game.waitFor([&] { return (box = alertBox(x)) != 0; }))
                    << "no box was shown; the game said:\n" << this->readAll(output);
                // Drawn at once: the box draws into a back buffer it then shows whole.
                ASSERT_TRUE(game.waitFor([&] { return shownTextPixels(x, box) > 0; })) << "the box was never drawn";
                if (c.kind == Kind::ReadOnlyDatabaseDeep) {
                    // What the game says it shows: the path's beginning and
                    // end around "...", all the rest whole.
                    const std::string said = "the alert's path is shortened to fit the screen; it shows: ";
                    const std::string reason = " cannot be written. You can play, but nothing will be kept.";
                    const std::string log = this->readAll(output);
                    const std::size_t at = log.find(said);
                    ASSERT_NE(at, std::string::npos) << log;
                    const std::string shown = log.substr(at + said.size(), log.find('\n', at) - at - said.size());
                    const std::string before = told.substr(0, told.find(user));
                    ASSERT_EQ(shown.rfind(before, 0), 0u) << shown;
                    ASSERT_GE(shown.size(), before.size() + reason.size()) << shown;
                    EXPECT_EQ(shown.substr(shown.size() - reason.size()), reason) << "the reason is not shown whole";
                    const std::string path = shown.substr(before.size(), shown.size() - before.size() - reason.size());
                    const std::size_t dots = path.find("...");
                    ASSERT_NE(dots, std::string::npos) << path;
                    EXPECT_EQ(user.rfind(path.substr(0, dots), 0), 0u) << path;
                    const std::string end = path.substr(dots + 3) + reason;
                    EXPECT_EQ(told.substr(told.size() - end.size()), end) << path;
                    told = shown;
                }
                const long toldPixels = textPixelsOf(x, told);
                ASSERT_GT(toldPixels, 0);

                const ScreenRect frame = placeOf(x, topLevelOf(x, box));
                EXPECT_TRUE(whollyOnScreen(x, frame))
                    << "the box lies at " << frame.x << "," << frame.y << " " << frame.width << " x " << frame.height;
                EXPECT_EQ(shownTextPixels(x, box), toldPixels + okPixels)
                    << "the text and the button's label, as much as shown of them; the game said:\n"
                    << this->readAll(output);

                ASSERT_TRUE(focusBox(game, x, box, this->sScreen->hasWindowManager()))
                    << "the box never had the keyboard";
                pressKey(x, key.symbol);
                ASSERT_TRUE(game.waitFor([&] { return alertBox(x) == 0; })) << "the box did not close";
                if (c.kind == Kind::NoUserFolder) {
                    ASSERT_TRUE(game.ended()) << "the game did not end once the box was closed";
                    EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 1)
                        << "status " << game.status();
                } else {
                    EXPECT_TRUE(game.running()) << "the game plays on without saving";
                    game.stop();
                }
                if (other) {
                    EXPECT_TRUE(other->end());
                }
            }
        }
    }
};

using AlertBoxesUnderAWindowManager = AlertBoxes<true>;
using AlertBoxesWithoutAWindowManager = AlertBoxes<false>;

TEST_F(AlertBoxesUnderAWindowManager, EveryBoxFitsTheScreenWithItsWholeTextAndClosesWithItsKeys)
{
    everyBoxFitsTheScreenWithItsWholeTextAndClosesWithItsKeys();
}

TEST_F(AlertBoxesWithoutAWindowManager, EveryBoxFitsTheScreenWithItsWholeTextAndClosesWithItsKeys)
{
    everyBoxFitsTheScreenWithItsWholeTextAndClosesWithItsKeys();
}

} // namespace
} // namespace DesktopAlertBoxTests
} // namespace desktop
