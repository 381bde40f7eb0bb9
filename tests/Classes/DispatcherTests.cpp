// The dispatcher's message table: what each request does through the
// services, what it sends back (at once, inside the request's delivery) and
// whether the screens still receive the request.
#include <string>
#include <vector>

#include "Classes/BackendBridge.h"
#include "Classes/FakeWebBrowser.h"
#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsLevelEvent.h"
#include "Plonko/Message_ExportMaterialToPhotos.h"
#include "Plonko/Message_ExportMaterialToPhotosCompleted.h"
#include "Plonko/Message_FramerateCritical.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_NotifyMicrophoneConnection.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_ProgressIndicator.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendRecommendEmail.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/Message_VersionStringResult.h"
#include "Vexo/Network/VexoAppSettings.h"

namespace shell {
namespace DispatcherTests {
namespace {

using namespace Plonko;
using Orvane::Message;
namespace QC = QuivoConstant;

// Stands in for the screens: every message that reaches it, with its answer's content.
class ScreensRecorder : public Orvane::MessageReceiver {
public:
    ScreensRecorder() : MessageReceiver(63) {}
    bool messageRx(const Message& m) override
    {
        // Each message becomes one short text, the id followed by the content of its answer, such
        // as "32 no" or "51 failed 'full'". The rows of the table can then compare answers and
        // forwarded requests as plain strings. Types without a cast below leave just their id.
        std::string s = std::to_string(m.getID());
        if (auto* r = dynamic_cast<const Message_TextResult*>(&m)) s += " '" + r->mText + "'";
        if (auto* r = dynamic_cast<const Message_NotifyNetworkConnection*>(&m)) s += r->mNetworkReachable ? " yes" : " no";
        if (auto* r = dynamic_cast<const Message_NotifyMicrophoneConnection*>(&m))
            s += r->mMicrophoneAvailable ? " yes" : " no";
        if (auto* r = dynamic_cast<const Message_NotifyFacebookLogin*>(&m)) s += r->mLoggedIn ? " yes" : " no";
        if (auto* r = dynamic_cast<const Message_VersionStringResult*>(&m)) s += " '" + r->mVersion + "'";
        if (auto* r = dynamic_cast<const Message_ExportMaterialToPhotosCompleted*>(&m))
            s += (r->mSuccess ? " ok" : " failed") + std::string(" '") + r->mErrorText + "'";
        got.push_back(s);
        return false;
    }
    std::vector<std::string> got;
};

// One controller serves the whole table, so its state carries over from row to row. Each row sends
// one message over the bus and compares three complete lists: what the screens got, which services
// were called and what went to analytics.
TEST_F(ShellTest, DispatcherServesEachRequestAsItsTableRowSays)
{
    RecordingServices services;
    controller->setServices(&services);
    FakeWebBrowser browser;
    controller->setWebBrowser(&browser);
    controller->setBundleVersion("34");
    std::vector<std::string> analytics;
    controller->setAnalyticsSink([&](const Message& m) { analytics.push_back(std::to_string(m.getID())); });
    Plonko::GameSettings::ContentBasePath = "/bundle/Content";

    // Puts the controller on the bus, next to the recorder that stands for the screens. A request
    // the controller keeps for itself is therefore missing from the recorder's list.
    ViewControllerMessageForwarder forwarder(controller.get());
    ScreensRecorder screens;
    auto* bus = Orvane::BroadcastManager::getInstancePtr();

    // The lists are compared in full, so an empty one is a claim as well: nothing may be received
    // or called. A null setUp means that the row takes the services as the rows before left them.
    struct Row {
        const char* name;
        std::function<void()> setUp;
        std::function<Message*()> make;
        std::vector<std::string> screensGet;  // in order: answers first, then the request when it travels on
        std::vector<std::string> serviceCalls;
        std::vector<std::string> analytics;
    };
    // Returns a factory rather than a message, so each message is made just before it is sent. Id
    // and category are captured by value because the parameters are gone when the factory runs.
    auto plain = [](int id, int category = Orvane::MC_PLATFORM) {
        return [id, category] { return new Message(category, id); };
    };
    // The order of the rows matters where they change a service: the network stays reachable from
    // the online row until the leaderboard row switches it off, and the mail program stays missing
    // once it is removed. For the social login, "57 no" is the answer and "54" the request itself
    // travelling on behind it.
    const std::vector<Row> rows = {
        {"splash done", nullptr, plain(QC::MID_SPLASH_DONE), {}, {}, {}},
        {"achievements view while signed out", nullptr, plain(QC::MID_SHOW_ACHIEVEMENTS), {"5"}, {}, {}},
        {"alias", nullptr, plain(QC::MID_PLAYER_ALIAS_REQUEST), {"3 ''", "4"}, {}, {}},
        {"network while offline", nullptr, plain(QC::MID_NETWORK_STATUS_REQUEST), {"32 no"}, {"reachable?"}, {}},
        {"network while online", [&] { services.reachable = true; }, plain(QC::MID_NETWORK_STATUS_REQUEST),
         {"32 yes"}, {"reachable?"}, {}},
        {"microphone", [&] { services.microphone = true; }, plain(QC::MID_MICROPHONE_STATUS_REQUEST), {"34 yes"},
         {"microphone?"}, {}},
        {"leaderboard while offline", [&] { services.reachable = false; },
         [] { return new Message_RequestLeaderboardForLevel("a.lvl"); }, {"32 no"}, {"reachable?"}, {}},
        {"progress indicator travels on", nullptr, [] { return new Message_ProgressIndicator(true); }, {"10"}, {},
         {}},
        {"frame-rate notice travels on", nullptr, [] { return new Message_FramerateCritical(true); }, {"21"}, {},
         {}},
        {"more games travels on", nullptr, plain(QC::MID_SHOW_MORE_GAMES), {"29"}, {}, {}},
        {"simple web view", nullptr, [] { return new Message_ShowSimpleWebView("help.html"); }, {}, {}, {}},
        {"open a link", nullptr, [] { return new Message_SendURL("https://example.org/", QC::MID_OPEN_URL); }, {},
         {"openURL https://example.org/"}, {}},
        {"mail", nullptr, [] { return new Message_SendRecommendEmail("hi"); }, {},
         {"canSendMail?", "mail RECOMMEND_EMAIL_SUBJECT*L* | RECOMMEND_EMAIL_BODY*L* | /bundle/Content/Plonko3.png"},
         {}},
        {"mail without a mail program", [&] { services.mail = false; },
         [] { return new Message_SendRecommendEmail("hi"); }, {}, {"canSendMail?"}, {}},
        {"ghost download without a user", nullptr,
         [] { return new Message_SendURL("http://x/g.rpl", QC::MID_DOWNLOAD_GHOST); }, {"48"}, {}, {}},
        {"social login fails and travels on", nullptr, plain(QC::MID_SOCIAL_LOGIN), {"57 no", "54"}, {}, {}},
        {"social logout while logged out", nullptr, plain(QC::MID_SOCIAL_LOGOUT), {"57 no", "55"}, {}, {}},
        {"social state", nullptr, plain(QC::MID_SOCIAL_LOGIN_STATE_REQUEST), {"57 no"}, {}, {}},
        {"version is the build number", nullptr, plain(QC::MID_VERSION_REQUEST), {"60 '34'"}, {}, {}},
        {"skin to the album", nullptr, [] { return new Message_ExportMaterialToPhotos("/u/Materials/a.png"); },
         {"51 ok ''"}, {"album /u/Materials/a.png"}, {}},
        {"skin to the album fails with its reason",
         [&] {
             // The error text given here must come back unchanged in the answer, so the screens
             // can show the reason. A successful export has an empty text instead.
             services.albumOk = false;
             services.albumError = "full";
         },
         [] { return new Message_ExportMaterialToPhotos("/u/b.png"); }, {"51 failed 'full'"}, {"album /u/b.png"},
         {}},
        {"analytics", nullptr, [] { return new Message_AnalyticsLevelEvent("a.lvl", Message_AnalyticsLevelEvent::ET_WON); }, {}, {}, {"11"}},
        {"a category-32 message with a plain request's id is that request", nullptr,
         plain(QC::MID_SHOW_ACHIEVEMENTS, Orvane::MC_ANALYTICS), {"5"}, {}, {}},
        {"a category-32 message reusing the text request's id is analytics, not a text request", nullptr,
         plain(QC::MID_TEXT_REQUEST, Orvane::MC_ANALYTICS), {}, {}, {"2"}},
        {"a category-32 frame-rate id is analytics too", nullptr,
         plain(QC::MID_FRAMERATE_CRITICAL, Orvane::MC_ANALYTICS), {}, {}, {"21"}},
        {"an unknown id travels on", nullptr, plain(99), {"99"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The setup runs before the lists are cleared, so only the message itself can leave
        // entries in them.
        if (row.setUp) row.setUp();
        screens.got.clear();
        services.calls.clear();
        analytics.clear();
        // The factory hands over a bare pointer, and this keeps the message alive through the
        // delivery and frees it at the end of the row.
        std::unique_ptr<Message> msg(row.make());
        // Nothing is pumped between this call and the checks, so each answer has to be sent before
        // messageTx() returns.
        bus->messageTx(*msg);
        EXPECT_EQ(screens.got, row.screensGet);
        EXPECT_EQ(services.calls, row.serviceCalls);
        EXPECT_EQ(analytics, row.analytics);
    }
    // The browser's list is not cleared between rows, so this covers the whole table: only the
    // simple web view loaded a page, with its file name placed under the content folder. The plain
    // link went to openURL instead.
    EXPECT_EQ(browser.loaded, std::vector<std::string>{"file:///bundle/Content/help.html"});
    // The splash row expects no answer and no service call, so its effect can only be seen in the
    // controller's state.
    EXPECT_TRUE(controller->getSplashDone());
    EXPECT_TRUE(controller->getGoGame());
}

// The main menu's more-games button reaches the more-games screen.
TEST_F(ShellTest, MoreGamesPushesTheMoreGamesScreen)
{
    // The table shows only that this request travels on to the screens. Here the screen manager is
    // asked whether a screen has come of it.
    RecordingServices services;
    controller->setServices(&services);
    ViewControllerMessageForwarder forwarder(controller.get());
    Message request(Orvane::MC_PLATFORM, QC::MID_SHOW_MORE_GAMES);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(request);
    // Queued for the next frame, as every push is.
    EXPECT_NE(Orvane::ScreenManager::getPrepScreenWithName(Plonko::SID_MORE_GAMES), nullptr);
}

// The bridge does not take these requests without a page to show, so they fall back to the
// controller, which gives its connection notice: once for each of the two ids.
TEST_F(ShellTest, NewsAndProfileWithoutABackendGiveTheConnectionNotice)
{
    VexoAppSettings::reset();  // no backend configured: no page to show
    int notices = 0;
    controller->setConnectionErrorNotice([&] { ++notices; });
    std::vector<std::string> pages;
    // Only the page hook is filled in and the bridge is not started, since the test needs no more
    // than its handling of two messages.
    BackendBridge::Environment env;
    env.showWebPage = [&](const std::string& url) { pages.push_back(url); };
    BackendBridge bridge(env);
    controller->setBackendBridge(&bridge);
    ViewControllerMessageForwarder forwarder(controller.get());
    for (int id : {QC::MID_SHOW_NEWS, QC::MID_SHOW_USER_PROFILE})
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Message(Orvane::MC_PLATFORM, id));
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(pages.empty());
    // The bridge is local to this test while the controller belongs to the fixture, so the pointer
    // is withdrawn before the bridge is destroyed.
    controller->setBackendBridge(nullptr);
}

} // namespace
} // namespace DispatcherTests
} // namespace shell
