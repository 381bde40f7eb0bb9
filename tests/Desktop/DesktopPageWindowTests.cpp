// The page windows as the player meets them, through the real desktop helper
// on the display of Xvfb, without a window manager and on a display of its
// own under openbox: what the X server says of the helper's windows
// (shown over the game's window or not, transient for it, kept above or not),
// what the screen shows where they lie (pixels read back from the X server),
// the window manager's close and the player's Escape and clicks sent as X
// events, the keys and clicks the game's own window takes, and the game's
// picture read back from its framebuffer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/BackendBridge.h"
#include "Classes/CoverBackButton.h"
#include "Desktop/DesktopPagesFixture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/HttpClient.h"
#include "Platform/SdlEvents.h"
#include "Platform/UserDefaults.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/PlonkoMessageID.h"
#include "Vexo/Network/VexoBackendResponse.h"

// Last: Xlib's macros (None, Status, ...) stay out of the headers above.
#include "Desktop/DesktopScreen.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace desktop {
namespace DesktopPageWindowTests {
namespace {

// Windows come and go while the tests look at them.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool near(const Rgb& o) const { return std::abs(r - o.r) < 24 && std::abs(g - o.g) < 24 && std::abs(b - o.b) < 24; }
};
// The game's window (a plain X window's background) and the tests' pages.
const Rgb kGameColour{0x33, 0x66, 0x99};
const Rgb kPageColour{0x22, 0xaa, 0x77};

// A page of one colour but for a heading at its top (unless asked without),
// that says it loaded; lead: what its document holds before it.
std::string colouredPage(const std::string& more = "", const std::string& lead = "", bool heading = true)
{
    const std::string html = "<!DOCTYPE html><html><head><title>page</title></head>" + lead +
                             "<body style='margin:0;background:#22aa77'>" +
                             (heading ? "<h1 style='margin:0;color:#fff'>Page</h1>" : "") +
                             "<script>window.addEventListener('load', function() {"
                             " plonko3.sendLink('plonko3://pagedidload'); });</script></body></html>";
    return "format=raw content_type=" + pct("text/html") + " body=" + pct(html) + (more.empty() ? "" : " " + more);
}

class PageWindows : public DesktopPages {
protected:
    void SetUp() override
    {
        DesktopPages::SetUp();
        mX = XOpenDisplay(nullptr);
        ASSERT_NE(mX, nullptr) << "no X display";
        XSetErrorHandler(ignoreXErrors);
        // The game's window: a plain X window where the game's would be, at
        // the place it asked for (a window manager honours a program's place).
        mGame = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 0, 0, 960, 640, 0, 0, 0x336699);
        XSizeHints hints{};
        hints.flags = PPosition | USPosition;
        XSetWMNormalHints(mX, mGame, &hints);
        XStoreName(mX, mGame, "Plonko 3");
        XMapWindow(mX, mGame);
        XSync(mX, False);
        ASSERT_TRUE(turnUntil([&] { return viewable(mGame); })) << "the game's window never showed";
        // Where its picture lies on the screen (inside a window manager's frame).
        Window child = 0;
        XTranslateCoordinates(mX, mGame, DefaultRootWindow(mX), 0, 0, &mGameX, &mGameY, &child);
        helper->setGameWindow(mGame, mGameX, mGameY, 960, 640);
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

