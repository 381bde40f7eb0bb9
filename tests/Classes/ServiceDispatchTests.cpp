// The dispatcher's rows that reach the app services, with recording fakes of
// the game service, the social network's client and the browser: what each
// request does and sends back, the overlays it puts on the stack, and the
// backend page's links and time-out.
#include <fstream>
#include <string>
#include <vector>

#include "Classes/FacebookCarPostPreviewController.h"
#include "Classes/FakeWebBrowser.h"
#include "Classes/GameCenterManager.h"
#include "Classes/RecordingAchievementService.h"
#include "Classes/RecordingServices.h"
#include "Classes/RecordingSocialClient.h"
#include "Classes/ShellFixture.h"
#include "Classes/TextInputViewController.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Achievements/Message_AchievementUnlocked.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Message_TextResult.h"
#include "support/TempFolder.h"

namespace shell {
namespace ServiceDispatchTests {
namespace {

using Orvane::Message;
using Orvane::ScreenManager;
namespace QC = QuivoConstant;
using Calls = std::vector<std::string>;

// Notes each message it receives as its number, followed by the text in quotes for a text result
// or yes or no for a login notice. An alias answer thus reads "3 'Pip'", and a message of another
// type is its bare number.
class Screens : public Orvane::MessageReceiver {
public:
    Screens() : MessageReceiver(63) {}
    bool messageRx(const Message& m) override
    {
        std::string s = std::to_string(m.getID());
        if (auto* r = dynamic_cast<const Plonko::Message_TextResult*>(&m)) s += " '" + r->mText + "'";
        if (auto* r = dynamic_cast<const Plonko::Message_NotifyFacebookLogin*>(&m)) s += r->mLoggedIn ? " yes" : " no";
        got.push_back(s);
        return false;
    }
    Calls got;
};

// The controller runs against recording fakes, so a test sends a message and then compares three
// things: the answers in screens, the calls the fakes noted and the screen on top of the stack.
class ServiceDispatch : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Plonko::GameSettings::UserStoreBasePath = folder.path();
        // The social network's application, as a player's configuration gives it.
        std::ofstream(folder.path() + "/plonko.conf") << "facebook_app_id = 123456789012345\n";
        Plonko::GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        controller->setServices(&services);
        controller->setAchievementService(&gameService);
        controller->setSocialNetworkClient(&social);
        controller->setWebBrowser(&browser);
        controller->setBundleIdentifier("org.test.plonko");
        controller->setConnectionErrorNotice([this] { notices.push_back("connection error"); });
        controller->drawFrame();
        controller->drawFrame();  // the one-time initialisation makes the game-service manager
        // Start-up pushed the splash; the overlays are judged on an empty stack.
        closeScreens();
        // Made only after the start-up frames and the closing of their screens, so it hears
        // nothing of what those send.
        screens = std::make_unique<Screens>();
    }
    void TearDown() override
    {
        screens.reset();
        closeScreens();
        ShellTest::TearDown();
    }
    // Clears the earlier answers first, so that an expectation after a send sees only what that
    // one message brought. The answers are compared straight after the call, with no frame drawn
    // in between.
    void send(const Message& m)
    {
        screens->got.clear();
        Orvane::BroadcastManager::getInstancePtr()->messageTx(m);
    }
    // The update with zero time comes before the look, so that screens put up or taken down by the
    // last message count without the clock moving on. The result is null when the stack is empty.
    Orvane::GameScreen* top()
    {
        ScreenManager::update(0.0f);
        return ScreenManager::peekTop();
    }

    TestSupport::TempFolder folder;
    RecordingServices services;
    RecordingAchievementService gameService;
    RecordingSocialClient social;
    FakeWebBrowser browser;
    std::unique_ptr<Screens> screens;
    Calls notices;
};

TEST_F(ServiceDispatch, GameServiceRowsReportShowAndAnswerTheAlias)
{
    send(Message(Orvane::MC_PLATFORM, QC::MID_SHOW_ACHIEVEMENTS));
    EXPECT_EQ(screens->got, Calls{"5"}) << "signed out: message 5 instead of the list";
    send(Orvane::Message_AchievementUnlocked("ACH_ONE", 50.0f));
    EXPECT_EQ(gameService.calls, Calls{}) << "signed out: kept, not sent";

    controller->getGameCenterManager()->authenticateLocalPlayer();
    // Drops whatever the sign-in itself called, so the list at the end holds only the report and
    // the show that follow.
    gameService.calls.clear();
    send(Orvane::Message_AchievementUnlocked("ACH_ONE", 100.0f));
    send(Message(Orvane::MC_PLATFORM, QC::MID_SHOW_ACHIEVEMENTS));
    // Covers the show request alone, since send cleared the list: signed in, the list is shown and
    // message 5 stays away.
    EXPECT_TRUE(screens->got.empty());
    send(Message(Orvane::MC_PLATFORM, QC::MID_PLAYER_ALIAS_REQUEST));
    EXPECT_EQ(screens->got, (Calls{"3 'Pip'", "4"}));
    // The achievement goes out under the bundle identifier from SetUp plus its own name,
    // org.test.plonko.ACH_ONE. Only the later 100 is expected here; the 50 sent while signed out
    // does not appear.
    EXPECT_EQ(gameService.calls, (Calls{"report org.test.plonko.ACH_ONE 100", "show"}));
}

TEST_F(ServiceDispatch, SocialRowsLogInPostThroughThePreviewAndLogOut)
{
    send(Message(Orvane::MC_PLATFORM, QC::MID_SOCIAL_POST_CAR));
    EXPECT_EQ(top(), nullptr) << "logged out: no preview";

    send(Message(Orvane::MC_PLATFORM, QC::MID_SOCIAL_LOGIN));
    EXPECT_EQ(screens->got, (Calls{"57 yes", "54"}));
    // The second login brings the same two answers, but the client still counts one call: the
    // state already known is enough to answer.
    send(Message(Orvane::MC_PLATFORM, QC::MID_SOCIAL_LOGIN));
    EXPECT_EQ(screens->got, (Calls{"57 yes", "54"})) << "already logged in: answered at once";
    EXPECT_EQ(social.calls.size(), 1u);
    send(Message(Orvane::MC_PLATFORM, QC::MID_SOCIAL_LOGIN_STATE_REQUEST));
    EXPECT_EQ(screens->got, Calls{"57 yes"});

    send(Message(Orvane::MC_PLATFORM, QC::MID_SOCIAL_POST_CAR));
    // The cast gives null both for an empty stack and for a different screen, so the assertion
    // after it covers either before the pointer is used.
    auto* preview = dynamic_cast<FacebookCarPostPreviewController*>(top());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getPicture().width, 960) << "the screenshot of the game view";
    // Four bytes for each pixel: 960 x 640 x 4 = 2457600.
    EXPECT_EQ(preview->getPicture().rgba.size(), 960u * 640u * 4u);
    preview->postPressed();
    ASSERT_EQ(social.requests.size(), 1u);
    EXPECT_EQ(social.requests[0].parameters.at("message"), "Look at my car in Plonko 3!")
        << "the untouched placeholder goes with the picture";
    EXPECT_EQ(top(), nullptr) << "the preview is gone";

