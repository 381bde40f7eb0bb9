// The backend session as the game's start makes it (the bridge started with
// the game's environment, the identity cookie kept by the desktop helper's
// web engine) against the loopback backend: what reaches the backend, and
// what the player sees, with the network reachable and not.
#include <memory>
#include <string>

#include "Classes/BackendBridge.h"
#include "Desktop/DesktopPagesFixture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Platform/DesktopCookieStore.h"
#include "Platform/UserDefaults.h"
#include "Plonko/PlonkoMessageID.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"

namespace desktop {
namespace DesktopSessionTests {
namespace {

namespace QC = QuivoConstant;

const char* const kRefused =
    "<plist><dict><key>status</key><dict><key>code</key><integer>5</integer><key>reason</key>"
    "<string>no</string></dict></dict></plist>";

class DesktopSession : public DesktopPages {
protected:
    void SetUp() override
    {
        DesktopPages::SetUp();
        VexoAppSettings::Values values;
        values.apiHost = peer.apiHost();
        values.webHost = peer.webHost();
        values.apiKey = BackendPeer::kApiKey;
        values.apiSecret = BackendPeer::kApiSecret;
        values.deviceDigestKey = std::string(16, 'k');
        values.deviceIdentifier = "test device";
        ASSERT_TRUE(VexoAppSettings::configure(values));
        VexoBackendConnectionManager::resetShared();
        VexoBackendConnectionManager::setCookieStore(&store);
    }
    void TearDown() override
    {
        controller->setBackendBridge(nullptr);
        bridge.reset();
        VexoBackendConnectionManager::setCookieStore(nullptr);
        VexoBackendConnectionManager::resetShared();
        VexoAppSettings::reset();
        DesktopPages::TearDown();
    }

    // The bridge and its session, made and started as the game's start does.
    void startSession()
    {
        BackendBridge::Environment env;
        env.defaults = &defaults;
        env.networkStatus = [this] { return network; };
        env.userStorePath = folder.path();
        controller->serveBackendBridge(env);
        bridge = std::make_unique<BackendBridge>(env);
        controller->setBackendBridge(bridge.get());
        bridge->start();
    }
    // The main menu's request, through the game's message bus.
    static void request(int id)
    {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(Orvane::MC_PLATFORM, id));
    }

    Platform::DesktopCookieStore store{*helper, folder.path() + "/Cookies.txt"};
    Platform::UserDefaults defaults{folder.path() + "/defaults.plist"};
    int network = 2;
    std::unique_ptr<BackendBridge> bridge;
};

TEST_F(DesktopSession, OfflineNothingReachesTheBackendAndProfileAndNewsGiveTheNotice)
{
    network = 0;
    startSession();
    EXPECT_FALSE(helper->isRunning()) << "no hidden page was opened";

    request(QC::MID_SHOW_USER_PROFILE);
    EXPECT_EQ(notices, 1);
    request(QC::MID_SHOW_NEWS);
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(controller->showingFullScreenWebView());
    turnUntil([] { return false; }, 1.0);
    EXPECT_TRUE(peer.log().empty()) << "no request at the backend";
    EXPECT_TRUE(services.calls.empty()) << "nothing went to the desktop's browser";
}

TEST_F(DesktopSession, OnlineTheStartAsksForTheIdentityPageWhoseCookieGoesWithTheProfile)
{
    // The sign-in check is refused, so that no other page of the web host
    // (the news ticker) takes the answer that sets the cookie.
    peer.answerPlist("api", kRefused);
    peer.answer("web", "format=raw body=ok set_cookie=" + pct("uidInfo=abc123; Path=/; Max-Age=3600"));
    startSession();
    ASSERT_TRUE(turnUntil([&] { return store.cookie(peer.webHost() + "/", "uidInfo").has_value(); }))
        << "the identity page was asked for and its cookie kept";
    auto requests = webRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path.rfind("/platform/auth/identcheck?d=", 0), 0u) << requests[0].path;

    peer.answer("web", pageAnswer("plonko3://dismiss"));
    request(QC::MID_SHOW_USER_PROFILE);
    EXPECT_TRUE(controller->showingFullScreenWebView());
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }));
    requests = webRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/plonko3/profile/");
    EXPECT_NE(requests[1].header("Cookie").find("uidInfo=abc123"), std::string::npos);
    EXPECT_EQ(notices, 0);
}

} // namespace
} // namespace DesktopSessionTests
} // namespace desktop
