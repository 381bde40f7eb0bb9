// The full-screen web page's host in the shell, frames run by the main loop
// on a fake clock at 1/60 s: opening a page stops the frame loop, lets go of
// the fingers and shows the loading indicator (read back in pixels); closing
// it restarts the loop, hides the indicator and runs a queued game-service
// sign-in once; a time-out closes it with the connection notice. On Linux the
// page goes to the desktop's browser and the game carries on at once. The
// first-run page comes as the game opens it: from the backend bridge against
// the loopback backend over https.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/BackendBridge.h"
#include "Classes/CoverBackButton.h"
#include "Classes/FakeWebBrowser.h"
#include "Classes/GameCenterManager.h"
#include "Classes/RecordingAchievementService.h"
#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Platform/HttpClient.h"
#include "Platform/RemoteNotifications.h"
#include "Platform/SdlEvents.h"
#include "Platform/SystemWebBrowser.h"
#include "Platform/UserDefaults.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ProgressIndicator.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Vexo/Network/BackendFixture.h"
#include "support/TempFolder.h"

namespace shell {
namespace WebViewHostTests {
namespace {

using Calls = std::vector<std::string>;
namespace QC = QuivoConstant;

class WebViewHost : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Plonko::GameSettings::UserStoreBasePath = folder.path();
        Plonko::GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        controller->setServices(&services);
        controller->setAchievementService(&gameService);
        controller->setWebBrowser(&browser);
        controller->setConnectionErrorNotice([this] { ++notices; });
        loop.setAfterFrame([this](std::uint64_t) { clock.advance(1.0 / 60.0); });
        controller->viewWillAppear();
        runFrames(3);  // the white frame, the one-time initialisation, a first timed frame
        ASSERT_TRUE(controller->isInitialized());
        // Only the recording screen: the start-up's splash goes before it can finish.
        closeScreens();
        Orvane::ScreenManager::pushScreen(new RecordingScreen(), true);
        runFrames(1);
        gameService.calls.clear();
        take();
    }
    void TearDown() override
    {
        controller->dismissFullScreenWebView();
        controller->viewWillDisappear();
        controller->setBackendBridge(nullptr);
        if (bridge) {
            bridge.reset();
            Platform::HttpClient::setTrustedCAFile(std::string());
            VexoAppSettings::reset();
            VexoBackendConnectionManager::resetShared();
            peer.reset();
        }
        Plonko::GameSettings::UserStoreBasePath.clear();
        ShellTest::TearDown();
    }

    // The backend bridge as the game wires it, against the loopback backend
    // over https: it found no user, so its first-run page waits for the splash.
    void startBackend()
    {
        peer = std::make_unique<BackendTestSupport::BackendPeer>(true);
        Platform::HttpClient::setTrustedCAFile(peer->caFile());
        BackendTestSupport::configureClientFor(*peer);
        BackendBridge::Environment env;
        env.defaults = &defaults;
        env.networkStatus = [this] { return network; };
        env.userStorePath = folder.path();
        controller->serveBackendBridge(env);
        bridge = std::make_unique<BackendBridge>(env);
        controller->setBackendBridge(bridge.get());
        bridge->start();
        BackendTestSupport::pumpUntil([] { return VexoBackendResponse::inFlightCount() == 0; });
        ASSERT_TRUE(bridge->firstRunQueued());
    }
    static void broadcast(int id)
    {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(Orvane::MC_PLATFORM, id));
    }