    send(Message(Orvane::MC_PLATFORM, QC::MID_SOCIAL_LOGOUT));
    EXPECT_EQ(screens->got, (Calls{"57 no", "55"}));
    EXPECT_EQ(social.calls.back(), "logout");
}

// Follows one text request through the overlay: the prompt and default text arrive, typing adds to
// the default, and OK sends the result, frees the keyboard and closes the screen.
TEST_F(ServiceDispatch, TextEntryPutsTheOverlayUpAndOkAnswersThenCloses)
{
    send(Plonko::Message_TextRequest("Name your replay", "Run 1"));
    auto* entry = dynamic_cast<TextInputViewController*>(top());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getPrompt(), "Name your replay");
    EXPECT_EQ(entry->getText(), "Run 1");
    EXPECT_EQ(controller->getTextInput().getSink(), entry) << "the field has the keyboard";
    EXPECT_TRUE(screens->got.empty()) << "nothing answered before OK";
    // Typed text goes after the default, so "Run 1" becomes "Run 1!". The entry is not touched
    // again after OK, which takes it off the stack.
    entry->insertText("!");
    entry->okPressed();
    EXPECT_EQ(screens->got, Calls{"3 'Run 1!'"});
    EXPECT_EQ(controller->getTextInput().getSink(), nullptr);
    EXPECT_EQ(top(), nullptr);
}

TEST_F(ServiceDispatch, LocalPagesOpenFromTheContentFolderOnly)
{
    // The content folder is put before the plain file name to make a file address. The path that
    // climbs out with .. and the absolute path must not reach the browser, so one load is expected
    // from three requests.
    send(Plonko::Message_ShowSimpleWebView("flipbook.html"));
    send(Plonko::Message_ShowSimpleWebView("../secret.html"));
    send(Plonko::Message_ShowSimpleWebView("/etc/passwd"));
    EXPECT_EQ(browser.loaded, Calls{"file://" + std::string(PLONKO_TEST_CONTENT_DIR) + "/flipbook.html"});
}

TEST_F(ServiceDispatch, TheBackendPageAnnouncesItselfClosesByLinkAndTimesOutWithTheNotice)
{
    const BackendAt backend("https://api.example.org");
    Calls logged;
    Orvane::Log::Sink old = Orvane::Log::setSink([&](Orvane::LogLevel, const std::string& l) { logged.push_back(l); });
    controller->presentFullScreenWebView("https://api.example.org/profile?udid_digest=SECRET");
    EXPECT_EQ(browser.loaded, Calls{"https://api.example.org/profile?udid_digest=SECRET"});
    browser.start();
    // False means the browser does not go to the link: the page's own plonko3 links are handled by
    // the shell. This one says the page has loaded, which is why no time-out is pending afterwards
    // while the view stays open.
    EXPECT_FALSE(browser.follow("plonko3://pagedidload?digest=SECRET", "https://api.example.org/profile"));
    ASSERT_NE(controller->getFullScreenWebView(), nullptr);
    EXPECT_EQ(controller->getFullScreenWebView()->getPendingTimeouts(), 0u);
    EXPECT_FALSE(browser.follow("plonko3://dismiss", "https://api.example.org/profile"));
    EXPECT_EQ(controller->getFullScreenWebView(), nullptr);
    EXPECT_TRUE(gameService.calls.empty()) << "no sign-in waited for the page";

    // This second page starts but never sends its loaded link, so its time-out stays pending. At
    // 29 seconds nothing has happened; one second more makes 30, and the view closes with the
    // notice.
    controller->presentFullScreenWebView("https://api.example.org/news");
    browser.start();
    clock.advance(29.0);
    timers.runDue();
    EXPECT_TRUE(notices.empty());
    clock.advance(1.0);
    timers.runDue();
    EXPECT_EQ(controller->getFullScreenWebView(), nullptr);
    EXPECT_EQ(notices, Calls{"connection error"});
    Orvane::Log::setSink(old);
    // Both the page's address and its loaded link carried the same digest, so this one search
    // catches either of them in a log line.
    for (const std::string& line : logged) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

} // namespace
} // namespace ServiceDispatchTests
} // namespace shell
