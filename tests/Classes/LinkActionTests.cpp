// Links of the game's own scheme: parsing, the checks on query values before
// they reach files or the database, and the actions by host.
#include <sqlite3.h>

#include "Classes/AppLink.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace shell {
namespace LinkActionTests {
namespace {

using Orvane::ScreenManager;

TEST(AppLink, ParsesTheActionFromTheHostAndTheQueryIntoKeys)
{
    struct Case {
        const char* url;
        bool ok;
        const char* action;
        std::map<std::string, std::string> query;
    };
    // The scheme and the host ignore case and the action comes out in lower case, while keys keep
    // theirs, as "Type" shows. Pairs are split at "&" or ";", and the last of two equal keys wins.
    // A pair with a second "=", with no "=" or with a broken percent escape is left out, but an
    // empty key is kept: "a=1=2&b&=3&c=%41%2f" leaves only "" as "3" and "c" as "A/". A path and a
    // fragment change nothing.
    const Case cases[] = {
        {"plonko3://contentpack?file=x.org/a.zip&type=car", true, "contentpack", {{"file", "x.org/a.zip"}, {"type", "car"}}},
        {"PLONKO3://PlayLevel?levelfile=a.lvl", true, "playlevel", {{"levelfile", "a.lvl"}}},
        {"plonko3://contentpack?file=a.zip;Type=car", true, "contentpack", {{"file", "a.zip"}, {"Type", "car"}}},
        {"plonko3://x?a=1&a=2", true, "x", {{"a", "2"}}},
        {"plonko3://x?a=1=2&b&=3&c=%41%2f", true, "x", {{"", "3"}, {"c", "A/"}}},
        {"plonko3://x?bad=%4", true, "x", {}},
        {"plonko3://mycars", true, "mycars", {}},
        {"plonko3://x/path?k=v#frag", true, "x", {{"k", "v"}}},
        {"http://mycars", false, "", {}},
        {"javascript:alert(1)", false, "", {}},
        {"plonko3://", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        AppLink link;
        EXPECT_EQ(link.parse(c.url), c.ok);
        // For a link that is refused, the action and query in the table are just fillers and are
        // not compared.
        if (!c.ok) continue;
        EXPECT_EQ(link.getAction(), c.action);
        EXPECT_EQ(link.getQuery(), c.query);
    }
}

TEST(AppLink, OnlyPlainDownloadsAreFileReferences)
{
    // A reference is a bare file name, or a host with an optional port and then a path. Ports 1
    // and 65535 are the two ends of the accepted range.
    for (const char* good : {"example.org/packs/a.zip", "a.png", "cdn.example.org/x_1/skin-2.PNG",
                             "127.0.0.1:8443/a.zip", "example.org:1/p/a.png", "example.org:65535/a.zip"})
        EXPECT_TRUE(AppLink::isSafeFileReference(good)) << good;
    // The port cases cover an empty port, a leading zero, 65536 as the first number too large, a
    // second colon and a letter. A port also needs a host before it and a path after it, so
    // ":443/a.zip" and "a.zip:443" are refused.
    for (const char* bad : {"", "../a.zip", "example.org/../a.zip", "/etc/passwd", "http://x.org/a.zip",
                            "x.org/a.zip'--", "x.org/.hidden/a.zip", "x.org/a b.zip", "x.org//a.zip", "x.org/",
                            "x.org/a.zip?y=1", "x.org\\a.zip", "x.org:/a.zip", "x.org:0443/a.zip",
                            "x.org:65536/a.zip", "x.org:123456/a.zip", "x.org:80:81/a.zip", "x.org:8x/a.zip",
                            ":443/a.zip", "a.zip:443", "x.org/p:443/a.zip", "user@x.org:443/a.zip"})
        EXPECT_FALSE(AppLink::isSafeFileReference(bad)) << bad;
}

// A screen that does nothing and is known by its id alone, for tests that only ask which screens
// are on the stack.
class StubScreen : public Orvane::GameScreen {
public:
    explicit StubScreen(unsigned id) : GameScreen(id) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
};

// Gives each link test a controller with recorded services, a store folder of its own, the real
// script texts, a backend at x.org and a database with one level. Downloads are only written down,
// so a test plays the network's part by calling contentDownloadFinished itself.
class LinkTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base sets up the controller that the following lines use, so it goes first.
        ShellTest::SetUp();
        controller->setServices(&services);
        // The settings are static and outlive a test, so each one starts from the defaults before
        // its own paths are set.
        Plonko::GameSettings::resetToDefaults();
        Plonko::GameSettings::UserStoreBasePath = folder.path();
        Plonko::GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        // The player's words of the questions and notices, as the start-up loads them.
        ASSERT_TRUE(Orvane::TextManager::loadScriptFromTSV(std::string(PLONKO_TEST_CONTENT_DIR) + "/Script/Zq3.txt",
                                                           {Orvane::LANGUAGE_ENGLISH_NTSC}));
        Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
        // Records the address in place of fetching it. Nothing comes back until the test reports
        // an end, which lets it look at the state in between.
        controller->setContentDownloader([this](const std::string& url) { downloads.push_back(url); });
        controller->setConnectionErrorNotice([this] { ++notices; });
        // The backend's files come from x.org.
        VexoAppSettings::Values backend;
        backend.apiHost = "https://x.org";
        backend.apiKey = "test key";
        backend.apiSecret = "test secret";
        ASSERT_TRUE(VexoAppSettings::configure(backend));
        // An in-memory database lives as long as its connection, so each test gets a fresh one and
        // leaves no file.
        ASSERT_EQ(sqlite3_open(":memory:", &Plonko::GameSettings::Database), SQLITE_OK);
        // The only known level is a.lvl. Tests use other names for levels that are not there.
        sqlite3_exec(Plonko::GameSettings::Database,
                     "CREATE TABLE LevelInfo (Name TEXT, Filename TEXT);"
                     "INSERT INTO LevelInfo VALUES ('LEVEL_A', 'a.lvl');",
                     nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Undoes the static state before the base is torn down. The pointer is cleared after
        // closing so that later code finds no closed database behind it.
        sqlite3_close(Plonko::GameSettings::Database);
        Plonko::GameSettings::Database = nullptr;
        Plonko::GameSettings::UserStoreBasePath.clear();
        VexoAppSettings::reset();
        ShellTest::TearDown();
    }
    std::vector<unsigned> stackAfterUpdate()
    {
        // Screen changes wait until the next update, so one with zero time brings them into effect
        // before the ids are read. The ids run from the bottom of the stack to the top.
        ScreenManager::update(0.0f);
        std::vector<unsigned> ids;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) ids.push_back(ScreenManager::getScreenAt(i)->getName());
        return ids;
    }
    // Queues the link and handles it at once. The queue must be empty afterwards whatever the
    // result, or the same link would be taken again on the next turn.
    bool handle(const std::string& url)
    {
        controller->setQueuedURL(url);
        const bool handled = controller->handleQueuedURL();
        EXPECT_TRUE(controller->getQueuedURL().empty()) << "a handled link is consumed";
        return handled;
    }

