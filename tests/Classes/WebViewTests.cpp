// The web pages' side of the game, with a fake browser: the full-screen
// page's 30 s time-out on a fake clock and what cancels it, its link routing,
// and the simple page's Done.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/FakeWebBrowser.h"
#include "Classes/FullScreenWebViewController.h"
#include "Classes/SimpleWebViewController.h"
#include "Platform/FakeClock.h"
#include "Platform/SystemWebBrowser.h"
#include "Platform/TimerQueue.h"
#include "support/TempFolder.h"

namespace shell {
namespace WebViewTests {
namespace {

using Calls = std::vector<std::string>;

// One object stands in as delegate for both kinds of page and writes each report as a word into
// one list. Comparing the whole list checks the number and order of the reports too, so a time-out
// told twice would show up as two entries.
class Recorder : public FullScreenWebViewController::Delegate, public SimpleWebViewController::Delegate {
public:
    Calls got;
    void dismissFullScreenWebViewBecauseOfTimeout(FullScreenWebViewController*) override { got.push_back("timeout"); }
    void didDismissSimpleWebView(SimpleWebViewController*) override { got.push_back("done"); }
};

// Wires one full-screen page to a fake browser, a timer queue on a fake clock and two callbacks
// that record links. GoogleTest builds a new fixture for each TEST_F, but the cases of a table
// inside one test share the same page and clock, so those loops must clear what the previous case
// left.
class FullScreenPage : public ::testing::Test {
protected:
    // The first callback receives links meant for outside the page, the second those meant for the
    // game. Both capture this and write into lists declared before page, so the lists exist before
    // the page can call back.
    FullScreenPage()
        : page(browser, timers, [this](const std::string& u) { outside.push_back(u); },
               [this](const std::string& u) { game.push_back(u); })
    {
        page.setDelegate(&recorder);
    }
    // Seconds on the fake clock, running the timers as the main loop does.
    void wait(double seconds)
    {
        // The clock has to move first: runDue looks for timers that are due at the present time,
        // so running it before the advance would leave those of this interval waiting.
        clock.advance(seconds);
        timers.runDue();
    }

