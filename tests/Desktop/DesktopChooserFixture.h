#pragma once

// The fixture of the tests of the picture chooser and the framing of a
// chosen picture in the real desktop helper: a small screen of the suite's
// own (an Xvfb of 1024 x 600, less than GTK's own chooser size) under
// openbox, the game's window a real X window, the player's folders in a home
// of the test's own. Keys, the pointer and the wheel go through XTEST to the
// focused window and closing goes through the window manager; what the
// player sees is read back from X (window properties, frames, pixels, the
// selected text).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Desktop/DesktopPagesFixture.h"
#include "Platform/DesktopImagePicker.h"
#include "support/ScopedEnv.h"

// Last: Xlib's macros (None, Bool, Status) would break the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "Desktop/DesktopScreen.h"

extern char** environ;

namespace desktop {

using Platform::ImagePicker;

const int kScreenWidth = 1024;
const int kScreenHeight = 600;
const char* const kChooserTitle = "Choose a picture";
const char* const kFramerTitle = "Frame your skin";

using Screen = DesktopScreen;

struct Rgb {
    std::uint8_t r, g, b;
};

// Sets environment variables for a test and restores them after it.
class Environment {
public:
    void set(const char* name, const std::string& value)
    {
        mSet.push_back(std::make_unique<TestSupport::ScopedEnv>(name, value));
    }

private:
    std::vector<std::unique_ptr<TestSupport::ScopedEnv>> mSet;
};

struct Answer {
    int count = 0;
    ImagePicker::Outcome outcome = ImagePicker::Outcome::Unavailable;
    std::string path;
    ImagePicker::Square square;
};

class DesktopChooser : public DesktopPages {
protected:
    static void SetUpTestSuite()
    {
        DesktopPages::SetUpTestSuite();
        sScreen = new Screen(kScreenWidth, kScreenHeight);
        sScreenReady = sScreen->start(sWhyNoScreen);
        const char* display = std::getenv("DISPLAY");
        sDisplayBefore = display != nullptr ? display : "";
        // Every helper of the suite starts on it.
        if (sScreenReady) setenv("DISPLAY", sScreen->name().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        setenv("DISPLAY", sDisplayBefore.c_str(), 1);
        sScreen->stop();
        delete sScreen;
        sScreen = nullptr;
        DesktopPages::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(sScreenReady) << sWhyNoScreen;
        DesktopPages::SetUp();
        x = sScreen->x();
        // The player's folders: a home and a pictures folder named in the
        // XDG user folders file, as xdg-user-dirs writes it.
        home = folder.path() + "/home";
        pictures = home + "/Bilder";
        std::filesystem::create_directories(pictures);
        std::filesystem::create_directories(folder.path() + "/config");
        std::ofstream(folder.path() + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", folder.path() + "/config");
        // Without a session bus, as in a bare X session.
        env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.path() + "/no-bus");
    }
    void TearDown() override
    {
        DesktopPages::TearDown();
        if (mGame != 0) XDestroyWindow(x, mGame);
        if (mSelectionReader != 0) XDestroyWindow(x, mSelectionReader);
        if (x != nullptr) XSync(x, False);
    }

    // The game's window: a real X window, handed to the helper.
    Window gameWindow()
    {
        if (mGame != 0) return mGame;
        mGame = XCreateSimpleWindow(x, DefaultRootWindow(x), 40, 40, 480, 320, 0, 0, 0x336699);
        XStoreName(x, mGame, "Plonko 3");
        XMapWindow(x, mGame);
        XSync(x, False);
        turnUntil([&] { return viewable(mGame); });
        helper->setGameWindow(mGame, 40, 40, 480, 320);
        return mGame;
    }

    // Starts the helper with its console in a file of the test's folder.
    void startHelperWithConsole()
    {
        helper->stop();
        const std::string console = folder.path() + "/console.txt";
        const int file = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        std::fflush(stderr);
        const int saved = dup(2);
        dup2(file, 2);
        std::string reason;
        const bool started = helper->ensureRunning(reason);
        dup2(saved, 2);
        close(saved);
        close(file);
        ASSERT_TRUE(started) << reason;
    }
    // The console's lines that are warnings, criticals or sanitizer reports.
    std::vector<std::string> consoleComplaints()
    {
        std::ifstream in(folder.path() + "/console.txt");
        std::vector<std::string> complaints;
        for (std::string line; std::getline(in, line);) {
            for (const char* mark : {"-WARNING **", "-CRITICAL **", "-ERROR **", "dconf", "Sanitizer", "runtime error"}) {
                if (line.find(mark) != std::string::npos) {
                    complaints.push_back(line);
                    break;
                }
            }
        }
        return complaints;
    }

    void pick(Platform::DesktopImagePicker& picker, Answer& answer)
    {
        answer = Answer();
        picker.pick([&answer](ImagePicker::Outcome outcome, const std::string& path, const ImagePicker::Square& square) {
            ++answer.count;
            answer.outcome = outcome;
            answer.path = path;
            answer.square = square;
        });
    }

    bool viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }
    // The helper's window of that title among the window manager's clients, once shown; 0 until then.
    Window helperWindow(const char* title)
    {
        const std::vector<unsigned long> clients =
            property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW);
        for (unsigned long client : clients) {
            const auto pid = property(x, client, "_NET_WM_PID", XA_CARDINAL);
            if (pid.empty() || static_cast<pid_t>(pid[0]) != helper->pid()) continue;
            char* name = nullptr;
            const bool named = XFetchName(x, client, &name) != 0 && name != nullptr;
            const bool titled = named && std::strcmp(name, title) == 0;
            if (name != nullptr) XFree(name);
            if (titled && viewable(client)) return client;
        }
        return 0;
    }
    Window chooserWindow() { return helperWindow(kChooserTitle); }
    Window focusedChooser() { return focusedWindow(kChooserTitle); }
    // Waits for the helper's window of that title and gives it the keyboard
    // as a click on it would; 0 when it never shows.
    Window focusedWindow(const char* title)
    {
        Window window = 0;
        if (!turnUntil([&] { return (window = helperWindow(title)) != 0; })) return 0;
        activate(x, window);
        const bool active = turnUntil(
            [&] {
                const auto now = property(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
                return !now.empty() && now[0] == window;
            });
        return active ? window : 0;
    }
    void key(KeySym symbol, KeySym modifier = NoSymbol) { pressKey(x, symbol, modifier); }
    // The key pressed, and again each second until shown() holds: a key the
    // chooser takes before it is ready for it (its folder still loading, the
    // entry's completions open) does nothing, which a player sees and
    // answers with the key once more.
    bool pressUntil(KeySym symbol, const std::function<bool()>& shown)
    {
        return turnUntil([&] {
            key(symbol);
            return turnUntil(shown, 1.0);
        });
    }
    // Types the text (letters, digits and the signs of a path) key by key,
    // with Shift where the keyboard needs it.
    void typeText(const std::string& text)
    {
        for (const char c : text) {
            const KeySym symbol = static_cast<unsigned char>(c);  // Latin-1 keys are named by their codes
            const KeyCode code = XKeysymToKeycode(x, symbol);
            ASSERT_NE(code, 0) << "no key for " << c;
            key(symbol, XkbKeycodeToKeysym(x, code, 0, 0) == symbol ? NoSymbol : XK_Shift_L);
        }
    }
    // The PRIMARY selection taken by a window of the test's own, so that
    // whoever holds it next has selected text since.
    void takeSelection()
    {
        if (mSelectionReader == 0)
            mSelectionReader = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(x, XA_PRIMARY, mSelectionReader, CurrentTime);
        XSync(x, False);
    }
    // The text selected since takeSelection, as the X server hands it to a
    // middle click (the PRIMARY selection); empty while nothing is.
    std::string selectedText()
    {
        const Window owner = XGetSelectionOwner(x, XA_PRIMARY);
        if (owner == None || owner == mSelectionReader) return std::string();
        const Atom into = atom(x, "PLONKO_TEST_SELECTION");
        XConvertSelection(x, XA_PRIMARY, atom(x, "UTF8_STRING"), into, mSelectionReader, CurrentTime);
        XSync(x, False);
        XEvent event{};
        // The holder answers when its main loop comes to it.
        if (!turnUntil([&] { return XCheckTypedWindowEvent(x, mSelectionReader, SelectionNotify, &event) != 0; }) ||
            event.xselection.property == None)
            return std::string();
        return textProperty(x, mSelectionReader, into, AnyPropertyType, true);
    }
    // In the focused chooser, a file of its folder selected: the location
    // entry (Ctrl+L), the path typed into it and Return, as a player who
    // knows where the picture is and looks before each next key: first for
    // the entry, which comes up with the selected file's name selected, then
    // for the whole path in it (all of it selected with Ctrl+A).
    testing::AssertionResult chooseByPath(const std::string& path)
    {
        takeSelection();
        key(XK_l, XK_Control_L);
        if (!turnUntil([&] { return !selectedText().empty(); }))
            return testing::AssertionFailure() << "the location entry never came up with the file's name selected";
        typeText(path);
        takeSelection();
        key(XK_a, XK_Control_L);
        std::string typed;
        if (!turnUntil([&] { return !(typed = selectedText()).empty(); }))
            return testing::AssertionFailure() << "the location entry's text was never selected";
        if (typed != path) return testing::AssertionFailure() << "the location entry holds " << typed;
        key(XK_Return);
        return testing::AssertionSuccess();
    }
    // The left button pressed at one point of the screen, the pointer moved
    // to another in steps and the button released there.
    void drag(int fromX, int fromY, int toX, int toY)
    {
        const int screen = DefaultScreen(x);
        XTestFakeMotionEvent(x, screen, fromX, fromY, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            XTestFakeMotionEvent(x, screen, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps,
                                 CurrentTime);
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XSync(x, False);
    }
    // Notches of the wheel with the pointer at a point of the screen: up
    // (away from the player) for a positive count, down for a negative one.
    void wheel(int atX, int atY, int notches)
    {
        XTestFakeMotionEvent(x, DefaultScreen(x), atX, atY, CurrentTime);
        const unsigned button = notches > 0 ? 4 : 5;
        for (int i = 0; i < std::abs(notches); ++i) {
            XTestFakeButtonEvent(x, button, True, CurrentTime);
            XTestFakeButtonEvent(x, button, False, CurrentTime);
        }
        XSync(x, False);
    }
    // The window manager's close (the title bar's X, Alt+F4): it sends the
    // window WM_DELETE_WINDOW.
    void closeByWindowManager(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(x, "_NET_CLOSE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(x, False);
    }
    // Waits for the framing window to show the chosen picture (many pixels
    // of its colour) and takes the square as it comes, with Return (OK).
    bool framedAsItComes(Rgb colour)
    {
        const Window framer = focusedWindow(kFramerTitle);
        if (framer == 0 || !turnUntil([&] { return pixelsOf(framer, colour) > 2000; })) return false;
        key(XK_Return);
        return true;
    }
    // Each pixel of the window as the screen shows it: visit(x, y, red,
    // green, blue). False when the window cannot be read.
    template <typename Visit>
    bool eachPixel(Window window, Visit visit)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, window, &attributes) == 0) return false;
        XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        for (int py = 0; py < image->height; ++py) {
            for (int px = 0; px < image->width; ++px) {
                const unsigned long p = XGetPixel(image, px, py);
                visit(px, py, int((p & image->red_mask) >> 16), int((p & image->green_mask) >> 8),
                      int(p & image->blue_mask));
            }
        }
        XDestroyImage(image);
        return true;
    }
    // Pixels of the window near the given colour, as the screen shows them.
    int pixelsOf(Window window, Rgb colour)
    {
        int count = 0;
        const bool read = eachPixel(window, [&](int, int, int r, int g, int b) {
            count += std::abs(r - colour.r) < 40 && std::abs(g - colour.g) < 40 && std::abs(b - colour.b) < 40;
        });
        return read ? count : -1;
    }
    // The most memory the helper has held, in KB.
    long peakKb()
    {
        std::ifstream status("/proc/" + std::to_string(helper->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }

    inline static Screen* sScreen = nullptr;
    inline static bool sScreenReady = false;
    inline static std::string sWhyNoScreen;
    inline static std::string sDisplayBefore;

    Display* x = nullptr;
    Environment env;
    std::string home;
    std::string pictures;
    Window mGame = 0;
    Window mSelectionReader = 0;  // takes the PRIMARY selection and reads it
};

} // namespace desktop