    TestSupport::TempFolder folder;
    RecordingServices services;
    std::vector<std::string> downloads;
    int notices = 0;
};

TEST_F(LinkTest, NavigationActionsReplaceTheScreens)
{
    // False means that no link was waiting. The cases below expect true even for an unknown action
    // or a missing level, so the result does not tell whether a screen opened.
    EXPECT_FALSE(controller->handleQueuedURL()) << "no link waiting";
    struct Case {
        const char* url;
        std::vector<unsigned> stack;
    };
    // A garage screen not written yet leaves the screens as they are.
    const auto throughLoading = [](Plonko::ScreenId id) {
        // The expected stack depends on whether the factory can make the screen: the loading
        // screen if it can, otherwise the empty stack that closeScreens left.
        return Plonko::ScreenFactory::canMake(id) ? std::vector<unsigned>{Plonko::SID_LOADING} : std::vector<unsigned>{};
    };
    const Case cases[] = {
        {"plonko3://mycars", throughLoading(Plonko::SID_CAR_CHOOSER)},
        {"plonko3://MYSOUNDS", throughLoading(Plonko::SID_MY_SOUNDS)},
        {"plonko3://achievements", {Plonko::SID_LOADING}},
        {"plonko3://unknownaction", {}},
        {"plonko3://viewleaderboard?levelfile=a.lvl&show=friends", {Plonko::SID_LEVEL_LEADERBOARDS}},
        {"plonko3://viewleaderboard?levelfile=missing.lvl", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Starts each case from an empty stack, so a link that opens nothing is seen as an empty
        // list and not as the screen of the case before.
        closeScreens();
        EXPECT_TRUE(handle(c.url));
        EXPECT_EQ(stackAfterUpdate(), c.stack);
    }
    // The last board opened: its level, its list, and back to the main menu.
    closeScreens();
    handle("plonko3://viewleaderboard?levelfile=a.lvl&show=friends");
    // Called for its update alone: the board must have moved onto the stack before peekTop can
    // find it.
    stackAfterUpdate();
    auto* board = dynamic_cast<Plonko::Screen_LevelLeaderboards*>(ScreenManager::peekTop());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->mLevelKey, "a.lvl");
    EXPECT_EQ(board->mListKey, Plonko::Screen_LevelLeaderboards::LK_FRIENDS);
    EXPECT_FALSE(board->mBackToLevelList);
}

TEST_F(LinkTest, PlayLevelStartsOnlyAKnownPlainLevelFile)
{
    for (const char* url : {"plonko3://playlevel?levelfile=a.lvl", "plonko3://playlevel?levelfile=b.lvl",
                            "plonko3://playlevel?levelfile=a.lvl'%20OR%20'1'='1",
                            "plonko3://playlevel?levelfile=../a.lvl", "plonko3://playlevel?levelfile=%2Fetc%2Fa.lvl",
                            "plonko3://playlevel"}) {
        SCOPED_TRACE(url);
        // Both settings start at values that a launch would change, an empty level and 1 for the
        // screen. A refused link must leave them so, and an accepted one must turn them into
        // "a.lvl" and 0.
        Plonko::GameSettings::SelectedLevel.clear();
        Plonko::GameSettings::LaunchedGameplayFromScreen = 1;
        closeScreens();
        handle(url);
        // b.lvl is a well-formed name but not in the database, so it is refused like the names
        // with quotes or folders and the link with no file at all.
        const bool known = std::string(url) == "plonko3://playlevel?levelfile=a.lvl";
        // Started as the level list starts every level: its loading screen in place of the stack.
        EXPECT_EQ(ScreenManager::getPrepScreenWithName(Plonko::SID_LOADING) != nullptr, known);
        EXPECT_EQ(Plonko::GameSettings::SelectedLevel, known ? "a.lvl" : "");
        EXPECT_EQ(Plonko::GameSettings::LaunchedGameplayFromScreen, known ? 0 : 1);
    }
}

TEST_F(LinkTest, FilesAreFetchedOnlyWhenPlainAndFailuresAreReported)
{
    handle("plonko3://contentpack?file=../../etc/passwd.zip");
    handle("plonko3://contentpack?file=http://evil.org/a.zip");
    // "%2E%2E" becomes ".." when the query is decoded, so this shows that the check sees the
    // decoded name.
    handle("plonko3://carskin?file=x.org/%2E%2E/a.png");
    EXPECT_TRUE(downloads.empty()) << "hostile file names are never fetched";

    // The fetch does not depend on the action: a "dismiss" link with a file downloads it too. The
    // link names no scheme, and https is put in front.
    handle("plonko3://dismiss?file=x.org/a.zip");
    EXPECT_EQ(downloads, std::vector<std::string>{"https://x.org/a.zip"}) << "any link with a file fetches it first";
    EXPECT_EQ(controller->getContentDownloadURL(), "https://x.org/a.zip");
    EXPECT_TRUE(controller->getLoadingIndicator().isShown()) << "the player sees that a download runs";
    // An end is matched by its address. This one differs from the download under way, so it must
    // neither show a notice nor hide the indicator.
    controller->contentDownloadFinished("https://other.org/b.zip", true, {1, 2});
    EXPECT_EQ(notices, 0) << "an answer for another download is ignored";
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    controller->contentDownloadFinished("https://x.org/a.zip", false, {});
    EXPECT_EQ(notices, 1) << "a failed download shows the connection notice";
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());

