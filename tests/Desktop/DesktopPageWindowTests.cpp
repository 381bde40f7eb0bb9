// The page windows as the player meets them, through the real desktop helper
// on the display of Xvfb: what the X server says of the helper's windows
// (mapped or not, transient for the game's window, kept above or not), the
// window manager's close and the player's Escape and clicks sent as X events,
// and the game's picture read back from its framebuffer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/BackendBridge.h"
#include "Desktop/DesktopPagesFixture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/PlonkoMessageID.h"
#include "Vexo/Network/VexoBackendResponse.h"

// Last: Xlib's macros (None, Status, ...) stay out of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace desktop {
namespace DesktopPageWindowTests {
namespace {

// Windows come and go while the tests look at them.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

class PageWindows : public DesktopPages {
protected:
    void SetUp() override
    {
        DesktopPages::SetUp();
        mX = XOpenDisplay(nullptr);
        ASSERT_NE(mX, nullptr) << "no X display";
        XSetErrorHandler(ignoreXErrors);
        // The game's window: a plain X window where the game's would be.
        mGame = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 0, 0, 960, 640, 0, 0, 0);
        XMapWindow(mX, mGame);
        XSync(mX, False);
        helper->setGameWindow(mGame, 0, 0, 960, 640);
        Platform::HttpClient::setTrustedCAFile(peer.caFile());
    }
    void TearDown() override
    {
        controller->setBackendBridge(nullptr);
        bridge.reset();
        Platform::HttpClient::setTrustedCAFile(std::string());
        DesktopPages::TearDown();
        if (mX != nullptr) {
            XDestroyWindow(mX, mGame);
            XCloseDisplay(mX);
        }
    }

    Atom atom(const char* name) { return XInternAtom(mX, name, False); }