    Atom atom(const char* name) { return desktop::atom(mX, name); }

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
        const auto pid = property(mX, w, "_NET_WM_PID", XA_CARDINAL);
        return pid.size() == 1 ? static_cast<long>(pid[0]) : -1;
    }
    bool viewable(Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(mX, w, &a) != 0 && a.map_state == IsViewable;
    }
    void collectMapped(Window w, std::vector<Window>& out)
    {
        for (Window child : childrenOf(mX, w)) {
            if (pidOf(child) == helper->pid() && viewable(child)) out.push_back(child);
            collectMapped(child, out);
        }
    }
    // The helper's windows the X server has mapped now, shown or not.
    std::vector<Window> mappedPages()
    {
        XSync(mX, False);
        std::vector<Window> out;
        if (helper->pid() > 0) collectMapped(DefaultRootWindow(mX), out);
        return out;
    }
    // Stacked over the game's window.
    bool overTheGame(Window w)
    {
        const std::vector<Window> stack = childrenOf(mX, DefaultRootWindow(mX));
        const auto page = std::find(stack.begin(), stack.end(), topLevelOf(mX, w));
        const auto game = std::find(stack.begin(), stack.end(), topLevelOf(mX, mGame));
        return page != stack.end() && game != stack.end() && page > game;
    }
    // The helper's windows the player sees: mapped, and over the game's window.
    std::vector<Window> shownPages()
    {
        std::vector<Window> shown;
        for (Window w : mappedPages())
            if (overTheGame(w)) shown.push_back(w);
        return shown;
    }
    // What the screen shows at a point of the game's window.
    Rgb onScreen(int x, int y)
    {
        XImage* image = XGetImage(mX, DefaultRootWindow(mX), mGameX + x, mGameY + y, 1, 1, AllPlanes, ZPixmap);
        Rgb rgb;
        if (image == nullptr) return rgb;
        const unsigned long p = XGetPixel(image, 0, 0);
        rgb = Rgb{int((p & image->red_mask) >> 16), int((p & image->green_mask) >> 8), int(p & image->blue_mask)};
        XDestroyImage(image);
        return rgb;
    }
    // The keyboard's window is one of the helper's (or inside one).
    bool helperHasTheKeyboard() { return keyboardIsWith(mX, helper->pid()); }
    Window waitForPage()
    {
        std::vector<Window> shown;
        // A page that failed (the game told the player) never shows: no wait for it.
        turnUntil([&] { return notices > 0 || !(shown = shownPages()).empty(); });
        return shown.size() == 1 ? shown[0] : 0;
    }
    std::vector<std::string> netWmState(Window w)
    {
        std::vector<std::string> names;
        for (unsigned long state : property(mX, w, "_NET_WM_STATE", XA_ATOM)) {
            char* name = XGetAtomName(mX, static_cast<Atom>(state));
            names.emplace_back(name != nullptr ? name : "");
            if (name != nullptr) XFree(name);
        }
        return names;
    }

    // The player presses Escape in the page (the keyboard's focus on it, as a click on it gives).
    void pressEscape(Window w)
    {
        XSetInputFocus(mX, w, RevertToParent, CurrentTime);
        pressKey(mX, XK_Escape);
    }
    // The player clicks the window at x, y (negative: from its right or bottom edge).
    void clickAt(Window w, int x, int y)
    {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(mX, w, &a));
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(mX, w, DefaultRootWindow(mX), x < 0 ? a.width + x : x, y < 0 ? a.height + y : y, &rootX,
                              &rootY, &child);
        XTestFakeMotionEvent(mX, DefaultScreen(mX), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(mX, 1, True, CurrentTime);
        XTestFakeButtonEvent(mX, 1, False, CurrentTime);
        XFlush(mX);
    }
    void clickMiddle(Window w)
    {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(mX, w, &a));
        clickAt(w, a.width / 2, a.height / 2);
    }
    // A local page's Done button: at the top right of its window.
    void clickDone(Window w) { clickAt(w, -20, 20); }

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
    int mGameX = 0;
    int mGameY = 0;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<BackendBridge> bridge;
};

TEST_F(PageWindows, ASlowPageShowsTheTurningWheelUntilItsContentArrivesThenLiesOverTheGameWindowOnly)
{
    // The peer holds the page back until the wheel has been seen.
    peer.answer("web", "hold=page " + pageAnswer("plonko3://pagedidload"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(turnUntil([&] { return webRequests().size() == 1; })) << "the page was asked for";
    const Picture first = picture();
    EXPECT_LT(first.red, 150) << "the game's picture is dimmed under the indicator";
    EXPECT_TRUE(shownPages().empty()) << "no blank page window while nothing has arrived";
    Picture later;
    EXPECT_TRUE(turnUntilInGameTime([&] { return (later = picture()).leadSpoke != first.leadSpoke; }, 1.0))
        << "the wheel turns within a second of the game's time while the game's frames stand";
    EXPECT_LT(later.red, 150);
    EXPECT_TRUE(shownPages().empty());
    EXPECT_FALSE(helperHasTheKeyboard()) << "the game's window keeps the keyboard while the wheel turns";
    EXPECT_FALSE(controller->isAnimating());

    peer.release("page");
    const Window page = waitForPage();
    ASSERT_NE(page, 0u) << "the page's window shows once its content arrives";
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(mX, page, &owner));
    EXPECT_EQ(owner, mGame) << "it belongs to the game's window";
    const auto state = netWmState(page);
    EXPECT_EQ(std::count(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), 0) << "not above other programs";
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

        if (c.how == How::WindowManager) askToClose(mX, page);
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
            EXPECT_TRUE(turnUntil([&] { return loop.getFrameCount() > frames; })) << "frames run again";
        }
        EXPECT_TRUE(turnUntil([&] { return mappedPages().empty(); }));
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
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowSimpleWebView("no-such-page.html"));
    ASSERT_TRUE(controller->getWebViewHost().showingLocalPage());
    std::vector<Window> shown;
    ASSERT_TRUE(turnUntil([&] { return !(shown = shownPages()).empty(); })) << "its window shows at once";
    ASSERT_EQ(shown.size(), 1u) << "this page's window alone";
    clickDone(shown[0]);
    ASSERT_TRUE(turnUntil([&] { return !controller->getWebViewHost().showingLocalPage(); }))
        << "its Done button closed it for the game";
    EXPECT_TRUE(turnUntil([&] { return mappedPages().empty(); }));
    EXPECT_TRUE(webRequests().empty());
    EXPECT_TRUE(services.calls.empty()) << "nothing went to the desktop's browser";
    EXPECT_EQ(notices, 0);
}