    // Turns of the main loop, 1/60 s apart whether a frame ran or not.
    void runFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::uint64_t before = loop.getFrameCount();
            loop.runOnce(false);
            if (loop.getFrameCount() == before) clock.advance(1.0 / 60.0);
        }
    }
    int updates()
    {
        int n = 0;
        for (const std::string& e : take()) n += e.rfind("update", 0) == 0;
        return n;
    }
    // The red of a pixel in the screen's red quarter (lower left), and the
    // grey of the indicator's top and bottom spokes (960 x 640 pixels).
    int redQuarter()
    {
        const auto rgba = pixels();
        return rgba[(600u * 960u + 100u) * 4u];
    }
    std::pair<int, int> spokes()
    {
        const auto rgba = pixels();
        return {rgba[(270u * 960u + 480u) * 4u + 1u], rgba[(370u * 960u + 480u) * 4u + 1u]};
    }
    // A finger down and up in the middle of the view.
    void touch()
    {
        controller->getView().touchesBegan({Platform::Touch{3, Orvane::Vector2(240.0f, 160.0f), Orvane::Vector2()}});
        controller->getView().touchesEnded({Platform::Touch{3, Orvane::Vector2(240.0f, 160.0f), Orvane::Vector2()}});
    }
    // The framebuffer's pixel (960 x 640 pixels) at a point of the view.
    std::uint32_t pixelAt(const Orvane::Vector2& point)
    {
        const auto rgba = pixels();
        const std::size_t x = static_cast<std::size_t>(point.X * 2.0f);
        const std::size_t y = static_cast<std::size_t>(point.Y * 2.0f);
        const std::size_t at = (y * 960u + x) * 4u;
        return std::uint32_t{rgba[at]} << 16 | std::uint32_t{rgba[at + 1]} << 8 | rgba[at + 2];
    }

    TestSupport::TempFolder folder;
    RecordingServices services;
    RecordingAchievementService gameService;
    FakeWebBrowser browser;
    int notices = 0;
    Platform::UserDefaults defaults{folder.file("defaults.plist")};
    int network = 2;
    std::unique_ptr<BackendTestSupport::BackendPeer> peer;
    std::unique_ptr<BackendBridge> bridge;
};

TEST_F(WebViewHost, OpeningStopsTheGameAndShowsTheIndicatorUntilThePageHasLoadedAndClosingRestartsIt)
{
    const BackendAt backend("https://api.example.org");
    EXPECT_EQ(redQuarter(), 255);
    controller->presentFullScreenWebView("https://api.example.org/profile");
    EXPECT_EQ(browser.loaded, Calls{"https://api.example.org/profile"});
    EXPECT_TRUE(controller->showingFullScreenWebView());
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    // The still picture under the page is dimmed, the wheel over it.
    EXPECT_LT(redQuarter(), 150);
    const auto [top, bottom] = spokes();
    EXPECT_GT(top, bottom) << "the lead spoke is the brightest";

    runFrames(30);
    touch();
    EXPECT_EQ(updates(), 0) << "no frame runs and no touch reaches the screens under the page";
    EXPECT_EQ(loop.getDisplayLinkCount(), 0u);

    // The page says it has loaded: the indicator goes, the game stays stopped
    // and shaded under the page.
    browser.start();
    EXPECT_FALSE(browser.follow("plonko3://pagedidload", "https://api.example.org/profile"));
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    EXPECT_LT(redQuarter(), 150);
    EXPECT_FALSE(controller->isAnimating());

    // A second page while one is open loads in it: still one page, still stopped.
    controller->presentFullScreenWebView("https://api.example.org/news");
    EXPECT_EQ(browser.loaded.back(), "https://api.example.org/news");
    EXPECT_FALSE(controller->isAnimating());

    EXPECT_FALSE(browser.follow("plonko3://dismiss", "https://api.example.org/news"));
    EXPECT_FALSE(controller->showingFullScreenWebView());
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    runFrames(2);
    touch();
    const Calls after = take();
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& e) { return e.rfind("update", 0) == 0; }),
              2)
        << "frames run again";
    EXPECT_NE(std::find(after.begin(), after.end(), "down 3 240,160"), after.end());
    EXPECT_TRUE(gameService.calls.empty()) << "no sign-in was waiting";
    EXPECT_EQ(notices, 0);
}

