#pragma once

// The built game (plonko3) in its own window on a suite's X server
// (DesktopScreen), started as a player starts it, and the X calls the tests
// find its window and click with. Include it last, as DesktopScreen.h: it
// brings Xlib.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/IO/FileHelper.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include "Desktop/DesktopScreen.h"
#include <X11/Xutil.h>

namespace desktop {

inline bool viewable(Display* x, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The window that has the keyboard, as the window manager says.
inline bool active(Display* x, Window window)
{
    const auto now = property(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return !now.empty() && now[0] == window;
}

// A click of the left button at a point of the window, through XTEST.
inline void click(Display* x, Window window, int wx, int wy)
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

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a window lies on the screen, its border included.
inline ScreenRect placeOf(Display* x, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    ScreenRect r;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), -attributes.border_width, -attributes.border_width, &r.x,
                          &r.y, &child);
    r.width = attributes.width + 2 * attributes.border_width;
    r.height = attributes.height + 2 * attributes.border_width;
    return r;
}

// A window's picture as the screen shows it, 0xRRGGBB pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> rgb;
};

inline Picture pictureOf(Display* x, Window window)
{
    Picture picture;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window, &attributes) == 0) return picture;
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = image->width;
    picture.height = image->height;
    for (int py = 0; py < image->height; ++py)
        for (int px = 0; px < image->width; ++px) picture.rgb.push_back(XGetPixel(image, px, py) & 0xffffff);
    XDestroyImage(image);
    return picture;
}

class DesktopGame {
public:
    // A guard against a hang only: the game gives up waiting for a screen
    // after a minute of its frames and then goes on by itself.
    static constexpr auto kPatience = TestSupport::kHangGuard;

    DesktopGame() = default;
    ~DesktopGame() { stop(); }
    DesktopGame(const DesktopGame&) = delete;
    DesktopGame& operator=(const DesktopGame&) = delete;

    static std::string executable()
    {
        return (std::filesystem::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
    }

    // A first start tours the story with touches off: it is run once, drawn offscreen.
    static testing::AssertionResult startedOnce(const std::string& user)
    {
        std::string out;
        const int code = TestSupport::ShellCommand::run(
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" + executable() +
                "' --frames 5 --user-folder '" + user + "' 2>&1",
            out);
        if (code != 0) return testing::AssertionFailure() << out;
        return testing::AssertionSuccess();
    }

    // Later starts run that game (a copy of the bundle's), through the
    // launcher's program and arguments first when one is given (setpriv, to
    // run it as a player).
    void useProgram(const std::string& program, const std::vector<std::string>& launcher)
    {
        mProgram = program;
        mLauncher = launcher;
    }

    // The game on the screen with those switches, its output in the log.
    // The test's environment goes with it but for the entries given (NAME=VALUE)
    // and the runtime folder (the link socket then lives in the user folder).
    testing::AssertionResult start(const DesktopScreen& screen, const std::vector<std::string>& switches,
                                   std::vector<std::string> environment, const std::string& log)
    {
        environment.insert(environment.end(), {"DISPLAY=" + screen.name(), "SDL_VIDEODRIVER=x11",
                                               "SDL_AUDIODRIVER=dummy",
                                               "ASAN_OPTIONS=detect_leaks=0"});  // Mesa's driver leaks at exit
        std::vector<std::string> dropped = {"XDG_RUNTIME_DIR"};
        for (const std::string& entry : environment) dropped.push_back(entry.substr(0, entry.find('=')));
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = mLauncher;
        arguments.push_back(mProgram);
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&mPid, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            mPid = -1;
            return testing::AssertionFailure() << "the game did not start: " << spawned;
        }
        return testing::AssertionSuccess();
    }
    void stop()
    {
        if (mPid <= 0) return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

    // Waits for the condition, the game still running; false when it ended or the guard ran out.
    bool waitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            if (mPid > 0 && waitpid(mPid, &mStatus, WNOHANG) == mPid) {
                mPid = -1;
                return condition();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool ended()
    {
        waitFor([] { return false; });
        return mPid == -1;
    }
    // How the game ended (waitpid's status), once ended() has seen it end.
    int status() const { return mStatus; }
    bool running() const { return mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == 0; }

    // The game's window among the root's own children, once shown; 0 until
    // then: where no window manager lists (or frames) it.
    Window ownWindow(Display* x) const
    {
        for (Window child : childrenOf(x, DefaultRootWindow(x))) {
            const auto pid = property(x, child, "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty() && static_cast<pid_t>(pid[0]) == mPid && viewable(x, child)) return child;
        }
        return 0;
    }

    // The game's window among the window manager's clients, once shown; 0 until then.
    Window window(Display* x) const
    {
        for (unsigned long client : property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
            const auto pid = property(x, client, "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty() && static_cast<pid_t>(pid[0]) == mPid && viewable(x, client)) return client;
        }
        return 0;
    }

private:
    pid_t mPid = -1;
    int mStatus = 0;
    std::string mProgram = executable();
    std::vector<std::string> mLauncher;
};

// A suite's X screen of that size, under openbox unless told otherwise; each
// test's game with its files in a folder of the test's own.
template <int ScreenWidth, int ScreenHeight, bool WindowManager = true>
class DesktopGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sScreen = new DesktopScreen(ScreenWidth, ScreenHeight, WindowManager);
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
        ASSERT_TRUE(std::filesystem::exists(DesktopGame::executable())) << DesktopGame::executable();
        x = sScreen->x();
    }
    void TearDown() override { game.stop(); }

    // What a file holds; empty while it is not there.
    static std::string readAll(const std::string& path)
    {
        std::string text;
        return Orvane::FileHelper::readWholeFile(path, text) ? text : std::string();
    }

    inline static DesktopScreen* sScreen = nullptr;
    inline static bool sScreenReady = false;
    inline static std::string sWhyNoScreen;

    Display* x = nullptr;
    TestSupport::TempFolder folder;
    const std::string user = folder.path() + "/user";
    const std::string script = folder.path() + "/script.txt";
    const std::string stack = folder.path() + "/stack.txt";
    const std::string log = folder.path() + "/game.log";
    DesktopGame game;
};

} // namespace desktop