TEST_F(PageWindows, ALocalPagesDoneButtonSaysThePlayersWordAsPlainTextCutToFortyCharacters)
{
    // Each label's button as the screen shows it, then pressed: the next
    // page opens once the one before has closed. The button lies at the bar's
    // right end; how far it reaches to the left is how long its text is (its
    // colours change as the window gains the keyboard, its width does not).
    std::string& text = Orvane::TextManager::mDictionary[Orvane::TextManager::mCurrentLanguage]["WEB_PAGE_DONE"];
    const std::string accented = "\xC3\xA9";  // é, two bytes
    const auto times = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += accented;
        return out;
    };
    std::map<std::string, int> widths;
    for (const std::string& label : {std::string("Done"), std::string(""), std::string("bad \xFF label"),
                                     std::string("Zur\xC3\xBC" "ck zum Spiel"), times(39), times(40), times(41),
                                     times(100), std::string("Zu"), std::string("_Zu"), std::string("<i></i>Zu")}) {
        SCOPED_TRACE(label);
        text = label;
        // The pointer stays off the button: no hover light in its picture.
        XTestFakeMotionEvent(mX, DefaultScreen(mX), 0, 0, CurrentTime);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowSimpleWebView("no-such-page.html"));
        std::vector<Window> shown;
        ASSERT_TRUE(turnUntil([&] { return (shown = shownPages()).size() == 1; }));
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(mX, shown[0], &a));
        // The bar over the page, once painted (the game's colour gone from its corner).
        ASSERT_TRUE(turnUntil([&] { return !onScreen(a.width - 20, 20).near(kGameColour); }));
        XImage* row = XGetImage(mX, shown[0], 0, 20, static_cast<unsigned>(a.width), 1, AllPlanes, ZPixmap);
        ASSERT_NE(row, nullptr);
        int left = 0;
        while (left < row->width && XGetPixel(row, left, 0) == XGetPixel(row, 0, 0)) ++left;
        XDestroyImage(row);
        widths[label] = a.width - left;
        clickDone(shown[0]);
        ASSERT_TRUE(turnUntil([&] { return !controller->getWebViewHost().showingLocalPage(); }));
        ASSERT_TRUE(turnUntil([&] { return mappedPages().empty(); }));
    }
    struct Case {
        const char* what;
        std::string label;
        std::string sameAs;
        bool same;
    };
    for (const Case& c : {Case{"the player's word", "Zur\xC3\xBC" "ck zum Spiel", "Done", false},
                          Case{"none: the helper's own", "", "Done", true},
                          Case{"not UTF-8: the helper's own", "bad \xFF label", "Done", true},
                          Case{"forty characters are kept", times(39), times(40), false},
                          Case{"the forty-first is cut", times(41), times(40), true},
                          Case{"and all after it", times(100), times(40), true},
                          Case{"no mnemonic", "_Zu", "Zu", false},
                          Case{"no markup", "<i></i>Zu", "Zu", false}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(widths[c.label] == widths[c.sameAs], c.same) << widths[c.label] << " and " << widths[c.sameAs];
    }
    EXPECT_GT(widths["Done"], 20) << "a button was found";
    EXPECT_TRUE(services.calls.empty()) << "nothing went to the desktop's browser";
    EXPECT_EQ(notices, 0);
}

