// The game's questions in message boxes, answered with Return: a link at
// launch to a file on another host than the backend's (asked before it is
// fetched), and to a content pack and a sound pack on the backend's host
// (fetched, then asked before they are installed). The game runs against the
// loopback backend over https, under a window manager and under none. Return
// answers Cancel, as it closes every box with its first button: the other
// host is never asked for its file, and neither pack is installed.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AudioTestFiles.h"
#include "Platform/UserDefaults.h"
#include "Vexo/Network/BackendPeer.h"
#include "support/ZipFiles.h"

// Last: Xlib's macros would break the test framework's headers.
#include <X11/keysym.h>

#include "Desktop/DesktopAlertBox.h"

namespace desktop {
namespace DesktopQuestionBoxTests {
namespace {

namespace fs = std::filesystem;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::percentEncoded;

template <bool WindowManager>
class QuestionBoxes : public DesktopGameTest<1280, 1024, WindowManager> {
protected:
    void returnAnswersCancelAndNothingIsFetchedOrInstalled()
    {
        Display* x = this->x;
        DesktopGame& game = this->game;
        const std::string root = this->folder.path();
        BackendPeer peer(true);
        const std::string web = peer.webHost().substr(std::string("https://").size());
        const std::string other = peer.otherHost().substr(std::string("https://").size());
        const std::string level =
            this->readAll(std::string(PLONKO_TEST_CONTENT_DIR) + "/ScenesCompiled/intro_first_roll.scene");
        ASSERT_FALSE(level.empty());
        std::ofstream(root + "/asked.scene", std::ios::binary) << level;
        AudioTest::writeWav(root + "/hit.wav", 22050, 1, 16, std::vector<int>(2000, 1234));
        const std::string contentPack =
            TestSupport::zipOf(root + "/level.zip", {{"asked.scene", root + "/asked.scene"}});
        const std::string soundPack =
            TestSupport::zipOf(root + "/sounds.zip", {{"custom_hit0.wav", root + "/hit.wav"}});
        ASSERT_FALSE(contentPack.empty());
        ASSERT_FALSE(soundPack.empty());

        // How many times a host was asked for a path.
        const auto fetches = [&peer](const std::string& host, const std::string& path) {
            int n = 0;
            for (const auto& request : peer.log()) n += request.host == host && request.path == path;
            return n;
        };
        struct Case {
            const char* what;
            std::string link;
            std::string host;  // the peer's name of the host the file is on
            std::string path;
            const std::string* bytes;
            const char* declined;     // what the game logs as the player says no
            std::string installedAs;  // below the user folder
        };
        const Case cases[] = {
            {"a file from another host", "plonko3://contentpack?file=" + other + "/packs/level.zip&type=level",
             "other", "/packs/level.zip", &contentPack, "the player did not fetch a file from another host",
             "Scenes/asked.scene"},
            {"a content pack's install", "plonko3://contentpack?file=" + web + "/packs/level.zip&type=level", "web",
             "/packs/level.zip", &contentPack, "the player did not install the download", "Scenes/asked.scene"},
            {"a sound pack's install", "plonko3://soundpack?file=" + web + "/packs/sounds.zip", "web",
             "/packs/sounds.zip", &soundPack, "the player did not install the download",
             "CustomSounds/custom_hit0.wav"},
        };
        int run = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string here = root + "/run" + std::to_string(++run);
            const std::string user = here + "/user";
            const std::string log = here + "/game.log";
            ASSERT_TRUE(DesktopGame::startedOnce(user));
            {
                // A player known to the backend: no first run's registration page.
                Platform::UserDefaults defaults(user + "/defaults.plist");
                defaults.load();
                defaults.setString("kVexoStoredUserID", "player");
                ASSERT_TRUE(defaults.synchronize());
            }
            peer.clear();
            peer.answer(c.host, "path=" + percentEncoded(c.path) + " format=raw content_type=" +
                                    percentEncoded("application/zip") + " body=" + percentEncoded(*c.bytes));
            ASSERT_TRUE(game.start(*this->sScreen, {"--user-folder", user, "--open-url", c.link},
                                   {"PLONKO_BACKEND_API_HOST=" + peer.apiHost(),
                                    "PLONKO_BACKEND_WEB_HOST=" + peer.webHost(),
                                    std::string("PLONKO_API_KEY=") + BackendPeer::kApiKey,
                                    std::string("PLONKO_API_SECRET=") + BackendPeer::kApiSecret,
                                    "PLONKO_TLS_CA_FILE=" + peer.caFile(), "HOME=" + here + "/home",
                                    "XDG_CONFIG_HOME=" + here + "/config", "XDG_DATA_HOME=" + here + "/data",
                                    "XDG_CACHE_HOME=" + here + "/cache",
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + here + "/no-bus"},
                                   log));
            Window box = 0;
            ASSERT_TRUE(game.waitFor([&] { return (box = alertBox(x)) != 0; }))
                << "no question was asked; the game said:\n" << this->readAll(log);
            ASSERT_TRUE(game.waitFor([&] { return shownTextPixels(x, box) > 0; })) << "the box was never drawn";
            ASSERT_TRUE(focusBox(game, x, box, this->sScreen->hasWindowManager())) << "the box never had the keyboard";
            pressKey(x, XK_Return);

            // The answer's outcome either way: the game's word that the player
            // said no, or the file fetched from the other host, or installed.
            const auto installed = [&] { return fs::exists(user + "/" + c.installedAs); };
            const bool otherHost = c.host == "other";
            ASSERT_TRUE(game.waitFor([&] {
                return this->readAll(log).find(c.declined) != std::string::npos || installed() ||
                       (otherHost && fetches("other", c.path) > 0);
            })) << this->readAll(log);
            EXPECT_NE(this->readAll(log).find(c.declined), std::string::npos) << this->readAll(log);
            EXPECT_EQ(alertBox(x), 0u) << "asked again";
            EXPECT_FALSE(installed()) << this->readAll(log);
            EXPECT_EQ(fetches("other", c.path), 0) << "the other host was asked for its file";
            if (!otherHost) {
                EXPECT_EQ(fetches("web", c.path), 1) << "the pack was not fetched before it was asked about";
            }
            game.stop();
        }
    }
};

using QuestionBoxesUnderAWindowManager = QuestionBoxes<true>;
using QuestionBoxesWithoutAWindowManager = QuestionBoxes<false>;

TEST_F(QuestionBoxesUnderAWindowManager, ReturnAnswersCancelAndNothingIsFetchedOrInstalled)
{
    returnAnswersCancelAndNothingIsFetchedOrInstalled();
}

TEST_F(QuestionBoxesWithoutAWindowManager, ReturnAnswersCancelAndNothingIsFetchedOrInstalled)
{
    returnAnswersCancelAndNothingIsFetchedOrInstalled();
}

} // namespace
} // namespace DesktopQuestionBoxTests
} // namespace desktop