    // The first-run page as the game opens it: a new session that finds no
    // user queues it until the splash ends; the page then holds the game
    // service's sign-in back until it closes.
    void openFirstRunPage()
    {
        controller->setBackendBridge(nullptr);
        bridge.reset();
        std::remove(defaultsFile().c_str());
        defaults = std::make_unique<Platform::UserDefaults>(defaultsFile());
        BackendBridge::Environment env;
        env.defaults = defaults.get();
        env.networkStatus = [] { return 2; };
        env.userStorePath = folder.path();
        controller->serveBackendBridge(env);
        bridge = std::make_unique<BackendBridge>(env);
        controller->setBackendBridge(bridge.get());
        bridge->start();
        // Its sign-in check goes to the peer over https, pumped as the game's loop pumps it.
        ASSERT_TRUE(BackendTestSupport::pumpUntil([] { return VexoBackendResponse::inFlightCount() == 0; }));
        ASSERT_TRUE(bridge->firstRunQueued());
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SPLASH_DONE));
        ASSERT_TRUE(controller->showingFullScreenWebView());
        ASSERT_TRUE(bridge->gameCenterQueued());
    }
    std::string defaultsFile() const { return folder.path() + "/first-run-defaults.plist"; }

    long pidOf(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(mX, w, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && count == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        if (data != nullptr) XFree(data);
        return pid;
    }
    void collectShown(Window w, std::vector<Window>& out)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(mX, w, &root, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (pidOf(children[i]) == helper->pid() && XGetWindowAttributes(mX, children[i], &a) &&
                a.map_state == IsViewable)
                out.push_back(children[i]);
            collectShown(children[i], out);
        }
        if (children != nullptr) XFree(children);
    }
    // The helper's windows the X server shows now.
    std::vector<Window> shownPages()
    {
        XSync(mX, False);
        std::vector<Window> out;
        if (helper->pid() > 0) collectShown(DefaultRootWindow(mX), out);
        return out;
    }
    Window waitForPage()
    {
        std::vector<Window> shown;
        turnUntil([&] { return !(shown = shownPages()).empty(); });
        return shown.size() == 1 ? shown[0] : 0;
    }
    std::vector<std::string> netWmState(Window w)
    {
        std::vector<std::string> names;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(mX, w, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(mX, reinterpret_cast<Atom*>(data)[i]);
                names.emplace_back(name != nullptr ? name : "");
                if (name != nullptr) XFree(name);
            }
        }
        if (data != nullptr) XFree(data);
        return names;
    }

    // What a window manager sends when the player closes a window (Alt+F4, the title bar).
    void closeAsWindowManager(Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(mX, w, False, NoEventMask, &e);
        XFlush(mX);
    }
    // The player presses Escape in the page (the keyboard's focus on it, as a click on it gives).
    void pressEscape(Window w)
    {
        XSetInputFocus(mX, w, RevertToParent, CurrentTime);
        const KeyCode escape = XKeysymToKeycode(mX, XK_Escape);
        XTestFakeKeyEvent(mX, escape, True, CurrentTime);
        XTestFakeKeyEvent(mX, escape, False, CurrentTime);
        XFlush(mX);
    }
    // The player clicks the middle of the window.
    void clickMiddle(Window w)
    {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(mX, w, &a));
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(mX, w, DefaultRootWindow(mX), a.width / 2, a.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(mX, DefaultScreen(mX), x, y, CurrentTime);
        XTestFakeButtonEvent(mX, 1, True, CurrentTime);
        XTestFakeButtonEvent(mX, 1, False, CurrentTime);
        XFlush(mX);
    }

    // The game's picture: the wheel's brightest spoke (0 at the top,
    // clockwise), found from the pixels 50 px around the middle, and the red
    // of the screen's red quarter (dimmed under the indicator).
    struct Picture {
        int leadSpoke = -1;
        int red = -1;
    };
    Picture picture()
    {
        std::vector<std::uint8_t> rgba;
        Picture p;
        if (!controller->getView().readPixels(rgba)) return p;
        const int w = controller->getView().getFramebufferWidth();
        const int h = controller->getView().getFramebufferHeight();
        int best = -1;
        for (int i = 0; i < 12; ++i) {
            const double a = i * 3.14159265 / 6.0;
            const int x = w / 2 + static_cast<int>(std::lround(std::sin(a) * 50.0));
            const int y = h / 2 - static_cast<int>(std::lround(std::cos(a) * 50.0));
            const int green = rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 1];
            if (green > best) {
                best = green;
                p.leadSpoke = i;
            }
        }
        p.red = rgba[(static_cast<std::size_t>(h - 40) * w + 100) * 4];
        return p;
    }
    int signIns() const
    {
        return static_cast<int>(std::count(gameService.calls.begin(), gameService.calls.end(), "authenticate"));
    }

    Display* mX = nullptr;
    Window mGame = 0;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<BackendBridge> bridge;
};

TEST_F(PageWindows, ASlowPageShowsTheTurningWheelUntilItsContentArrivesThenLiesOverTheGameWindowOnly)
{
    peer.answer("web", "delay=2 " + pageAnswer("plonko3://pagedidload"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(turnUntil([&] { return webRequests().size() == 1; })) << "the page was asked for";
    const Picture first = picture();
    EXPECT_LT(first.red, 150) << "the game's picture is dimmed under the indicator";
    EXPECT_TRUE(shownPages().empty()) << "no blank page window while nothing has arrived";
    Picture later;
    EXPECT_TRUE(turnUntil([&] { return (later = picture()).leadSpoke != first.leadSpoke; }, 1.0))
        << "the wheel turns while the game's frames stand";
    EXPECT_LT(later.red, 150);
    EXPECT_TRUE(shownPages().empty());
    EXPECT_FALSE(controller->isAnimating());

    const Window page = waitForPage();
    ASSERT_NE(page, 0u) << "the page's window shows once its content arrives";
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(mX, page, &owner));
    EXPECT_EQ(owner, mGame) << "it belongs to the game's window";
    const auto state = netWmState(page);
    EXPECT_EQ(std::count(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), 0) << "not above other programs";
    EXPECT_EQ(std::count(state.begin(), state.end(), "_NET_WM_STATE_MODAL"), 1)
        << "modal for the game's window: a click on the game's title bar leaves the keyboard with the page";
    ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); }));
    EXPECT_EQ(notices, 0);
}

