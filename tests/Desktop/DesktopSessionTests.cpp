// The backend session as the game's start makes it (the bridge started with
// the game's environment, the identity cookie kept by the desktop helper's
// web engine) against the loopback backend: what reaches the backend, and
// what the player sees, with the network reachable and not; and the identity
// check, which counts a cookie of the session while the engine that holds it runs.
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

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

// The helper's cookie store, counting the hidden identity pages it is asked to load.
class CountingCookieStore : public Platform::DesktopCookieStore {
public:
    using DesktopCookieStore::DesktopCookieStore;
    bool loadHidden(const std::string& url) override
    {
        ++hiddenLoads;
        return DesktopCookieStore::loadHidden(url);
    }
    int hiddenLoads = 0;
};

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

    // The identity page's requests that reached the backend.
    int identityRequests()
    {
        int n = 0;
        for (const LoggedRequest& r : webRequests()) n += r.path.rfind("/platform/auth/identcheck?d=", 0) == 0;
        return n;
    }

    CountingCookieStore store{*helper, folder.path() + "/Cookies.txt"};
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

TEST_F(DesktopSession, AnIdentityCookieOfTheSessionCountsAsTheEngineSendsItUntilItsHelperEnds)
{
    // A page of the backend sets the identity cookie for the session only:
    // the running helper's engine sends it, its file never holds it.
    peer.answer("web", pageAnswer("plonko3://dismiss", "set_cookie=" + pct("uidInfo=session1; Path=/")));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the page ran its link";
    ASSERT_TRUE(helper->isRunning());
    EXPECT_EQ(store.cookie(peer.webHost() + "/", "uidInfo"), std::nullopt) << "a cookie of the session only";

    // The game's start while the helper runs: the engine answers the identity check.
    std::vector<Calls> answers;
    const int listener = helper->addListener([&](const std::vector<std::string>& f) {
        if (f[0] == "found-cookie") answers.push_back(f);
    });
    peer.answerPlist("api", kRefused);
    startSession();
    ASSERT_TRUE(turnUntil([&] { return !answers.empty() || store.hiddenLoads > 0; })) << "the identity check was made";
    helper->removeListener(listener);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 3u);
    EXPECT_EQ(answers[0][2], "session1");
    EXPECT_EQ(store.hiddenLoads, 0) << "the identity page is not loaded again";
    EXPECT_EQ(identityRequests(), 0);

    // The engine's cookies of the session end with its helper: the next
    // check has the file only, and the identity page is loaded again.
    helper->stop();
    peer.answer("web", "format=raw body=ok set_cookie=" + pct("uidInfo=session2; Path=/"));
    VexoBackendConnectionManager::sharedBackendConnectionManager().setCookie();
    ASSERT_TRUE(turnUntil([&] { return identityRequests() == 1; })) << "the identity page was loaded by a new helper";
    EXPECT_EQ(store.hiddenLoads, 1);
    EXPECT_EQ(notices, 0);
}

TEST_F(DesktopSession, AnIdentityQuestionTheHelperLeavesUnansweredIsAnsweredFromTheFile)
{
    // A stand-in for the helper that reads the question and ends without a word.
    const std::string program = folder.write("ending-helper.sh", "#!/bin/sh\nprintf 'ready\\n'\nread question\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    Platform::DesktopHelper ending(program, {}, queue);
    std::string why;
    ASSERT_TRUE(ending.ensureRunning(why)) << why;
    const std::string file = folder.write(
        "Ending.txt", "127.0.0.1\tFALSE\t/\tFALSE\t" + std::to_string(std::time(nullptr) + 3600) + "\tuidInfo\tkept\n");
    Platform::DesktopCookieStore endingStore(ending, file);

    std::optional<std::optional<std::string>> answer;
    endingStore.findCookie(peer.webHost() + "/", "uidInfo", [&](const std::optional<std::string>& value) {
        answer = value;
    });
    EXPECT_FALSE(answer.has_value()) << "asked of the running helper";
    ASSERT_TRUE(turnUntil([&] { return answer.has_value(); })) << "answered once the helper ended";
    EXPECT_EQ(*answer, std::optional<std::string>("kept"));
}

} // namespace
} // namespace DesktopSessionTests
} // namespace desktop