    // The order of these members matters. timers is built from clock, and page takes browser and
    // timers, so page comes last. Members are destroyed in reverse, so page goes first, while
    // everything it was given is still there.
    Platform::FakeClock clock{1000000000000ULL};
    Platform::TimerQueue timers{clock};
    FakeWebBrowser browser;
    Recorder recorder;
    Calls outside;
    Calls game;
    FullScreenWebViewController page;
};

// Each case starts a load, lets one event happen at 10 s and looks at the reports right then and
// again at 31 s. The second look tells a cancelled time-out from one that is still running.
TEST_F(FullScreenPage, ALoadTimesOutAfterThirtySecondsUnlessItsEndLoadErrorOrDismissCancelIt)
{
    struct Case {
        const char* what;
        // The event at 10 s. nullptr gives an empty std::function, which would throw if called, so
        // the loop tests it first.
        std::function<void(FullScreenWebViewController&, FakeWebBrowser&)> at10s;
        Calls at10;   // reports right after the event
        Calls at31;   // reports 31 s after the start
    };
    // The load error expects the same single report at 10 s and at 31 s, so the error must also
    // cancel the timer or a second one would follow at 30 s. With a second start at 10 s, the
    // first load runs out at 30 s and the second not before 40 s, so there is exactly one report
    // at 31 s.
    const std::vector<Case> cases = {
        {"nothing", nullptr, {}, {"timeout"}},
        {"the page announces itself", [](auto& p, auto&) { p.pageLoaded(); }, {}, {}},
        {"a load error reports at once", [](auto&, auto& b) { b.fail(); }, {"timeout"}, {"timeout"}},
        {"the load stops, the page shown before staying", [](auto&, auto& b) { b.stop(); }, {}, {}},
        {"the load brings a page back as it was", [](auto&, auto& b) { b.restore(); }, {}, {}},
        {"dismissed", [](auto& p, auto&) { p.dismissing(); }, {}, {}},
        {"a second start is watched on its own", [](auto&, auto& b) { b.start(); }, {}, {"timeout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.got.clear();
        // From the second case on, this same page has already been through dismissing(), so the
        // browser is pointed at it again before the load starts. The other tests of this fixture
        // use a fresh page and need no such call.
        browser.setDelegate(&page);
        browser.start();
        wait(10.0);
        if (c.at10s) c.at10s(page, browser);
        EXPECT_EQ(recorder.got, c.at10);
        // 10 + 21 = 31 s after the start: past the 30 s of the first load, but short of the 40 s
        // at which a load started at 10 s would run out.
        wait(21.0);
        EXPECT_EQ(recorder.got, c.at31);
        page.dismissing();  // the shell's dismissal after a time-out: nothing stays armed
        // A timer left over here would fire in a later case. After the second start, for example,
        // one is still due at 40 s, which would be 9 s into the next round.
        EXPECT_EQ(timers.size(), 0u);
    }
}

TEST_F(FullScreenPage, TwoStartsTenSecondsApartAndOneAnnouncementCancelsBoth)
{
    browser.start();
    wait(10.0);
    browser.start();
    // A start adds its own time-out and does not replace the one before it, so two loads are
    // pending here.
    EXPECT_EQ(page.getPendingTimeouts(), 2u);
    page.pageLoaded();
    // This brings the clock to 70 s, well past both due times, 30 s and 40 s, so a time-out that
    // was not cancelled would have reported by now.
    wait(60.0);
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(timers.size(), 0u);
}

TEST_F(FullScreenPage, LinksGoOutsideToTheGameOrIntoThePage)
{
    // A named object, so that it lives to the end of the test; an unnamed temporary would be gone
    // before the first case. Its address is the https page from which the game links below are
    // accepted.
    const BackendAt backend("https://api.example.org");
    struct Case {
        const char* url;
        const char* from;
        // What follow() must return: true if the browser may go on and load the link in the page.
        // False with both strings below empty means that the link is dropped.
        bool loadsInside;
        // An empty string here or in game means that the callback must not be called at all.
        const char* outside;
        const char* game;
        bool pageAsked = true;  // else a frame's navigation or a redirect: never out of the page
    };
    // Hosts are compared whole and without regard to case: a longer name that begins with the
    // store's, or the store's name in a path, stays an ordinary link, while a user name and port
    // around the host make no difference. Links are passed on exactly as written, capitals
    // included. A game link also needs a page on https, so the same link from http or from an
    // empty page address goes nowhere.
    const std::vector<Case> cases = {
        {"https://itunes.apple.com/app/id1", "https://api.example.org/", false, "https://itunes.apple.com/app/id1", ""},
        {"https://itunes.apple.com/app/id1", "https://api.example.org/", false, "", "", false},
        {"plonko3://dismiss", "https://api.example.org/", false, "", "", false},
        {"https://ITUNES.APPLE.COM/x", "https://api.example.org/", false, "https://ITUNES.APPLE.COM/x", ""},
        {"https://itunes.apple.com.evil.example/x", "https://api.example.org/", true, "", ""},
        {"https://evil.example/itunes.apple.com", "https://api.example.org/", true, "", ""},
        {"https://user@itunes.apple.com:443/x", "https://api.example.org/", false, "https://user@itunes.apple.com:443/x", ""},
        {"plonko3://dismiss", "https://api.example.org/", false, "", "plonko3://dismiss"},
        {"PLONKO3://pagedidload", "https://api.example.org/", false, "", "PLONKO3://pagedidload"},
        {"Plonko3://playlevel?levelfile=a", "https://api.example.org/", false, "", "Plonko3://playlevel?levelfile=a"},
        {"plonko3://dismiss", "", false, "", ""},
        {"plonko3://contentpack?file=x/y.zip", "http://api.example.org/", false, "", ""},
        {"plonko3://dismiss", "HTTP://api.example.org/", false, "", ""},
        {"https://api.example.org/next", "http://api.example.org/", true, "", ""},
        {"http://api.example.org/news", "https://api.example.org/", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " from " + c.from + (c.pageAsked ? "" : ", not asked by the page"));
        outside.clear();
        game.clear();
        EXPECT_EQ(browser.follow(c.url, c.from, c.pageAsked), c.loadsInside);
        // The first character tells whether a link is expected. Calls{""} would be a list with one
        // empty entry and not an empty list, hence the two branches.
        EXPECT_EQ(outside, *c.outside ? Calls{c.outside} : Calls{});
        EXPECT_EQ(game, *c.game ? Calls{c.game} : Calls{});
    }
}

// Calls the static routeFor directly with a hand-made navigation and trust, so no page, browser or
// timer takes part. The files are really created because the cases include local pages.
TEST(LinkRoute, AGameLinkRunsOnlyFromTheMainDocumentOfTheBackendsOwnPageAndAFrameShowsOnlySuch)
{
    TestSupport::TempFolder folder;
    const std::string content = folder.path() + "/Content";
    std::filesystem::create_directories(content);
    std::ofstream(content + "/help.html") << "<p>help</p>";
    // This file exists, so its refusal comes from where it lies and not from its being missing.
    std::ofstream(folder.path() + "/elsewhere.html") << "<p>not ours</p>";
    LinkActions::Trust trust;
    trust.origins = {"https://backend.example:443", "https://api.example:8443"};
    trust.contentFolder = content;

    using R = FullScreenWebViewController::Route;
    const R game = FullScreenWebViewController::ROUTE_GAME;
    const R inside = FullScreenWebViewController::ROUTE_INSIDE;
    const R refused = FullScreenWebViewController::ROUTE_REFUSED;
    const R outside = FullScreenWebViewController::ROUTE_OUTSIDE;
    const std::string link = "plonko3://mycars";
    struct Case {
        bool frame;      // a frame inside the page asks to show url
        bool redirect;   // a server's redirect
        std::string page;  // the document the main frame shows
        std::string url;
        R route;
        // This and the next field may be left off a row. In a row that gives both, the first of
        // the two trailing values is pageAsked and the second document.
        bool pageAsked = true;  // the page's top document asked for it
        bool document = false;  // the page's main frame is to show url
    };
    const std::vector<Case> cases = {
        // The backend's page, over https, on one of its origins.
        {false, false, "https://backend.example/news", link, game},
        {false, false, "https://BACKEND.example:443/a?b#c", link, game},
        {false, false, "https://api.example:8443/", link, game},
        {false, false, "https://backend.example/", "PLONKO3://MyCars", game},
        // Another scheme, port or host, however alike.
        {false, false, "http://backend.example/news", link, refused},
        {false, false, "https://backend.example:8443/", link, refused},
        {false, false, "https://api.example/", link, refused},
        {false, false, "https://other.example/", link, refused},
        {false, false, "https://backend.example.other.example/", link, refused},
        {false, false, "https://other.example/backend.example/", link, refused},
        {false, false, "https://other.example/?https://backend.example/", link, refused},
        {false, false, "https://backend.example@other.example/", link, refused},
        {false, false, "https://other.example#@backend.example/", link, refused},
        // Pages without an origin of the backend's.
        {false, false, "blob:https://backend.example/6f1e2d3c", link, refused},
        {false, false, "data:text/html,<script>location='plonko3://mycars'</script>", link, refused},
        {false, false, "about:blank", link, refused},
        {false, false, "", link, refused},
        // The content's own local pages, and only those.
        {false, false, "file://" + content + "/help.html", link, game},
        {false, false, "file://" + folder.path() + "/elsewhere.html", link, refused},
        {false, false, "file://" + content + "/../elsewhere.html", link, refused},
        // A redirect to a game link is the server's word, from whatever page.
        {false, true, "https://backend.example/news", link, refused},
        {false, true, "", link, refused},
        // A frame's document: only the backend's or the content's; never a game link.
        {true, false, "https://backend.example/", "https://backend.example/frame", inside},
        {true, false, "https://backend.example/", "https://api.example:8443/frame", inside},
        {true, false, "https://backend.example/", "https://other.example/ad", refused},
        {true, false, "https://backend.example/", "http://backend.example/frame", refused},
        {true, false, "https://backend.example/", "data:text/html,hi", refused},
        {true, false, "https://backend.example/", "blob:https://backend.example/6f1e2d3c", refused},
        {true, false, "https://backend.example/", "file://" + content + "/help.html", inside},
        {true, false, "https://backend.example/", link, refused},
        // Other links: the store's host goes outside; the rest loads in the page.
        {false, false, "https://other.example/", "https://other.example/next", inside},
        {false, true, "https://backend.example/", "https://other.example/next", inside},
        {false, false, "https://backend.example/", "https://itunes.apple.com/app", outside},
        // What the page's own document did not ask for (a frame's navigation)
        // neither leaves the page nor reaches the game.
        {false, false, "https://backend.example/", "https://itunes.apple.com/app", refused, false},
        {false, false, "https://backend.example/news", link, refused, false},
        {false, false, "https://backend.example/", "https://other.example/next", inside, false},
        // The store only from the backend's own page.
        {false, false, "https://other.example/", "https://itunes.apple.com/app", refused},
        {false, false, "", "https://itunes.apple.com/app", refused},
        // The page's window shows the backend's and the content's documents
        // whoever led it there, and another site's only when the page's own
        // document (or the game) asked for its load, redirected or not.
        {false, false, "https://backend.example/", "https://backend.example/next", inside, false, true},
        {false, true, "https://other.example/", "https://api.example:8443/", inside, false, true},
        {false, false, "https://backend.example/", "file://" + content + "/help.html", inside, false, true},
        {false, false, "https://backend.example/", "https://other.example/ad", refused, false, true},
        {false, true, "https://backend.example/", "https://other.example/ad", refused, false, true},
        {false, false, "https://backend.example/", "http://backend.example/", refused, false, true},
        {false, false, "https://backend.example/", "data:text/html,hi", refused, false, true},
        {false, false, "https://backend.example/", "file://" + folder.path() + "/elsewhere.html", refused, false, true},
        {false, false, "https://backend.example/", "https://other.example/help", inside, true, true},
        {false, true, "https://backend.example/", "https://www.other.example/help", inside, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame ? "frame " : "") + (c.document ? "document " : "") +
                     (c.redirect ? "redirect " : "") + (c.pageAsked ? "" : "unasked ") + c.url + " from " + c.page);
        // Built anew for each case, so no field keeps its value from the row before.
        Platform::WebBrowser::Navigation navigation;
        navigation.url = c.url;
        navigation.page = c.page;
        navigation.redirect = c.redirect;
        navigation.subFrame = c.frame;
        navigation.pageAsked = c.pageAsked;
        navigation.mainDocument = c.document;
        EXPECT_EQ(FullScreenWebViewController::routeFor(navigation, trust), c.route);
    }
}

// Covers both ways to the same report: the player presses Done, or the browser shows the page
// outside the game and there is no page left here on which to press it.
TEST(SimpleWebView, DoneReportsAndAPageShownOutsideReportsAtOnce)
{
    FakeWebBrowser browser;
    Recorder recorder;
    SimpleWebViewController page(browser);
    page.setDelegate(&recorder);
    page.loadLocalFile("/bundle/Content/flipbook.html");
    EXPECT_EQ(browser.loaded, Calls{"file:///bundle/Content/flipbook.html"});
    EXPECT_TRUE(recorder.got.empty());
    page.donePressed();
    EXPECT_EQ(recorder.got, Calls{"done"});

    // From here on the fake browser acts as one that shows pages outside, so the report must come
    // from loadLocalFile itself, without donePressed.
    browser.outside = true;
    recorder.got.clear();
    page.loadLocalFile("/bundle/Content/flipbook.html");
    EXPECT_EQ(recorder.got, Calls{"done"});
}

// Here the real SystemWebBrowser runs against real files, and just the last step, handing the
// target to the system, is replaced by a recording function.
TEST(SystemWebBrowser, OpensWebLinksAndOnlyRegularFilesInsideTheContentFolder)
{
    TestSupport::TempFolder folder;
    const std::string content = folder.path() + "/Content";
    std::filesystem::create_directories(content + "/sub");
    std::ofstream(content + "/sub/page.html") << "<p>hi</p>";
    std::ofstream(folder.path() + "/secret.html") << "no";
    // By its path the link lies inside the content folder, but its target lies outside. It can be
    // told from a proper page only by resolving the link before comparing folders.
    std::filesystem::create_symlink(folder.path() + "/secret.html", content + "/link.html");
    Calls opened;
    // The opener notes its target and returns true, as if the system had opened it. It holds
    // opened by reference, so opened is declared before the browser.
    Platform::SystemWebBrowser browser([&](const std::string& t) { opened.push_back(t); return true; }, content);
    struct Case {
        std::string url;
        std::string opens;
    };
    const std::vector<Case> cases = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"HTTP://example.org/", "HTTP://example.org/"},
        {"file://" + content + "/sub/page.html", std::filesystem::canonical(content + "/sub/page.html").string()},
        {"file://" + content + "/../secret.html", ""},
        {"file://" + content + "/link.html", ""},
        {"file://" + content + "/sub", ""},
        {"file://" + content + "/missing.html", ""},
        {"file://" + content + "/sub/page.html?x=1", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@example.org", ""},
    };
    for (const Case& c : cases) {
        opened.clear();
        browser.loadURL(c.url);
        // An empty opens means that the opener must not have been called, not that it was called
        // with an empty target.
        EXPECT_EQ(opened, c.opens.empty() ? Calls{} : Calls{c.opens}) << c.url;
    }
}

} // namespace
} // namespace WebViewTests
} // namespace shell
