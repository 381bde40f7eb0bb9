#pragma once

// The fixture of the tests of where the game takes a page's links from: the
// desktop helper's questions (decide) and the links it refused unasked
// (refused), and the page's window on the display clicked and typed into as
// the player does (XTEST), without a window manager or under openbox on a
// display of the test's own. Include it last: it brings Xlib.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/FullScreenWebViewController.h"
#include "Desktop/DesktopPagesFixture.h"
#include "Platform/DesktopHelper.h"

#include "Desktop/DesktopScreen.h"
#include <X11/keysym.h>

namespace desktop {

// An answer of the peer: the page as it is.
inline std::string html(const std::string& page)
{
    return "format=raw content_type=" + pct("text/html") + " body=" + pct(page);
}

// The peer's answer to the page the tests show (/plonko3/profile/), for
// that page alone: a late question of the page before (a try's picture, a
// press's word, asked as it closed) takes the default answer, not this one.
inline std::string profilePage(const std::string& page)
{
    return "path=" + pct("/plonko3/profile/") + " " + html(page);
}

// Text as a single-quoted attribute's value.
inline std::string attribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '\'') out += "&#39;";
        else out += c;
    }
    return out;
}

class DesktopLinkPolicy : public DesktopPages {
protected:
    void SetUp() override
    {
        DesktopPages::SetUp();
        mListener = helper->addListener([this](const std::vector<std::string>& fields) {
            if (fields[0] == "decide") decides.push_back(fields);
            if (fields[0] == "refused") refusals.push_back(fields);
            const std::string& word = fields[0];
            if (word == "started" || word == "finished" || word == "stopped" || word == "failed" || word == "restored")
                loads.push_back(word);
        });
    }
    void TearDown() override
    {
        helper->removeListener(mListener);
        DesktopPages::TearDown();
    }

    // The helper's question of a kind (any when empty) about an address that
    // holds the text, once asked (and answered).
    const Calls* decideFor(const std::string& text, const std::string& kind = std::string()) const
    {
        for (const Calls& d : decides) {
            if (d.size() > 4 && d[4].find(text) != std::string::npos && (kind.empty() || d[3] == kind)) return &d;
        }
        return nullptr;
    }
    bool waitForDecide(const std::string& text, const std::string& kind = std::string())
    {
        return turnUntil([&] { return decideFor(text, kind) != nullptr; });
    }
    // The helper's word that it refused a link to an address that holds the
    // text, unasked (refused VIEW URL PAGE), once said.
    const Calls* refusalFor(const std::string& text) const
    {
        for (const Calls& r : refusals) {
            if (r.size() > 2 && r[2].find(text) != std::string::npos) return &r;
        }
        return nullptr;
    }
    bool waitForRefusal(const std::string& text)
    {
        return turnUntil([&] { return refusalFor(text) != nullptr; });
    }
    // The loads the helper told the game started and not yet that they
    // ended (finished, stopped or failed), by its lines since the case began.
    long loadsUnderWay() const
    {
        long open = 0;
        for (const std::string& word : loads) open += word == "started" ? 1 : word == "restored" ? 0 : -1;
        return open;
    }
    // What the case saw so far, for a failure's message: the web host's
    // paths asked, the helper's questions and refusals, and what it told of
    // the page's loads.
    std::string seen()
    {
        std::string text = "asked of the web host:";
        for (const LoggedRequest& r : webRequests()) text += " " + r.path;
        text += "; the helper's questions:";
        for (const Calls& d : decides) text += " " + (d.size() > 4 ? d[4] : std::string("?"));
        text += "; refused:";
        for (const Calls& r : refusals) text += " " + (r.size() > 2 ? r[2] : std::string("?"));
        text += "; loads:";
        for (const std::string& word : loads) text += " " + word;
        return text;
    }
    // The next case starts on a closed page and a clean peer.
    void nextCase()
    {
        controller->dismissFullScreenWebView();
        peer.clear();
        decides.clear();
        refusals.clear();
        loads.clear();
        services.calls.clear();
        notices = 0;
    }

    std::vector<Calls> decides;
    std::vector<Calls> refusals;
    // The helper's words of the page's loads, in order: started, finished, stopped, failed, restored.
    std::vector<std::string> loads;

private:
    int mListener = 0;
};

// The page's window on the display, clicked as the player clicks it.
class DesktopLinkClicks : public DesktopLinkPolicy {
protected:
    // Under openbox, on a display of the test's own; else on the suite's
    // display, where no window manager runs.
    virtual bool underWindowManager() const { return false; }

