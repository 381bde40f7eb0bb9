// The game's own window on an X server under a window manager, clicked as a
// player clicks it (XTEST): a click on a menu button acts whether the window
// had the keyboard's focus or the player was in another program's window
// just before. What the game did is read back from the stack it dumps.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/IO/FileHelper.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xutil.h>

#include "Desktop/DesktopScreen.h"

namespace desktop {
namespace DesktopFocusClickTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// The main menu's Play block, in points; Play starts the first level under its countdown.
const int kPlayX = 240;
const int kPlayY = 142;
const int kPointWidth = 480;
// A guard against a hang only: the game gives up waiting for the level
// after a minute of its frames and then ends by itself.
const auto kPatience = TestSupport::kHangGuard;

// What a file holds; empty while it is not there.
std::string readAll(const std::string& path)
{
    std::string text;
    return Orvane::FileHelper::readWholeFile(path, text) ? text : std::string();
}

class DesktopFocusClick : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sScreen = new DesktopScreen(1280, 1024);
        sScreenReady = sScreen->start(sWhyNoScreen);
    }
    static void TearDownTestSuite()
    {
        sScreen->stop();
        delete sScreen;
        sScreen = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sScreenReady) << sWhyNoScreen;
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        x = sScreen->x();
    }
    void TearDown() override
    {
        if (mGame > 0) {
            kill(mGame, SIGKILL);
            waitpid(mGame, nullptr, 0);
        }
        if (mOther != 0) XDestroyWindow(x, mOther);
        XSync(x, False);
    }

    // A first start tours the story with touches off: it is run once, drawn offscreen.
    void startedOnce()
    {
        std::string out;
        const int code = TestSupport::ShellCommand::run(
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" + kGame +
                "' --frames 5 --user-folder '" + user + "' 2>&1",
            out);
        ASSERT_EQ(code, 0) << out;
    }

    // The game on the X server, its script waiting for the main menu (and
    // two seconds of its frames, as its blocks drop into place) and then for
    // the countdown that Play brings, dumping the stack at each.
    void startGame()
    {
        std::ofstream(script) << "1 await 0\n120 dump\n121 await 13\n121 dump\n122 quit\n";
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            // The link socket lives in the test's user folder.
            if (name != "DISPLAY" && name != "SDL_VIDEODRIVER" && name != "SDL_AUDIODRIVER" &&
                name != "ASAN_OPTIONS" && name != "XDG_RUNTIME_DIR")
                environment.push_back(entry);
        }
        environment.push_back("DISPLAY=" + sScreen->name());
        environment.push_back("SDL_VIDEODRIVER=x11");
        environment.push_back("SDL_AUDIODRIVER=dummy");
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // Mesa's driver leaks at exit
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = {kGame, "--script", script, "--dump-stack", stack, "--user-folder", user};
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawn(&mGame, kGame.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    // Waits for the condition, the game still running; false when it ended or the guard ran out.
    bool waitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            if (waitpid(mGame, nullptr, WNOHANG) == mGame) {
                mGame = -1;
                return condition();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool ended()
    {
        waitFor([] { return false; });
        return mGame == -1;
    }
    bool viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }
    bool active(Window window)
    {
        const auto now = property(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return !now.empty() && now[0] == window;
    }
    // The game's window among the window manager's clients, once shown; 0 until then.
    Window gameWindow()
    {
        for (unsigned long client : property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
            const auto pid = property(x, client, "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty() && static_cast<pid_t>(pid[0]) == mGame && viewable(client)) return client;
        }
        return 0;
    }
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
    // A click of the left button at a point of the window, through XTEST.
    void click(Window window, int wx, int wy)
    {
        int rx = 0;
        int ry = 0;
        Window child = 0;
        XTranslateCoordinates(x, window, DefaultRootWindow(x), wx, wy, &rx, &ry, &child);
        XTestFakeMotionEvent(x, DefaultScreen(x), rx, ry, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XSync(x, False);
    }

    static DesktopScreen* sScreen;
    static bool sScreenReady;
    static std::string sWhyNoScreen;

    Display* x = nullptr;
    TestSupport::TempFolder folder;
    const std::string user = folder.path() + "/user";
    const std::string script = folder.path() + "/script.txt";
    const std::string stack = folder.path() + "/stack.txt";
    const std::string log = folder.path() + "/game.log";
    pid_t mGame = -1;
    Window mOther = 0;
};

DesktopScreen* DesktopFocusClick::sScreen = nullptr;
bool DesktopFocusClick::sScreenReady = false;
std::string DesktopFocusClick::sWhyNoScreen;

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
        startedOnce();
        startGame();
        Window game = 0;
        ASSERT_TRUE(waitFor([&] { return (game = gameWindow()) != 0 && active(game); }))
            << "the game's window was not shown with the focus\n" << readAll(log);
        ASSERT_TRUE(waitFor([&] { return readAll(stack) == "frame 120: [0]\n"; }))
            << "the main menu did not come: " << readAll(stack) << "\n" << readAll(log);
        if (c.elsewhereFirst) {
            const Window other = otherWindow();
            ASSERT_TRUE(waitFor([&] { return viewable(other); })) << "the other window was not shown";
            click(other, 60, 40);
            ASSERT_TRUE(waitFor([&] { return active(other); })) << "the other window did not take the focus";
        }

        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(x, game, &attributes), 0);
        const double scale = static_cast<double>(attributes.width) / kPointWidth;
        click(game, static_cast<int>(kPlayX * scale), static_cast<int>(kPlayY * scale));

        ASSERT_TRUE(waitFor([&] { return readAll(stack).find("frame 121:") != std::string::npos; }))
            << "the game neither took the click nor gave up waiting for it\n" << readAll(log);
        EXPECT_NE(readAll(stack).find("frame 121: [3 13]\n"), std::string::npos)
            << "the level under its countdown: " << readAll(stack);
        EXPECT_TRUE(ended()) << "the game did not end after its script";
        if (mOther != 0) XDestroyWindow(x, mOther);
        mOther = 0;
    }
}

} // namespace DesktopFocusClickTests
} // namespace desktop
