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

class Recorder : public FullScreenWebViewController::Delegate, public SimpleWebViewController::Delegate {
public:
    Calls got;
    void dismissFullScreenWebViewBecauseOfTimeout(FullScreenWebViewController*) override { got.push_back("timeout"); }
    void didDismissSimpleWebView(SimpleWebViewController*) override { got.push_back("done"); }
};

class FullScreenPage : public ::testing::Test {
protected:
    FullScreenPage()
        : page(browser, timers, [this](const std::string& u) { outside.push_back(u); },
               [this](const std::string& u) { game.push_back(u); })
    {
        page.setDelegate(&recorder);
    }
    // Seconds on the fake clock, running the timers as the main loop does.
    void wait(double seconds)
    {
        clock.advance(seconds);
        timers.runDue();
    }

    Platform::FakeClock clock{1000000000000ULL};
    Platform::TimerQueue timers{clock};
    FakeWebBrowser browser;
    Recorder recorder;
    Calls outside;
    Calls game;
    FullScreenWebViewController page;
};

TEST_F(FullScreenPage, ALoadTimesOutAfterThirtySecondsUnlessLoadErrorOrDismissCancelIt)
{
    struct Case {
        const char* what;
        std::function<void(FullScreenWebViewController&, FakeWebBrowser&)> at10s;
        Calls at10;   // reports right after the event
        Calls at31;   // reports 31 s after the start
    };
    const std::vector<Case> cases = {
        {"nothing", nullptr, {}, {"timeout"}},
        {"the page announces itself", [](auto& p, auto&) { p.pageLoaded(); }, {}, {}},
        {"a load error reports at once", [](auto&, auto& b) { b.fail(); }, {"timeout"}, {"timeout"}},
        {"dismissed", [](auto& p, auto&) { p.dismissing(); }, {}, {}},
        {"a second start is watched on its own", [](auto&, auto& b) { b.start(); }, {}, {"timeout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.got.clear();
        browser.setDelegate(&page);
        browser.start();
        wait(10.0);
        if (c.at10s) c.at10s(page, browser);
        EXPECT_EQ(recorder.got, c.at10);
        wait(21.0);
        EXPECT_EQ(recorder.got, c.at31);
        page.dismissing();  // the shell's dismissal after a time-out: nothing stays armed
        EXPECT_EQ(timers.size(), 0u);
    }
}

TEST_F(FullScreenPage, TwoStartsTenSecondsApartAndOneAnnouncementCancelsBoth)
{
    browser.start();
    wait(10.0);
    browser.start();
    EXPECT_EQ(page.getPendingTimeouts(), 2u);
    page.pageLoaded();
    wait(60.0);
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(timers.size(), 0u);
}

TEST_F(FullScreenPage, LinksGoOutsideToTheGameOrIntoThePage)
{
    struct Case {
        const char* url;
        const char* from;
        bool loadsInside;
        const char* outside;
        const char* game;
    };
    const std::vector<Case> cases = {
        {"https://itunes.apple.com/app/id1", "https://api.example.org/", false, "https://itunes.apple.com/app/id1", ""},
        {"https://ITUNES.APPLE.COM/x", "https://api.example.org/", false, "https://ITUNES.APPLE.COM/x", ""},
        {"https://itunes.apple.com.evil.example/x", "https://api.example.org/", true, "", ""},
        {"https://evil.example/itunes.apple.com", "https://api.example.org/", true, "", ""},
        {"https://user@itunes.apple.com:443/x", "https://api.example.org/", false, "https://user@itunes.apple.com:443/x", ""},
        {"plonko3://dismiss", "https://api.example.org/", false, "", "plonko3://dismiss"},
        {"PLONKO3://pagedidload", "https://api.example.org/", false, "", "PLONKO3://pagedidload"},
        {"Plonko3://playlevel?levelfile=a", "", false, "", "Plonko3://playlevel?levelfile=a"},
        {"plonko3://contentpack?file=x/y.zip", "http://api.example.org/", false, "", ""},
        {"plonko3://dismiss", "HTTP://api.example.org/", false, "", ""},
        {"https://api.example.org/next", "http://api.example.org/", true, "", ""},
        {"http://api.example.org/news", "https://api.example.org/", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " from " + c.from);
        outside.clear();
        game.clear();
        EXPECT_EQ(browser.follow(c.url, c.from), c.loadsInside);
        EXPECT_EQ(outside, *c.outside ? Calls{c.outside} : Calls{});
        EXPECT_EQ(game, *c.game ? Calls{c.game} : Calls{});
    }
}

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

    browser.outside = true;
    recorder.got.clear();
    page.loadLocalFile("/bundle/Content/flipbook.html");
    EXPECT_EQ(recorder.got, Calls{"done"});
}

TEST(SystemWebBrowser, OpensWebLinksAndOnlyRegularFilesInsideTheContentFolder)
{
    TestSupport::TempFolder folder;
    const std::string content = folder.path() + "/Content";
    std::filesystem::create_directories(content + "/sub");
    std::ofstream(content + "/sub/page.html") << "<p>hi</p>";
    std::ofstream(folder.path() + "/secret.html") << "no";
    std::filesystem::create_symlink(folder.path() + "/secret.html", content + "/link.html");
    Calls opened;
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
        EXPECT_EQ(opened, c.opens.empty() ? Calls{} : Calls{c.opens}) << c.url;
    }
}

} // namespace
} // namespace WebViewTests
} // namespace shell