    void SetUp() override
    {
        if (underWindowManager()) {
            std::string why;
            ASSERT_TRUE(mScreen.start(why)) << why;
            // The helper goes there.
            mScreen.makeCurrent();
        }
        DesktopLinkPolicy::SetUp();
        mX = XOpenDisplay(nullptr);
        ASSERT_NE(mX, nullptr) << "no X display";
        // Windows come and go while the tests look at them: an error is an empty answer.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override
    {
        if (mX != nullptr) {
            giveBackTheKeyboard();
            XCloseDisplay(mX);
        }
        DesktopLinkPolicy::TearDown();
        mScreen.stop();
    }

    // A press and release of the left button at a point of the page's window.
    void click(int x, int y)
    {
        point(x, y);
        button(true);
        button(false);
    }
    // The pointer moved to a point of the page's window, no button changed.
    // The page's window lies where the game's would be (at the screen's
    // corner, as the fixture says), or where a window manager put it.
    void point(int x, int y)
    {
        int left = 0;
        int top = 0;
        if (const Window page = pageWindow(); page != 0) {
            Window child = 0;
            XTranslateCoordinates(mX, page, DefaultRootWindow(mX), 0, 0, &left, &top, &child);
        }
        XTestFakeMotionEvent(mX, DefaultScreen(mX), left + x, top + y, CurrentTime);
        XSync(mX, False);
    }
    // The helper's page window: its widest mapped window; 0 while there is none.
    Window pageWindow()
    {
        Window widest = 0;
        int width = 0;
        std::vector<Window> pending = {DefaultRootWindow(mX)};
        while (!pending.empty()) {
            const Window w = pending.back();
            pending.pop_back();
            for (Window child : childrenOf(mX, w)) {
                const auto pid = property(mX, child, "_NET_WM_PID", XA_CARDINAL);
                XWindowAttributes a{};
                if (!pid.empty() && static_cast<pid_t>(pid[0]) == helper->pid() &&
                    XGetWindowAttributes(mX, child, &a) != 0 && a.map_state == IsViewable && a.width > width) {
                    widest = child;
                    width = a.width;
                }
                pending.push_back(child);
            }
        }
        return widest;
    }
    // A press or release of a button (1 the left, 3 the right) where the pointer rests.
    void button(bool down, unsigned int which = 1)
    {
        XTestFakeButtonEvent(mX, which, down ? True : False, CurrentTime);
        XSync(mX, False);
    }
    // A key pressed and let go.
    void key(KeySym symbol) { pressKey(mX, symbol); }
    Display* display() const { return mX; }

    // Another program takes the keyboard: its window has the focus, and it
    // holds the keyboard (grabbed), so that nothing the helper asks for
    // gives it back to the page's window, as where no window manager runs a
    // click on the page's window does not. Until the case's end.
    void takeTheKeyboard()
    {
        if (mKeyboardHolder == 0)
            mKeyboardHolder = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 1200, 960, 40, 40, 0, 0, 0x888888);
        // Mapped at once where no window manager runs: it can take the focus after the sync.
        XMapWindow(mX, mKeyboardHolder);
        XSync(mX, False);
        XSetInputFocus(mX, mKeyboardHolder, RevertToParent, CurrentTime);
        ASSERT_EQ(XGrabKeyboard(mX, mKeyboardHolder, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        XSync(mX, False);
    }
    // The page's window loses the keyboard to another program, as its page
    // says (its words of the keyboard: pagedidload?focused, ?unfocused), once
    // it has had it.
    void loseTheKeyboard()
    {
        ASSERT_TRUE(waitForDecide("pagedidload?focused")) << "the page's window never had the keyboard";
        ASSERT_NO_FATAL_FAILURE(takeTheKeyboard());
        ASSERT_TRUE(waitForDecide("pagedidload?unfocused")) << "the page's window kept the keyboard";
    }
    // How often the page's frame says it tried its game link: the highest
    // N it asked the web host for as /tried?N (each try's picture, loaded
    // after it), which no navigation of the page's words can replace.
    int framesTries()
    {
        int most = 0;
        for (const LoggedRequest& r : webRequests()) {
            if (r.path.rfind("/tried?", 0) == 0) most = std::max(most, std::atoi(r.path.c_str() + 7));
        }
        return most;
    }
    // The frame tried to send its game link at least the number of times (as
    // it told the web host after each: /tried?N); then the page's own link at
    // the point runs, and the frame's was never asked about: the engine asks
    // in the order things happen, so it would have been before the page's.
    // A press the machine's load let land in the frame before the test meant
    // it to only adds a try.
    void expectTheFramesTryRefusedAndThePagesLinkRun(int tries, int x, int onOwnLink)
    {
        ASSERT_TRUE(turnUntil([&] { return framesTries() >= tries || !controller->showingFullScreenWebView(); }))
            << "the frame never tried " << tries << " times (" << seen() << ")";
        ASSERT_TRUE(controller->showingFullScreenWebView()) << "the frame's link ran";
        click(x, onOwnLink);
        ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the page's link never ran";
        ASSERT_NE(decideFor("via=page"), nullptr);
        EXPECT_EQ(decideFor("via=frame"), nullptr) << "the frame's link was asked about";
    }
    // The other program lets the keyboard go; until then, nothing gave the
    // page's window the keyboard again.
    void giveBackTheKeyboard()
    {
        if (mKeyboardHolder == 0) return;
        EXPECT_EQ(decideFor("refocused"), nullptr) << "the page's window had the keyboard again";
        XUngrabKeyboard(mX, CurrentTime);
        XDestroyWindow(mX, mKeyboardHolder);
        XSync(mX, False);
        mKeyboardHolder = 0;
    }
    // The windows of menus and the like (kept out of a window manager's
    // hands) shown on the screen.
    std::vector<Window> popups()
    {
        std::vector<Window> shown;
        for (Window child : childrenOf(mX, DefaultRootWindow(mX))) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(mX, child, &a) != 0 && a.override_redirect && a.map_state == IsViewable)
                shown.push_back(child);
        }
        return shown;
    }

private:
    Display* mX = nullptr;
    Window mKeyboardHolder = 0;
    DesktopScreen mScreen{1280, 1024};
};

} // namespace desktop