TEST_F(WebViewHost, TheWheelTurnsOverTheStillPictureWhileAPageLoadsAndStopsWithIt)
{
    const BackendAt backend("https://api.example.org");
    controller->presentFullScreenWebView("https://api.example.org/news");
    browser.start();
    const auto [top0, bottom0] = spokes();
    EXPECT_GT(top0, bottom0);
    runFrames(32);  // a little over half a second of the loop: half a turn
    EXPECT_EQ(controller->getLoadingIndicator().getLeadSpoke(), 6);
    const auto [top1, bottom1] = spokes();
    EXPECT_GT(bottom1, top1) << "the wheel has turned with the game's frames standing";
    EXPECT_LT(redQuarter(), 150);
    EXPECT_EQ(updates(), 0);

    EXPECT_FALSE(browser.follow("plonko3://pagedidload", "https://api.example.org/news"));
    EXPECT_FALSE(controller->getLoadingIndicator().isShown()) << "the page said it loaded: the wheel goes";
    EXPECT_LT(redQuarter(), 150) << "the game under the open page stays shaded";
    take();
    runFrames(30);
    const Calls still = take();
    EXPECT_EQ(std::count(still.begin(), still.end(), "present"), 0) << "nothing is redrawn while nothing shows";
}

// The game's own main menu under a backend page: shaded from the moment the
// page opens, with the wheel and after it, until the page closes, as a
// screen that cannot be touched; its own picture again after.
TEST_F(WebViewHost, TheMenuUnderAnOpenPageStaysShadedUntilThePageCloses)
{
    const BackendAt backend("https://api.example.org");
    // The game's pictures, found as the game finds them beside itself; put back after.
    struct Restore {
        std::string base = Orvane::PlatformManager::getInstancePtr()->getBasePath();
        int launches = Plonko::GameSettings::LaunchCount;
        ~Restore()
        {
            Orvane::PlatformManager::getInstancePtr()->setBasePath(base);
            Plonko::GameSettings::LaunchCount = launches;
        }
    } restore;
    Orvane::PlatformManager::getInstancePtr()->setBasePath(
        std::filesystem::path(PLONKO_TEST_CONTENT_DIR).parent_path().string() + "/");
    closeScreens();
    Orvane::ScreenManager::setLayerCount(2);
    Plonko::Screen_MainMenu::mFirstLaunch = false;
    Plonko::GameSettings::LaunchCount = 5;
    // The Workshop column, its blocks standing in the middle of the picture.
    Plonko::GameSettings::BlockMenuCameraPos = Orvane::Vector2(270.0f, -5.0f);
    Orvane::ScreenManager::pushScreen(new Plonko::Screen_MainMenu(), true);
    runFrames(60);
    // The mean brightness of the picture, and of one block's middle.
    const auto brightness = [this](int x0, int y0, int x1, int y1) {
        const auto rgba = pixels();
        long sum = 0, count = 0;
        for (int y = y0; y < y1; y += 4) {
            for (int x = x0; x < x1; x += 4) {
                const std::size_t at = (static_cast<std::size_t>(y) * 960u + static_cast<std::size_t>(x)) * 4u;
                sum += rgba[at] + rgba[at + 1] + rgba[at + 2];
                ++count;
            }
        }
        return static_cast<int>(sum / (3 * count));
    };
    const auto picture = [&] { return brightness(0, 0, 960, 640); };
    const auto block = [&] { return brightness(300, 380, 660, 420); };
    const int clear = picture(), clearBlock = block();
    ASSERT_GT(clear, 180) << "the paper of the menu";
    ASSERT_GT(clearBlock, 180);

    controller->presentFullScreenWebView("https://api.example.org/news");
    browser.start();
    runFrames(30);
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    const int loading = picture();
    EXPECT_LT(loading, clear * 6 / 10) << "the wheel turns over a shaded menu";
    EXPECT_LT(block(), clearBlock * 6 / 10);

    // The page has loaded; its window is not on the game's yet: no wheel, the same shade.
    EXPECT_FALSE(browser.follow("plonko3://pagedidload", "https://api.example.org/news"));
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    EXPECT_NEAR(picture(), loading, 4);
    EXPECT_LT(block(), clearBlock * 6 / 10);
    runFrames(30);
    EXPECT_NEAR(picture(), loading, 4);

    EXPECT_FALSE(browser.follow("plonko3://dismiss", "https://api.example.org/news"));
    runFrames(2);
    EXPECT_NEAR(picture(), clear, 4) << "the menu's own picture again";
}

