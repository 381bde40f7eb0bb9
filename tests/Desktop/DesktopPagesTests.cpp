// The web pages, the identity cookie and the picture chooser through the
// real desktop helper (plonko3-desktop with WebKitGTK and GTK) on the display
// of Xvfb, against the loopback backend over https. The game's side runs the
// view controller on its main loop; the helper's answers arrive through the
// main-thread queue as they do in the game.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/FullScreenWebViewController.h"
#include "Desktop/DesktopPagesFixture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/Configuration.h"
#include "Platform/DesktopCookieStore.h"
#include "Platform/DesktopHelper.h"
#include "Platform/DesktopImagePicker.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Vexo/Network/BackendPeer.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "support/TempFolder.h"

namespace desktop {
namespace DesktopPagesTests {
namespace {

using Calls = std::vector<std::string>;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::LoggedRequest;
using shell::closeScreens;
using shell::RecordingScreen;
using shell::RecordingServices;
using shell::RecordingAchievementService;

// Each page here reports through its own load script: the link goes from the page to the helper
// and reaches the controller in a later turn of the loop. The first page is left open on purpose,
// so the second one is presented while the first still shows.
TEST_F(DesktopPages, APageThatSaysItLoadedHidesTheIndicatorAndItsDismissLinkRestartsTheGame)
{
    peer.answer("web", pageAnswer("plonko3://pagedidload"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    // Checked before any turn: the helper's answers come through the queue the loop runs, so these
    // lines see what the call itself set.
    EXPECT_TRUE(controller->showingFullScreenWebView()) << "shown inside: nothing goes outside";
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); }))
        << "the page's word hides the indicator";
    ASSERT_TRUE(controller->showingFullScreenWebView());
    EXPECT_FALSE(controller->isAnimating()) << "the game stays stopped under the page";
    // SetUp ended by emptying the screen's record, so this counts the frames since then, all of
    // them turned with the page up.
    EXPECT_EQ(updates(), 0);
    // A load time-out left pending would later close a page that had loaded well.
    EXPECT_EQ(controller->getFullScreenWebView()->getPendingTimeouts(), 0u);