TEST_F(PageWindows, ClosingAPageWindowOrPressingEscapeClosesItAsItsOwnDismissWould)
{
    enum class How { WindowManager, Escape };
    struct Case {
        const char* name;
        bool localPage;
        bool saysLoaded;
        How how;
    };
    controller->getWebViewHost().setLoadTimeout(4.0);
    for (const Case& c : {Case{"loaded page, window manager", false, true, How::WindowManager},
                          Case{"page not yet loaded, window manager", false, false, How::WindowManager},
                          Case{"loaded page without a dismiss link, Escape", false, true, How::Escape},
                          Case{"local page, Escape", true, true, How::Escape}}) {
        SCOPED_TRACE(c.name);
        notices = 0;
        gameService.calls.clear();
        if (c.localPage) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowSimpleWebView("flipbook.html"));
            ASSERT_TRUE(controller->getWebViewHost().showingLocalPage());
        } else {
            peer.answer("web", c.saysLoaded ? pageAnswer("plonko3://pagedidload")
                                            : "format=raw content_type=text%2Fhtml body=" + pct("<p>page</p>"));
            openFirstRunPage();
        }
        const Window page = waitForPage();
        ASSERT_NE(page, 0u);
        if (c.saysLoaded && !c.localPage) {
            ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); }));
        }
        take();

        if (c.how == How::WindowManager) closeAsWindowManager(page);
        else pressEscape(page);

        if (c.localPage) {
            ASSERT_TRUE(turnUntil([&] { return !controller->getWebViewHost().showingLocalPage(); }));
        } else {
            ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
            EXPECT_TRUE(controller->isAnimating());
            EXPECT_FALSE(controller->getLoadingIndicator().isShown());
            EXPECT_EQ(signIns(), 1) << "the waiting sign-in starts once";
            // The splash's end that opened the page also starts the game
            // (other screens than this test's): frames are counted, not its updates.
            const std::uint64_t frames = loop.getFrameCount();
            turnUntil([&] { return false; }, 0.2);
            EXPECT_GT(loop.getFrameCount(), frames) << "frames run again";
        }
        EXPECT_TRUE(turnUntil([&] { return shownPages().empty(); }));
        EXPECT_EQ(notices, 0) << "the player closed it: no connection notice";
    }
}

TEST_F(PageWindows, TheLoopbackBackendsOwnPageSaysItLoadedAndItsCloseLinkReturnsToTheGame)
{
    // Nothing queued: the peer's own page, as on a first launch against it.
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/register/#step1");
    ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); })) << "it said pagedidload";
    ASSERT_TRUE(controller->showingFullScreenWebView());
    const Window page = waitForPage();
    ASSERT_NE(page, 0u);
    clickMiddle(page);
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "its Close link dismissed it";
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_EQ(notices, 0);
    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/plonko3/register/");
}

TEST_F(PageWindows, ALocalPageThatCannotBeShownIsAnEmptyPageWhoseDoneButtonClosesIt)
{
    helper->stop();  // the helper takes the switch when it starts
    setenv("PLONKO3_DESKTOP_TEST_DONE", "1", 1);
    struct SwitchOff {
        ~SwitchOff() { unsetenv("PLONKO3_DESKTOP_TEST_DONE"); }
    } switchOff;
    std::vector<Calls> reports;
    const int listener = helper->addListener([&](const std::vector<std::string>& fields) {
        if (fields[0] == "test-done") reports.push_back(fields);
    });
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowSimpleWebView("no-such-page.html"));
    ASSERT_TRUE(controller->getWebViewHost().showingLocalPage());
    ASSERT_TRUE(turnUntil([&] { return !controller->getWebViewHost().showingLocalPage(); }))
        << "Done closed it for the game";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Calls{"test-done", "simple", Orvane::TextManager::getString("WEB_PAGE_DONE"), "1"}))
        << "its window was shown, with its Done button";
    EXPECT_TRUE(turnUntil([&] { return shownPages().empty(); }));
    helper->removeListener(listener);
    EXPECT_TRUE(webRequests().empty());
    EXPECT_TRUE(services.calls.empty()) << "nothing went to the desktop's browser";
    EXPECT_EQ(notices, 0);
}

} // namespace
} // namespace DesktopPageWindowTests
} // namespace desktop