TEST_F(WebViewHost, AQueuedSignInRunsOnceWhenThePageClosesAndClosingNothingChangesNothing)
{
    // Offline when the splash ends: the first-run page cannot open, the game
    // service's sign-in waits for it.
    startBackend();
    network = 0;
    broadcast(QC::MID_SPLASH_DONE);
    EXPECT_FALSE(controller->showingFullScreenWebView());
    ASSERT_TRUE(bridge->gameCenterQueued());
    controller->dismissFullScreenWebView();
    EXPECT_TRUE(bridge->gameCenterQueued()) << "no page: nothing changes";
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_TRUE(gameService.calls.empty());

    // Online again, the player asks for the registration page and closes it.
    network = 2;
    broadcast(QC::MID_SHOW_REGISTRATION);
    ASSERT_TRUE(controller->showingFullScreenWebView());
    EXPECT_EQ(browser.loaded.back(), VexoAppSettings::firstRunEndpoint());
    controller->dismissFullScreenWebView();
    EXPECT_EQ(gameService.calls, (Calls{"authenticate", "load"}));
    EXPECT_FALSE(bridge->gameCenterQueued());
    controller->presentFullScreenWebView(VexoAppSettings::firstRunEndpoint());
    controller->dismissFullScreenWebView();
    EXPECT_EQ(gameService.calls.size(), 2u) << "once";
}

TEST_F(WebViewHost, TheRegistrationPagesLinkClosesItRegistersForNotificationsUnlessRegisteredAndStartsTheSignIn)
{
    startBackend();
    broadcast(QC::MID_SPLASH_DONE);
    ASSERT_TRUE(controller->showingFullScreenWebView()) << "the first-run page opened after the splash";
    const std::string page = VexoAppSettings::firstRunEndpoint();
    ASSERT_EQ(browser.loaded, Calls{page});
    browser.start();
    const unsigned alertAndSound = Platform::RemoteNotifications::kAlert | Platform::RemoteNotifications::kSound;

    struct Case {
        const char* what;
        bool registered;  // the backend has the player's notification settings
        std::vector<unsigned> registrations;
        Calls signIns;
    };
    const Case cases[] = {
        {"the first run: registers, and the waiting sign-in starts", false, {alertAndSound}, {"authenticate", "load"}},
        {"registered already: no second registration", true, {alertAndSound}, {"authenticate", "load"}},
        {"not registered: registers again", false, {alertAndSound, alertAndSound}, {"authenticate", "load"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bridge->setHasRegisteredForPush(c.registered);
        if (!controller->showingFullScreenWebView()) broadcast(QC::MID_SHOW_REGISTRATION);
        ASSERT_TRUE(controller->showingFullScreenWebView());
        EXPECT_FALSE(browser.follow("plonko3://registrationcomplete", page)) << "the game's, not the page's";
        EXPECT_FALSE(controller->showingFullScreenWebView()) << "the page closes";
        EXPECT_TRUE(controller->isAnimating());
        EXPECT_EQ(controller->getRemoteNotifications().registrations(), c.registrations);
        EXPECT_EQ(gameService.calls, c.signIns);
    }
}

TEST_F(WebViewHost, APageThatDoesNotLoadInThirtySecondsClosesWithTheConnectionNotice)
{
    controller->presentFullScreenWebView("https://api.example.org/news");
    browser.start();
    runFrames(29 * 60);
    EXPECT_TRUE(controller->showingFullScreenWebView());
    EXPECT_EQ(notices, 0);
    runFrames(61);
    EXPECT_FALSE(controller->showingFullScreenWebView());
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    EXPECT_GT(updates(), 0);
}

TEST_F(WebViewHost, TheDesktopBrowserTakesWebPagesOnlyAndTheGameCarriesOnAtOnce)
{
    Calls opened;
    bool opens = true;
    Platform::SystemWebBrowser desktop(
        [&](const std::string& target) {
            opened.push_back(target);
            return opens;
        },
        PLONKO_TEST_CONTENT_DIR);
    controller->setWebBrowser(&desktop);
    // The first-run page, with the game service's sign-in waiting for it.
    startBackend();
    broadcast(QC::MID_SPLASH_DONE);
    EXPECT_EQ(opened, Calls{VexoAppSettings::firstRunEndpoint()});
    EXPECT_FALSE(controller->showingFullScreenWebView()) << "the browser has it: nothing to wait for";
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    EXPECT_EQ(gameService.calls.front(), "authenticate");
    EXPECT_EQ(notices, 0);

    // A link of another kind never reaches the opener; a browser that cannot
    // be started is a connection failure.
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "https://api.example.org/news"}) {
        SCOPED_TRACE(url);
        opened.clear();
        notices = 0;
        opens = false;
        controller->presentFullScreenWebView(url);
        EXPECT_EQ(opened.size(), std::string(url).rfind("https", 0) == 0 ? 1u : 0u);
        EXPECT_EQ(notices, 1);
        EXPECT_FALSE(controller->showingFullScreenWebView());
        EXPECT_TRUE(controller->isAnimating());
    }
    runFrames(1);  // the closed pages' controllers go before the browser they used
    controller->setWebBrowser(&browser);
}