TEST_F(PageWindows, EscapeOrTheBackButtonWhileTheWheelTurnsClosesTheLoadingPageAndTheGameGoesOn)
{
    // The game's window has the keyboard and the pointer while the page
    // loads: its own keys and clicks, as SDL hands them to the game.
    const Orvane::Rect back = CoverBackButton::bounds();
    const float scale = controller->getView().getContentScaleFactor();
    const int backX = static_cast<int>((back.UpperLeft.X + back.Size.X / 2) * scale);
    const int backY = static_cast<int>((back.UpperLeft.Y + back.Size.Y / 2) * scale);
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
    };
    const Case cases[] = {
        {"Escape", {sdl_events::key(SDL_KEYDOWN, SDLK_ESCAPE), sdl_events::key(SDL_KEYUP, SDLK_ESCAPE)}},
        {"the back button",
         {sdl_events::mouseButton(SDL_MOUSEBUTTONDOWN, backX, backY),
          sdl_events::mouseButton(SDL_MOUSEBUTTONUP, backX, backY)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices = 0;
        peer.clear();
        peer.answer("web", "delay=30 format=raw body=late");
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
        ASSERT_TRUE(turnUntil([&] { return webRequests().size() == 1; })) << "the page was asked for";
        ASSERT_TRUE(controller->getLoadingIndicator().isShown());
        take();
        for (const SDL_Event& e : c.events) sdl_events::push(e);
        ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the page closed";
        EXPECT_TRUE(controller->isAnimating());
        EXPECT_FALSE(controller->getLoadingIndicator().isShown());
        EXPECT_GT(picture().red, 200) << "the game's picture is clear again";
        const std::uint64_t frames = loop.getFrameCount();
        EXPECT_TRUE(turnUntil([&] { return loop.getFrameCount() > frames + 2; })) << "frames run again";
        EXPECT_TRUE(turnUntil([&] { return mappedPages().empty(); })) << "the helper's page went with it";
        EXPECT_TRUE(shownPages().empty());
        EXPECT_EQ(notices, 0) << "the player closed it: no connection notice";
        const Calls events = take();
        EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) {
            return e.rfind("down ", 0) == 0 || e.rfind("up ", 0) == 0;
        })) << "the click went to the back button, not to the screens under it";
    }
}

TEST_F(PageWindows, APageThatShowsItsOwnLoadingClearsTheGamesIndicatorWhileItsTimeOutStillRuns)
{
    peer.answer("web", pageAnswer("plonko3://pagedidshowloading"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    EXPECT_LT(picture().red, 150) << "dimmed under the game's indicator";
    ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); })) << "the page's word came";
    // The wheel went (the page shows its own loading), but the game under an
    // open page takes no touch and stays shaded as it was under the wheel.
    EXPECT_LT(picture().red, 150) << "the game under the page is shaded";
    ASSERT_TRUE(controller->showingFullScreenWebView());
    EXPECT_FALSE(controller->isAnimating()) << "the game stays stopped under the page";
    // Unlike pagedidload, the page has not said it loaded: its time-out still runs.
    EXPECT_GT(controller->getFullScreenWebView()->getPendingTimeouts(), 0u);
    EXPECT_EQ(notices, 0);
}

// Each without a window manager (the suite's display) and under openbox (a display of its own).
class PageWindowsOnDesktops : public PageWindows, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            std::string why;
            ASSERT_TRUE(mScreen.start(why)) << why;
            // The helper and the game's window go there.
            mScreen.makeCurrent();
        }
        PageWindows::SetUp();
    }
    void TearDown() override
    {
        PageWindows::TearDown();
        mScreen.stop();
    }

    DesktopScreen mScreen{1280, 1024};
};