    // The next page closes itself through the game's link.
    peer.answer("web", pageAnswer("plonko3://dismiss"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_TRUE(turnUntil([&] { return updates() > 0; })) << "frames run again";
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(services.calls.empty()) << "nothing went to the desktop's browser";
    // The peer logs requests for its other hosts too, so the list is cut down to the page host, in
    // the order the requests came.
    const auto requests = webRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/plonko3/profile/");
    EXPECT_EQ(requests[1].path, "/plonko3/news/");
}

// The two ways a load can end badly, one after the other: silence, which the time-out ends on the
// game's clock, and a broken connection, which the helper reports.
TEST_F(DesktopPages, APageThatNeverAnswersOrFailsClosesWithTheConnectionNotice)
{
    // The page's own time-out: it runs from the page's start, the helper's
    // question to the server for its certificate, so it also holds the
    // engine's start on a busy machine before the page is asked for.
    controller->getWebViewHost().setLoadTimeout(FullScreenWebViewController::kLoadTimeout);
    // The answer is held back, so the request is in the peer's log while the page still has
    // nothing to show.
    peer.answer("web", "delay=30 format=raw body=late");
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(turnUntil([&] { return webRequests().size() == 1; })) << "the page was asked for";
    EXPECT_TRUE(controller->showingFullScreenWebView());
    EXPECT_EQ(notices, 0);
    // The time-out counts game time, the wait counts wall time. One game second is 60 turns, and
    // each turn sleeps at least 5 ms, so it can pass in about 0.3 s on an idle machine and takes
    // longer on a busy one.
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());

    // A page whose connection breaks fails at once, with no time-out to end it.
    controller->getWebViewHost().setLoadTimeout(kPatience);
    peer.answer("web", "format=raw size=100 drop_after=0");
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the broken load failed";
    // The count runs through the whole test: one notice from the time-out and one from the broken
    // load.
    EXPECT_EQ(notices, 2);
}

TEST_F(DesktopPages, AHelperThatDiesClosesItsPageWithTheConnectionNoticeAndTheNextPageStartsANewOne)
{
    peer.answer("web", "delay=30 format=raw body=late");
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    // Waiting for the request makes sure the page is truly loading when its helper dies, not still
    // on its way there.
    ASSERT_TRUE(turnUntil([&] { return webRequests().size() == 1; }));
    ASSERT_TRUE(helper->isRunning());
    // SIGKILL can't be caught, so the helper sends no farewell: the game has to learn of the death
    // from the process being gone.
    kill(helper->pid(), SIGKILL);
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the dead helper's page closed";
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(controller->isAnimating()) << "the game plays on";
    EXPECT_FALSE(helper->isRunning());

    peer.answer("web", pageAnswer("plonko3://dismiss"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    // Checked without a turn between, so the new process must be started inside the present call.
    EXPECT_TRUE(helper->isRunning()) << "a new helper for the next page";
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
    EXPECT_EQ(notices, 1);
    // One request from each page: the new helper doesn't ask again for the page that died with the
    // old one.
    EXPECT_EQ(webRequests().size(), 2u);
}

// The engine's page processes under the helper (whatever sandbox stands between).
std::vector<pid_t> pageProcessesOf(pid_t helper)
{
    // All processes are read first and their ancestry followed afterwards, since a child may be
    // listed before its parent.
    std::vector<std::pair<pid_t, pid_t>> parents;
    std::vector<std::pair<pid_t, std::string>> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can end between the listing and the read; its file then gives no line and it
        // is passed over.
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid: the name may hold spaces, so read after its last ')'.
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        // Skips the bracket and the space after it. From "42 (a) b) S 7 ..." the last bracket ends
        // the name "a) b", and the rest reads as state S and parent 7.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        const auto pid = static_cast<pid_t>(std::stol(name));
        parents.emplace_back(pid, parent);
        names.emplace_back(pid, line.substr(open + 1, close - open - 1));
    }
    // Climbs from parent to parent. With helper 100, a sandbox 101 under it and a page 102 under
    // that, 102 leads to 101 and then to 100, which is a match. A pid missing from the list leaves
    // 0 and ends the climb, and the limit of eight steps ends it even if reused pids made the list
    // circular.
    auto descends = [&](pid_t pid) {
        for (int depth = 0; depth < 8 && pid > 1; ++depth) {
            pid_t up = 0;
            for (const auto& [p, parent] : parents)
                if (p == pid) up = parent;
            if (up == helper) return true;
            pid = up;
        }
        return false;
    };
    std::vector<pid_t> found;
    // Linux keeps 15 characters of a process's name, so WebKitWebProcess, which has 16, shows here
    // without its last letter.
    for (const auto& [pid, comm] : names)
        if (comm.rfind("WebKitWebProces", 0) == 0 && descends(pid)) found.push_back(pid);
    return found;
}

TEST_F(DesktopPages, APageWhoseEngineProcessDiesClosesWithTheConnectionNoticeAndTheHelperServesTheNext)
{
    peer.answer("web", "delay=30 format=raw body=late");
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(turnUntil([&] { return webRequests().size() == 1; }));
    std::vector<pid_t> pages;
    // The process may not be listed yet, so each try fills the list anew, and the one that ends
    // the wait is the one used below.
    ASSERT_TRUE(turnUntil([&] { return !(pages = pageProcessesOf(helper->pid())).empty(); }))
        << "no page process of the engine under the helper";
    for (const pid_t pid : pages) kill(pid, SIGKILL);
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the dead page closed";
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(controller->isAnimating()) << "the game plays on";
    // Noted before the next page is presented: a helper started again for that page would have
    // another pid and fail the comparison below.
    const pid_t helperPid = helper->pid();
    EXPECT_TRUE(helper->isRunning()) << "the helper outlives its page's process";

    peer.answer("web", pageAnswer("plonko3://dismiss"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
    EXPECT_EQ(helper->pid(), helperPid) << "the same helper served the next page";
    EXPECT_EQ(notices, 1);
}

// The cookie's way through the parts: the manager opens a hidden page, the backend's answer sets
// the cookie, the helper keeps it in its file, and the store reads it from there for the manager.
TEST_F(DesktopPages, TheIdentityCookieOfTheHiddenPageGoesWithTheNextPageAndAStoredOneOpensNoPage)
{
    VexoAppSettings::Values values;
    values.apiHost = peer.apiHost();
    values.webHost = peer.webHost();
    values.apiKey = BackendPeer::kApiKey;
    values.apiSecret = BackendPeer::kApiSecret;
    values.deviceDigestKey = std::string(16, 'k');
    values.deviceIdentifier = "test device";
    ASSERT_TRUE(VexoAppSettings::configure(values));
    VexoBackendConnectionManager::resetShared();
    // The same path that makeHelper passes with --cookies; with another one the store would look
    // at a file the helper doesn't write.
    Platform::DesktopCookieStore store(*helper, folder.path() + "/Cookies.txt");
    VexoBackendConnectionManager::setCookieStore(&store);
    auto& manager = VexoBackendConnectionManager::sharedBackendConnectionManager();

    EXPECT_FALSE(manager.cookie());
    // Spaces part the fields of the peer's answer line, so the cookie is escaped: "; " becomes
    // "%3B%20". Max-Age lets it outlive the engine's session, as a cookie kept on disk must.
    peer.answer("web", "format=raw body=ok set_cookie=" + pct("uidInfo=abc123; Path=/; Max-Age=3600"));
    manager.setCookie();
    // The call above only sets the page going; the cookie turns up some turns later.
    ASSERT_TRUE(turnUntil([&] { return manager.cookie().has_value(); })) << "kept in the cookie file";
    EXPECT_EQ(*manager.cookie(), "abc123");
    auto requests = webRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path.rfind("/platform/auth/identcheck?d=", 0), 0u);
    // Exactly 32 characters must follow the prefix; their content is not checked here.
    EXPECT_EQ(requests[0].path.size(), std::string("/platform/auth/identcheck?d=").size() + 32);

    // The next page of the backend carries it.
    peer.answer("web", pageAnswer("plonko3://dismiss"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
    requests = webRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].header("Cookie").find("uidInfo=abc123"), std::string::npos);

    // With the cookie kept, no hidden page is opened, even by a new helper.
    helper->stop();
    // Empties the log of the two requests above, so that whatever is found below came after this
    // point.
    peer.clear();
    manager.setCookie();
    // The condition never holds, so the loop turns for the full 1.5 seconds, giving a wrongly
    // opened page time to reach the peer.
    turnUntil([&] { return false; }, 1.5);
    EXPECT_TRUE(webRequests().empty());
    // The helper was stopped above and a page would have started it again, so this too shows that
    // none was opened.
    EXPECT_FALSE(helper->isRunning());

    manager.deleteCookie();
    EXPECT_FALSE(manager.cookie());
    // The store is a local of this test and the manager's side holds a plain pointer to it, so it
    // is taken away before the store goes out of scope.
    VexoBackendConnectionManager::setCookieStore(nullptr);
    VexoBackendConnectionManager::resetShared();
    VexoAppSettings::reset();
}

// The picture chosen and framed, and every way of cancelling, are played
// through the real dialogs under a window manager (DesktopChooserTests,
// DesktopPhotoTests).
TEST_F(DesktopPages, WithoutADisplayTheChooserAnswersOnceWhyItCannotShow)
{
    Platform::DesktopImagePicker picker(*helper);
    // A display named but not there: the helper starts, finds none and says so.
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    // Set before the pick, because a process gets its environment when it starts.
    setenv("DISPLAY", ":4711", 1);
    int answers = 0;
    // Starts as the outcome that is not expected, so Unavailable below can have come only from the
    // answer.
    Platform::ImagePicker::Outcome outcome = Platform::ImagePicker::Outcome::Picked;
    std::string reason;
    picker.pick([&](Platform::ImagePicker::Outcome o, const std::string& r, const Platform::ImagePicker::Square&) {
        ++answers;
        outcome = o;
        reason = r;
    });
    // The result is kept and asserted after DISPLAY is put back: a failed ASSERT leaves the test
    // at once, and later tests in this process would inherit the false display.
    const bool answered = turnUntil([&] { return answers > 0; });
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(answered);
    EXPECT_EQ(outcome, Platform::ImagePicker::Outcome::Unavailable);
    EXPECT_EQ(reason, "no display for the desktop helper");
    // Turns on for a moment so that a second answer, if one were queued, would be counted.
    turnUntil([&] { return false; }, 0.3);
    EXPECT_EQ(answers, 1);
}

TEST_F(DesktopPages, WithoutADisplayForTheHelperPagesGoToTheDesktopsBrowserWithANoticeAndTheGamePlaysOn)
{
    // Copied into a string, since the pointer getenv returns may not stay valid once setenv
    // changes the variable.
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    // A display named but not there: the helper starts, finds none and says so.
    setenv("DISPLAY", ":4711", 1);
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    const bool handedOn = turnUntil([&] { return !services.calls.empty(); });
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(handedOn);
    // The whole list is compared, so a page handed on twice would fail here as well.
    EXPECT_EQ(services.calls, Calls{"openURL " + peer.webHost() + "/plonko3/news/"});
    EXPECT_FALSE(controller->showingFullScreenWebView());
    EXPECT_TRUE(controller->isAnimating());
    // The cast gives null when another kind of screen is on top, so the ASSERT has to come before
    // the notice's text is read.
    auto* notice = dynamic_cast<Plonko::Screen_DialogueBox*>(Orvane::ScreenManager::peekTop());
    ASSERT_NE(notice, nullptr) << "the player is told";
    EXPECT_EQ(notice->mLine1, Orvane::TextManager::getString("WEB_PAGE_OUTSIDE_1"));
    EXPECT_EQ(notices, 0) << "not a connection failure";
    EXPECT_TRUE(turnUntil([&] { return updates() > 0; })) << "the game plays on";
}

} // namespace
} // namespace DesktopPagesTests
} // namespace desktop