    // A second link after the failure shows that the controller is ready for a new download.
    handle("plonko3://dismiss?file=x.org/b.zip");
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    controller->contentDownloadFinished("https://x.org/b.zip", true, {1, 2});
    EXPECT_FALSE(controller->getLoadingIndicator().isShown()) << "a finished download hides it";
}

TEST_F(LinkTest, AFileFromAnotherHostThanTheBackendsIsFetchedOnlyWhenThePlayerSaysSo)
{
    struct Case {
        const char* link;
        int answer;  // to the question, when one is asked: 0 Cancel, 1 Download, -1 none
        std::vector<std::string> fetched;
        const char* asked;  // "file from host" of the question, when one is asked
    };
    // The host is compared whole and without regard to case, and port 443 counts as the same as
    // none, so "X.ORG:443" needs no question. Port 8443 does, and so does "x.org.evil.example",
    // which merely begins with the backend's name. Without an answer (-1) nothing is fetched, just
    // as with Cancel.
    const Case cases[] = {
        {"plonko3://carskin?file=x.org/skins/a.png", -1, {"https://x.org/skins/a.png"}, ""},
        {"plonko3://carskin?file=X.ORG:443/skins/a.png", -1, {"https://X.ORG:443/skins/a.png"}, ""},
        {"plonko3://carskin?file=evil.example/a.png", 0, {}, "a.png from evil.example"},
        {"plonko3://carskin?file=evil.example/a.png", -1, {}, "a.png from evil.example"},
        {"plonko3://contentpack?file=x.org:8443/p.zip", 0, {}, "p.zip from x.org:8443"},
        {"plonko3://carskin?file=x.org.evil.example/a.png", 0, {}, "a.png from x.org.evil.example"},
        {"plonko3://soundpack?file=evil.example/s.zip", 1, {"https://evil.example/s.zip"}, "s.zip from evil.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        downloads.clear();
        services.calls.clear();
        // Set before the link is handled, because the question is asked and answered within that
        // call.
        services.alertAnswer = c.answer;
        EXPECT_TRUE(handle(c.link));
        EXPECT_EQ(downloads, c.fetched);
        const std::string question = "alert Plonko 3: Download " + std::string(c.asked) + "? [Cancel][Download]";
        // An empty text in the table means that no question may be asked, so the list of calls
        // must then be empty.
        EXPECT_EQ(services.calls, *c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(controller->getLoadingIndicator().isShown(), !c.fetched.empty()) << "no wait for what is not fetched";
        // Ends the download as failed, so that the next case starts with none under way and the
        // indicator hidden.
        if (!c.fetched.empty()) controller->contentDownloadFinished(c.fetched[0], false, {});
    }
}

TEST_F(LinkTest, ALinkThatStartsTheGameButShowsNothingLetsPlayBeginAfterIt)
{
    for (int i = 0; i < 3; ++i) controller->drawFrame();
    // Puts the game back to the moment when the splash has finished and play may begin, with the
    // splash alone on the stack. The update makes the replacement take effect before the flags are
    // set.
    auto splashOnly = [this] {
        ScreenManager::replaceAllScreens(new StubScreen(Plonko::SID_SPLASH));
        ScreenManager::update(0.0f);
        controller->setSplashDone(true);
        controller->setGoGame(true);
    };

    // The game was started by a pack link whose download then failed.
    splashOnly();
    controller->setQueuedURL("plonko3://contentpack?file=x.org/a.zip");
    controller->drawFrame();
    // The first frame has taken the link and asked for the file once; the frames after it must
    // wait for the answer.
    EXPECT_EQ(downloads.size(), 1u);
    for (int i = 0; i < 3; ++i) controller->drawFrame();
    EXPECT_EQ(ScreenManager::peekTop()->getName(), unsigned{Plonko::SID_SPLASH}) << "play waits for the download";
    controller->contentDownloadFinished("https://x.org/a.zip", false, {});
    EXPECT_EQ(notices, 1);
    // The failed download no longer holds play back, so two more frames are enough to leave the
    // splash.
    for (int i = 0; i < 2; ++i) controller->drawFrame();
    EXPECT_EQ(ScreenManager::getScreenWithName(Plonko::SID_SPLASH), nullptr) << "not left on the splash screen";

    // A link for a level that is not there shows nothing either.
    splashOnly();
    controller->setQueuedURL("plonko3://playlevel?levelfile=missing.lvl");
    for (int i = 0; i < 3; ++i) controller->drawFrame();
    EXPECT_EQ(ScreenManager::getScreenWithName(Plonko::SID_SPLASH), nullptr);

    // A link that opens its own screen keeps it: play does not start over it.
    splashOnly();
    controller->setQueuedURL("plonko3://achievements");
    for (int i = 0; i < 3; ++i) controller->drawFrame();
    // The loading screen may already have handed over within these frames, so either of the two
    // screens shows that the link was followed.
    EXPECT_TRUE(ScreenManager::getScreenWithName(Plonko::SID_LOADING) != nullptr ||
                ScreenManager::getScreenWithName(Plonko::SID_ACHIEVEMENTS) != nullptr);
    EXPECT_EQ(ScreenManager::getScreenWithName(Plonko::SID_MAIN_MENU), nullptr);
}

TEST_F(LinkTest, APackInstallsOnlyAfterThePlayerConfirms)
{
    // A screen with id 0 lies on the stack, so "screens stay" can be checked as a list holding
    // exactly 0.
    ScreenManager::pushScreen(new StubScreen(0), false);
    handle("plonko3://contentpack?file=x.org/a.zip&type=car");
    services.alertAnswer = 0;  // Cancel
    // The question comes when the download ends, not when the link is handled, so the answer has
    // to be set before this call.
    controller->contentDownloadFinished("https://x.org/a.zip", true, {'P', 'K'});
    EXPECT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(stackAfterUpdate(), std::vector<unsigned>{0}) << "declined: nothing installed, screens stay";
    EXPECT_TRUE(controller->getContentDownloadURL().empty());

    // Confirmed, but the file is no pack: the failure is told, not a success.
    handle("plonko3://contentpack?file=x.org/a.zip");
    // 1 stands for the second button, the one that agrees to the install.
    services.alertAnswer = 1;
    services.calls.clear();
    controller->contentDownloadFinished("https://x.org/a.zip", true, {'n', 'o'});
    // Told once its check has come back through the main thread's queue.
    ASSERT_TRUE(TestSupport::waitFor([this] { return loop.runOnce(false) >= 0 && !controller->isDownloadRunning(); },
                                     "the pack's check"));
    // The first call is the question and the second the notice of the failure, which is why the
    // text is looked for in calls[1].
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_NE(services.calls[1].find("could not be installed"), std::string::npos);
    EXPECT_EQ(stackAfterUpdate(), std::vector<unsigned>{0});

    // A skin of the wrong kind is dropped without asking.
    services.calls.clear();
    handle("plonko3://carskin?file=x.org/a.jpg");
    // The file name alone decides here: a .jpg is not taken as a skin, and neither a question nor
    // a notice appears.
    controller->contentDownloadFinished("https://x.org/a.jpg", true, {1});
    EXPECT_TRUE(services.calls.empty());
}

} // namespace
} // namespace LinkActionTests
} // namespace shell