TEST_P(PageWindowsOnDesktops, APageWindowShowsOnlyOnceItsPageIsPainted)
{
    // The page's document commits with its first half, blank, and gets its
    // content two seconds later: all that time the screen shows the game's
    // window. A page of one colour has no picture but that colour to tell
    // it from the blank half.
    for (const bool heading : {true, false}) {
        SCOPED_TRACE(heading ? "a page with a heading" : "a page of one colour");
        peer.answer("web", colouredPage("trickle=2 trickle_delay=2", std::string(6000, ' '), heading));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
        const int points[][2] = {{480, 320}, {30, 600}, {930, 60}, {930, 600}};
        std::vector<Rgb> seen;
        bool keyboardTaken = false;
        ASSERT_TRUE(turnUntil([&] {
            // The keyboard first: the page takes it only as it is raised.
            if (helperHasTheKeyboard() && shownPages().empty()) keyboardTaken = true;
            for (const auto& p : points) seen.push_back(onScreen(p[0], p[1]));
            return seen[seen.size() - 4].near(kPageColour) || notices > 0;
        })) << "the page never showed";
        ASSERT_EQ(notices, 0) << "the page failed";
        const auto blank = std::find_if(seen.begin(), seen.end(), [](const Rgb& colour) {
            return !colour.near(kGameColour) && !colour.near(kPageColour);
        });
        EXPECT_EQ(blank, seen.end()) << "neither the game's window nor the page: " << blank->r << "," << blank->g
                                     << "," << blank->b << ", " << std::count_if(blank, seen.end(), [](const Rgb& colour) {
                                            return !colour.near(kGameColour) && !colour.near(kPageColour);
                                        }) << " times";
        EXPECT_FALSE(keyboardTaken) << "the game's window kept the keyboard until the page showed";
        const std::vector<Window> shown = shownPages();
        ASSERT_EQ(shown.size(), 1u);
        Window owner = 0;
        ASSERT_TRUE(XGetTransientForHint(mX, shown[0], &owner));
        EXPECT_EQ(owner, mGame);
        EXPECT_TRUE(turnUntil([&] { return helperHasTheKeyboard(); })) << "the shown page has the keyboard";
        if (GetParam()) {
            EXPECT_TRUE(turnUntil([&] {
                const auto state = netWmState(shown[0]);
                return std::count(state.begin(), state.end(), "_NET_WM_STATE_MODAL") == 1;
            })) << "modal for the game's window: a click on the game's title bar leaves the keyboard with the page";
        }
        // Closed, so that the next page starts from the game's window again.
        pressEscape(shown[0]);
        ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView() && mappedPages().empty(); }));
        ASSERT_TRUE(turnUntil([&] { return onScreen(480, 320).near(kGameColour); }));
    }
}

TEST_P(PageWindowsOnDesktops, AWindowOverAPageLeavesThePagesPictureBehindWhenItGoes)
{
    peer.answer("web", colouredPage());
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(turnUntil([&] { return onScreen(480, 320).near(kPageColour); })) << "the page never showed";
    const Rgb kOther{0xff, 0x00, 0xff};
    enum class Away { Unmapped, Moved };
    for (const Away away : {Away::Unmapped, Away::Moved}) {
        SCOPED_TRACE(away == Away::Unmapped ? "closed" : "moved off");
        // Another program's window over the lower left of the page, where no mirror image of it lies.
        const Window other = XCreateSimpleWindow(mX, DefaultRootWindow(mX), mGameX + 40, mGameY + 380, 500, 230, 0, 0,
                                                 0xff00ff);
        XSizeHints hints{};
        hints.flags = PPosition | USPosition;
        XSetWMNormalHints(mX, other, &hints);
        // It takes no keyboard: the page's focus, and so its picture, stay as they were.
        XWMHints input{};
        input.flags = InputHint;
        input.input = False;
        XSetWMHints(mX, other, &input);
        XMapRaised(mX, other);
        XSync(mX, False);
        const int inside[][2] = {{100, 450}, {300, 520}, {500, 590}};
        ASSERT_TRUE(turnUntil([&] {
            for (const auto& p : inside)
                if (!onScreen(p[0], p[1]).near(kOther)) return false;
            return true;
        })) << "the other window never showed over the page";
        if (away == Away::Unmapped) XUnmapWindow(mX, other);
        else XMoveWindow(mX, other, mGameX + 40, mGameY + 700);
        XSync(mX, False);
        // Until the helper paints there, the screen keeps the other window's
        // pixels; from its first paint on, the page's.
        std::vector<Rgb> painted;
        ASSERT_TRUE(turnUntil([&] {
            bool all = true;
            for (const auto& p : inside) {
                const Rgb colour = onScreen(p[0], p[1]);
                if (colour.near(kOther)) all = false;
                else painted.push_back(colour);
            }
            return all;
        })) << "the uncovered part was never painted";
        const auto hole = std::find_if(painted.begin(), painted.end(),
                                       [](const Rgb& colour) { return !colour.near(kPageColour); });
        EXPECT_EQ(hole, painted.end()) << "the uncovered part shows " << hole->r << "," << hole->g << "," << hole->b;
        XDestroyWindow(mX, other);
        XSync(mX, False);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, PageWindowsOnDesktops, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
                         });

} // namespace
} // namespace DesktopPageWindowTests
} // namespace desktop
