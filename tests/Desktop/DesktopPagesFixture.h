#pragma once

// The fixture of the desktop tests: the view controller on its main loop,
// the real desktop helper (plonko3-desktop) on the display of Xvfb, and the
// loopback backend over https. The helper's answers arrive through the
// main-thread queue as they do in the game.
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/RecordingAchievementService.h"
#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Platform/DesktopHelper.h"
#include "Vexo/Network/BackendFixture.h"
#include "Vexo/Network/BackendPeer.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace desktop {

using Calls = std::vector<std::string>;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::LoggedRequest;

inline std::string pct(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A page of the backend that sends a link of the game's scheme once loaded
// (by script: through the function the helper gives the page).
inline std::string pageAnswer(const std::string& link, const std::string& more = "")
{
    const std::string html = "<html><body>page<script>window.addEventListener('load', function() {"
                             " plonko3.sendLink('" + link + "'); });</script></body></html>";
    return "format=raw content_type=" + pct("text/html") + " body=" + pct(html) + (more.empty() ? "" : " " + more);
}

// A listener of the test's, gone before the fixture stops the helper.
struct Listening {
    Listening(Platform::DesktopHelper& helper, Platform::DesktopHelper::Listener listener)
        : helper(helper), id(helper.addListener(std::move(listener)))
    {
    }
    ~Listening() { helper.removeListener(id); }
    Platform::DesktopHelper& helper;
    int id;
};

class DesktopPages : public shell::ShellTest {
protected:
    // How long a wait for the web engine, the peer or a window goes on before
    // it is called a hang: only a hang reaches it, on however loaded a machine.
    static constexpr double kPatience = static_cast<double>(TestSupport::kHangGuard.count());
    // A frame's time step on the game's clock: the game's own timers (a
    // page's load time-out, the wheel) count turns of the loop, not the wall
    // clock, so a busy machine fires none of them early.
    static constexpr double kStep = 1.0 / 60.0;

    void SetUp() override
    {
        ShellTest::SetUp();
        // The peer is the backend: its pages' links are the game's.
        BackendTestSupport::configureClientFor(peer);
        Plonko::GameSettings::UserStoreBasePath = folder.path();
        controller->setServices(&services);
        controller->setAchievementService(&gameService);
        controller->setConnectionErrorNotice([this] { ++notices; });
        controller->setDesktopHelper(helper.get());
        // A page's load time-out fires only where a test sets one to see it.
        controller->getWebViewHost().setLoadTimeout(kPatience);
        helper->setGameWindow(0, 0, 0, 960, 640);
        controller->viewWillAppear();
        for (int i = 0; i < 3; ++i) turn();
        ASSERT_TRUE(controller->isInitialized());
        shell::closeScreens();
        Orvane::ScreenManager::pushScreen(new shell::RecordingScreen(), true);
        turn();
        take();
    }
    void TearDown() override
    {
        controller->dismissFullScreenWebView();
        controller->viewWillDisappear();
        helper->stop();
        VexoAppSettings::reset();
        VexoBackendConnectionManager::resetShared();
        Plonko::GameSettings::UserStoreBasePath.clear();
        ShellTest::TearDown();
    }

    // One pass of the main loop, one step on the game's clock.
    void turn()
    {
        clock.advance(kStep);
        loop.runOnce(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Turns until the condition holds, at most seconds of wall time. The
    // default is only a hang guard: a loaded machine (the web engine's
    // processes of several test programs at once) can take tens of seconds
    // where an idle one takes one.
    bool turnUntil(const std::function<bool()>& condition, double seconds = kPatience)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            turn();
        }
        return condition();
    }
    // Turns until the condition holds, at most the given time on the game's
    // clock: a count of turns, however long each takes on the wall clock.
    bool turnUntilInGameTime(const std::function<bool()>& condition, double seconds)
    {
        for (long turns = std::lround(seconds / kStep); turns > 0; --turns) {
            if (condition()) return true;
            turn();
        }
        return condition();
    }
    std::vector<LoggedRequest> webRequests()
    {
        std::vector<LoggedRequest> web;
        for (LoggedRequest& r : peer.log()) {
            if (r.host == "web") web.push_back(std::move(r));
        }
        return web;
    }
    int updates()
    {
        int n = 0;
        for (const std::string& e : take()) n += e.rfind("update", 0) == 0;
        return n;
    }
    // The helper as the game starts it: the cookie file, and the peer's
    // authority for the backend's host name.
    static std::unique_ptr<Platform::DesktopHelper> makeHelper(TestSupport::TempFolder& folder, BackendPeer& peer,
                                                               Platform::MainThreadQueue& queue)
    {
        return std::make_unique<Platform::DesktopHelper>(
            PLONKO_DESKTOP_HELPER,
            std::vector<std::string>{"--cookies", folder.path() + "/Cookies.txt", "--tls-ca-file", peer.caFile(),
                                     "--backend-host", "127.0.0.1"},
            queue);
    }

    TestSupport::TempFolder folder;
    BackendPeer peer{true};
    std::unique_ptr<Platform::DesktopHelper> helper = makeHelper(folder, peer, queue);
    shell::RecordingServices services;
    shell::RecordingAchievementService gameService;
    int notices = 0;
};

} // namespace desktop