TEST_F(WebViewHost, TheBusyMessageShowsTheTurningWheelOverRunningFrames)
{
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ProgressIndicator(true));
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    runFrames(1);
    EXPECT_EQ(controller->getLoadingIndicator().getLeadSpoke(), 0);
    const auto [top0, bottom0] = spokes();
    EXPECT_GT(top0, bottom0);
    runFrames(30);  // half a turn
    EXPECT_EQ(controller->getLoadingIndicator().getLeadSpoke(), 6);
    const auto [top1, bottom1] = spokes();
    EXPECT_GT(bottom1, top1) << "the wheel has turned";
    EXPECT_LT(redQuarter(), 150);
    EXPECT_GT(updates(), 0) << "the game runs on under it";

    // A page's word that arrives with no page open leaves this wait alone.
    controller->setQueuedURL("plonko3://pagedidload");
    controller->handleQueuedURL();
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());

    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ProgressIndicator(false));
    runFrames(1);
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    EXPECT_EQ(redQuarter(), 255);
}

TEST_F(WebViewHost, EscapeOrTheBackButtonWhileAPageLoadsClosesItAsItsOwnDismissWould)
{
    const BackendAt backend("https://api.example.org");
    // The game's own input, as SDL hands it over: keys, and the left button
    // in window pixels (the view is 480 x 320 points, twice that in pixels).
    const Orvane::Rect back = CoverBackButton::bounds();
    const Orvane::Vector2 onBack = back.UpperLeft + back.Size * 0.5f;
    const Orvane::Vector2 beside(240.0f, 160.0f);
    const auto press = [](const Orvane::Vector2& at) {
        return sdl_events::mouseButton(SDL_MOUSEBUTTONDOWN, static_cast<int>(at.X * 2), static_cast<int>(at.Y * 2));
    };
    const auto release = [](const Orvane::Vector2& at) {
        return sdl_events::mouseButton(SDL_MOUSEBUTTONUP, static_cast<int>(at.X * 2), static_cast<int>(at.Y * 2));
    };
    // Right of the button, in the same band of the picture.
    const Orvane::Vector2 nextToIt(onBack.X + back.Size.X * 2.0f, onBack.Y);
    ASSERT_EQ(pixelAt(onBack), pixelAt(nextToIt)) << "nothing there while the game runs";
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        bool closes;
    };
    const SDL_Event escape[] = {sdl_events::key(SDL_KEYDOWN, SDLK_ESCAPE), sdl_events::key(SDL_KEYUP, SDLK_ESCAPE)};
    for (const Case& c : {Case{"Escape", {escape[0], escape[1]}, true},
                          Case{"a click on the back button", {press(onBack), release(onBack)}, true},
                          Case{"another key", {sdl_events::key(SDL_KEYDOWN, SDLK_SPACE)}, false},
                          Case{"a click beside it", {press(beside), release(beside)}, false},
                          Case{"pressed on it, let go beside it", {press(onBack), release(beside)}, false}}) {
        SCOPED_TRACE(c.what);
        browser.stops = 0;
        controller->presentFullScreenWebView("https://api.example.org/news");
        browser.start();
        EXPECT_NE(pixelAt(onBack), pixelAt(nextToIt)) << "the back button over the dimmed picture";
        take();
        for (const SDL_Event& e : c.events) sdl_events::push(e);
        runFrames(3);
        EXPECT_EQ(controller->showingFullScreenWebView(), !c.closes);
        const Calls events = take();
        EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) {
            return e.rfind("down ", 0) == 0 || e.rfind("up ", 0) == 0;
        })) << "no click reaches the screens under the page";
        if (c.closes) {
            EXPECT_EQ(browser.stops, 1) << "the page is told to go";
            EXPECT_TRUE(controller->isAnimating());
            EXPECT_FALSE(controller->getLoadingIndicator().isShown());
            EXPECT_GT(std::count_if(events.begin(), events.end(),
                                    [](const std::string& e) { return e.rfind("update", 0) == 0; }),
                      0)
                << "frames run again";
        } else {
            EXPECT_EQ(browser.stops, 0);
            EXPECT_FALSE(controller->isAnimating());
            controller->dismissFullScreenWebView();
            runFrames(1);
        }
        EXPECT_EQ(notices, 0);
    }
    // With no page open, Escape and that corner are the screens' again.
    take();
    sdl_events::push(press(onBack));
    sdl_events::push(release(onBack));
    runFrames(1);
    const Calls events = take();
    EXPECT_NE(std::find_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("down ", 0) == 0; }),
              events.end());
}

