#pragma once

// An X server of a test suite's own (Xvfb) under a window manager (openbox),
// and the few X calls the desktop tests read windows with. Include it last:
// Xlib's macros (None, Bool, Status) would break the test framework's headers.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace desktop {

// Starts a program with its output thrown away; -1 when it cannot be.
inline pid_t spawnQuietly(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void endProcess(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

inline Atom atom(Display* x, const char* name) { return XInternAtom(x, name, False); }

// A property of 32-bit items (windows, atoms, cardinals).
inline std::vector<unsigned long> property(Display* x, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(x, window, atom(x, name), 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            items.assign(longs, longs + count);
        }
        XFree(data);
    }
    return items;
}

// A window's children, bottom to top, and its parent (0 when it has none or is gone).
inline std::vector<Window> childrenOf(Display* x, Window w, Window* parentOut = nullptr)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(x, w, &root, &parent, &children, &count) != 0 && children != nullptr)
        out.assign(children, children + count);
    if (children != nullptr) XFree(children);
    if (parentOut != nullptr) *parentOut = parent;
    return out;
}
inline Window parentOf(Display* x, Window w)
{
    Window parent = 0;
    childrenOf(x, w, &parent);
    return parent;
}
// The window among the root's children that holds w: a window manager's frame, or w itself.
inline Window topLevelOf(Display* x, Window w)
{
    for (Window parent = parentOf(x, w); parent != 0 && parent != DefaultRootWindow(x); parent = parentOf(x, w))
        w = parent;
    return w;
}

// The window with the keyboard is one of the process's (its _NET_WM_PID), or inside one.
inline bool keyboardIsWith(Display* x, pid_t pid)
{
    Window w = 0;
    int revert = 0;
    XGetInputFocus(x, &w, &revert);
    for (; w != None && w != PointerRoot && w != DefaultRootWindow(x); w = parentOf(x, w)) {
        const auto owner = property(x, w, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid) return true;
    }
    return false;
}

// A property of 8-bit text (a title, a selection read into a window); taken
// off the window as it is read when remove is given.
inline std::string textProperty(Display* x, Window window, Atom name, Atom type, bool remove = false)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(x, window, name, 0, 65536, remove ? True : False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

// A client message about the window, of 32-bit items (the first given, the
// second the time), sent to `to` with the event mask given.
inline void sendAbout(Display* x, Window window, const char* type, long first, Window to, long mask)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(x, type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, to, False, mask, &event);
    XSync(x, False);
}

// Asks the window manager to give the window the keyboard, as a click on it would.
inline void activate(Display* x, Window window)
{
    // From a pager: always honoured.
    sendAbout(x, window, "_NET_ACTIVE_WINDOW", 2, DefaultRootWindow(x),
              SubstructureRedirectMask | SubstructureNotifyMask);
}

// What a window manager sends when the player closes a window (Alt+F4, the
// title bar); a window with no manager gets it the same way.
inline void askToClose(Display* x, Window window)
{
    sendAbout(x, window, "WM_PROTOCOLS", static_cast<long>(atom(x, "WM_DELETE_WINDOW")), window, NoEventMask);
}

// A key pressed and let go through XTEST, with a modifier held when one is given.
inline void pressKey(Display* x, KeySym symbol, KeySym modifier = NoSymbol)
{
    const KeyCode code = XKeysymToKeycode(x, symbol);
    const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(x, modifier) : 0;
    if (held != 0) XTestFakeKeyEvent(x, held, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (held != 0) XTestFakeKeyEvent(x, held, False, CurrentTime);
    XSync(x, False);
}

// An Xvfb of the given size under openbox (or under no window manager, where
// each program places its windows itself), and a connection to it.
class DesktopScreen {
public:
    DesktopScreen(int width, int height, bool windowManager = true)
        : mWidth(width), mHeight(height), mWindowManager(windowManager)
    {
    }

    bool start(std::string& why)
    {
        int ready[2];
        if (pipe(ready) != 0) return (why = "no pipe"), false;
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        // Xvfb writes the display's number to that descriptor once it listens.
        mServer = spawnQuietly({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                std::to_string(mWidth) + "x" + std::to_string(mHeight) + "x24", "-nolisten", "tcp", "-noreset"});
        close(ready[1]);
        std::string number;
        char c = 0;
        while (mServer > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) return (why = "Xvfb did not start"), false;
        mName = ":" + number;
        // Windows come and go while the tests look at them: an error is an empty answer, not the end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        mDisplay = XOpenDisplay(mName.c_str());
        if (mDisplay == nullptr) return (why = "no connection to " + mName), false;
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) return (why = "no XTEST"), false;
        if (!mWindowManager) return true;
        const std::string before = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", mName.c_str(), 1);
        mManager = spawnQuietly({"openbox"});
        setenv("DISPLAY", before.c_str(), 1);
        // A guard against a hang only: a loaded machine starts it in seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (property(mDisplay, DefaultRootWindow(mDisplay), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
            if (mManager <= 0 || std::chrono::steady_clock::now() > end) return (why = "openbox did not start"), false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // openbox announces itself before its start is over, and a window
        // mapped meanwhile may be lost (on a loaded machine it stays unmapped
        // for good). A window of its own, mapped again until openbox shows
        // it, says that openbox now manages the windows the tests map.
        const Window probe = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 8, 8, 0, 0, 0);
        auto nextMap = std::chrono::steady_clock::now();
        XWindowAttributes attributes{};
        while (!XGetWindowAttributes(mDisplay, probe, &attributes) || attributes.map_state != IsViewable) {
            if (std::chrono::steady_clock::now() > end) return (why = "openbox shows no window"), false;
            if (waitpid(mManager, nullptr, WNOHANG) == mManager) {
                mManager = -1;
                return (why = "openbox ended as it started"), false;
            }
            if (std::chrono::steady_clock::now() >= nextMap) {
                XMapWindow(mDisplay, probe);
                XSync(mDisplay, False);
                nextMap = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XDestroyWindow(mDisplay, probe);
        XSync(mDisplay, False);
        return true;
    }
    void stop()
    {
        if (mCurrent) setenv("DISPLAY", mDisplayBefore.c_str(), 1);
        mCurrent = false;
        if (mDisplay != nullptr) XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        endProcess(mManager);
        endProcess(mServer);
    }
    // What the test starts from now on (the desktop helper, a game's window)
    // goes to this screen, until it stops.
    void makeCurrent()
    {
        if (!mCurrent) {
            const char* display = std::getenv("DISPLAY");
            mDisplayBefore = display != nullptr ? display : "";
        }
        mCurrent = true;
        setenv("DISPLAY", mName.c_str(), 1);
    }

    Display* x() const { return mDisplay; }
    const std::string& name() const { return mName; }
    bool hasWindowManager() const { return mWindowManager; }

private:
    int mWidth;
    int mHeight;
    bool mWindowManager;
    pid_t mServer = -1;
    pid_t mManager = -1;
    Display* mDisplay = nullptr;
    std::string mName;
    bool mCurrent = false;
    std::string mDisplayBefore;
};

} // namespace desktop