TEST_F(WebViewHost, EveryLinkThatChangesWhatIsShownClosesTheBackendsPageFirst)
{
    const BackendAt backend("https://api.example.org");
    const std::string page = "https://api.example.org/news";
    std::vector<std::string> downloads;
    controller->setContentDownloader([&downloads](const std::string& url) { downloads.push_back(url); });
    services.alertAnswer = 0;  // a pack is not installed: the page has gone all the same
    struct Case {
        const char* link;
        // The file the link names, fetched from the backend before it runs.
        const char* file;
        bool closes;
    };
    const char* const level = "intro_first_roll.scene";
    const std::string leaderboard = std::string("plonko3://viewleaderboard?levelfile=") + level;
    const std::string play = std::string("plonko3://playlevel?levelfile=") + level;
    const Case cases[] = {
        {"plonko3://achievements", "", true},
        {"plonko3://mycars", "", true},
        {"plonko3://mysounds", "", true},
        {leaderboard.c_str(), "", true},
        {play.c_str(), "", true},
        {"plonko3://carskin?file=api.example.org/skins/a.png", "https://api.example.org/skins/a.png", true},
        {"plonko3://contentpack?file=api.example.org/p.zip", "https://api.example.org/p.zip", true},
        {"plonko3://soundpack?file=api.example.org/s.zip", "https://api.example.org/s.zip", true},
        {"plonko3://pagedidload", "", false},
        {"plonko3://unknownaction", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        browser.stops = 0;
        downloads.clear();
        closeScreens();
        Orvane::ScreenManager::pushScreen(new RecordingScreen(), true);
        controller->presentFullScreenWebView(page);
        browser.start();
        EXPECT_FALSE(browser.follow(c.link, page)) << "the game's link, not the page's";
        if (*c.file != '\0') {
            EXPECT_TRUE(controller->showingFullScreenWebView()) << "open while its file comes";
            ASSERT_EQ(downloads, std::vector<std::string>{c.file});
            controller->contentDownloadFinished(c.file, true, {'P', 'K', 3, 4});
        }
        EXPECT_EQ(controller->showingFullScreenWebView(), !c.closes);
        EXPECT_EQ(browser.stops, c.closes ? 1 : 0);
        EXPECT_EQ(controller->isAnimating(), c.closes) << "the game goes on with what the link shows";
        controller->dismissFullScreenWebView();
        runFrames(2);
    }
    EXPECT_EQ(notices, 0);
}

} // namespace
} // namespace WebViewHostTests
} // namespace shell
