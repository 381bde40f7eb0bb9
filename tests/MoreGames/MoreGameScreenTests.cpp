// The more-games screen in the screen harness, its feed served by the
// loopback peer: good, Japanese, malformed, slow and empty feeds, the
// pictures that follow, the touches, the cart and the back button.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "MoreGames/MoreGameController.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/HttpClient.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "KeyReach.h"
#include "ScreenHarness.h"
#include "Vexo/Network/BackendPeer.h"

namespace MoreGameScreenTests {

using BackendTestSupport::BackendPeer;
using BackendTestSupport::percentEncoded;
using Orvane::Vector2;

// The title also names the picture file and the shop address, so a request path or an opened
// address tells which game it belongs to. No back picture is given, so the back uses the cover's
// address. The title goes in unescaped and must suit both XML and a path.
std::string gameXml(const std::string& title, const std::string& flip = "true")
{
    return "<game enabled=\"true\"><language><languageCode>en</languageCode><coverTitle>" + title +
           "</coverTitle><coverMessage>About " + title + "</coverMessage><coverImage>" + title +
           ".png</coverImage><flip enabled=\"" + flip + "\"><flipMessage>Back of " + title +
           "</flipMessage></flip><purchaseURL>https://shop.example/" + title + "</purchaseURL></language></game>";
}

// Four by four pixels of four bytes each, 64 bytes in one even colour. The width of 4 is what a
// test later looks for in the decoded picture.
std::string pngBytes()
{
    std::string png;
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
    Orvane::ImageFile::encodePNG(4, 4, pixels.data(), png);
    return png;
}

class MoreGameScreen : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // The shell's main loop pumps transfers and hands worker results over.
        mPerFrame.push_back([](float) {
            Platform::HttpClient::getShared().pump();
            Platform::MainThreadQueue::getShared().drain();
        });
    }

    // Pushes a screen and runs one frame, so the caller gets it already started. The returned
    // pointer is for looking at the screen: the tests don't delete it, the screen manager's stack
    // holds it. With no base the address stays empty, and the tests that open it so find the
    // bundled list loaded at once.
    MoreGameController* open(const std::string& language = "en", const std::string& base = "")
    {
        auto* screen = new MoreGameController("MoreGames_Plonko3.xml", language,
                                              base.empty() ? std::string() : base + "/MoreGames/");
        Orvane::ScreenManager::prepPushScreen(screen);
        Orvane::ScreenManager::flushPrepScreens();
        frame();
        return screen;
    }

    // Runs frames until done holds. A round waits for network activity up to a hundredth of a
    // second, so the limit is about the given seconds, less when activity cuts the waits short.
    // Game time moves on too: the default 1000 rounds stay below the roughly 1200 frames after
    // which the screen gives up on a feed.
    bool waitFor(const std::function<bool()>& done, int seconds = 10)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            if (done()) return true;
            Platform::HttpClient::getShared().waitForActivity(10);
            frame();
        }
        // One more look, since the last frame of the loop may have brought the result.
        return done();
    }

    // The base call is qualified because this overload hides the harness's drag of the same name.
    void drag(float fromX, float toX, float y = 150.0f) { ScreenHarness::drag(Vector2(fromX, y), Vector2(toX, y)); }
    // The addresses the game hands the system to open, kept in opened.
    void recordOpened(std::vector<std::string>& opened)
    {
        // The handler keeps a reference to the caller's vector, so the vector must live as long as
        // messages can arrive. Every message is answered with true, but just those carrying an
        // address are recorded.
        mPlatform.answer(QuivoConstant::MID_OPEN_URL, [&opened](const Orvane::Message& m) {
            if (const auto* url = dynamic_cast<const Plonko::Message_SendURL*>(&m)) opened.push_back(url->mURL);
            return true;
        });
    }
};

TEST_F(MoreGameScreen, AGoodFeedShowsItsGamesInOrderAndTheirPicturesArrive)
{
    BackendPeer peer;
    // Answers are queued in the order of the requests: the feed comes first, then the pictures.
    // Beta alone forbids the flip, which the taps below rely on.
    peer.answer("web", "format=raw body=" + percentEncoded("<moreGames>" + gameXml("Alpha") + gameXml("Beta", "false") +
                                                           gameXml("Gamma") + "</moreGames>"));
    // Six pictures: three games with a front and a back. They are the same bytes, so the order in
    // which the screen asks for them doesn't matter.
    for (int i = 0; i < 6; ++i) peer.answer("web", "format=raw body=" + percentEncoded(pngBytes()));
    MoreGameController* screen = open("en", peer.webHost());
    // Until a list is there, no game is in the centre and the cart has nothing to sell.
    EXPECT_FALSE(screen->cartEnabled());
    ASSERT_TRUE(waitFor([&] { return screen->xmlIsLoaded(); }));
    EXPECT_EQ(screen->feedURL(), peer.webHost() + "/MoreGames/MoreGames_Plonko3.xml");
    EXPECT_TRUE(screen->cartEnabled());
    EXPECT_EQ(screen->headerText(), "Alpha");
    // Taken as a reference, so the wait below sees the loaded flags change while its frames run.
    auto& info = screen->gameView().infoArray();
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[1].coverTitle, "Beta");
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(info.begin(), info.end(), [](const MoreGameInfo& g) { return g.coverLoaded && g.flipLoaded; });
    }));
    EXPECT_EQ(info[2].coverImage->Width, 4u);
    std::vector<std::string> paths;
    for (const auto& r : peer.log()) paths.push_back(r.path);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/MoreGames/Beta.png"), 2); // front and back
    EXPECT_TRUE(loggedProblems().empty());

    // A drag of 200 points to the left moves two covers (the clamp is 3); taps then walk and flip.
    drag(400.0f, 200.0f);
    EXPECT_EQ(screen->gameView().centerLayerInfoIdx(), 2);
    EXPECT_EQ(screen->headerText(), "Gamma");
    // Lets the covers come to rest before the next tap. A tap is judged by where it lands: x 60
    // hits the cover left of the centre, x 240 the centre cover itself.
    frames(40);
    tap(Vector2(60.0f, 120.0f)); // left of the centre cover
    frames(40);
    EXPECT_EQ(screen->headerText(), "Beta");
    tap(Vector2(240.0f, 120.0f)); // Beta's back may not be shown
    EXPECT_FALSE(screen->gameView().coverIsFlipped());
    tap(Vector2(60.0f, 120.0f));
    frames(40);
    tap(Vector2(240.0f, 120.0f));
    EXPECT_TRUE(screen->gameView().coverIsFlipped());
    EXPECT_EQ(screen->messageText(), "Back of Alpha");
    // While the back is shown, the message gives the back's text and the header is blank; turning
    // the cover back restores the title.
    EXPECT_EQ(screen->headerText(), "");
    tap(Vector2(420.0f, 120.0f)); // any tap turns it back
    EXPECT_FALSE(screen->gameView().coverIsFlipped());
    EXPECT_EQ(screen->headerText(), "Alpha");
}

// A cover comes from outside: one that would cost the decoder seconds (a
// kilobyte of arithmetic-coded JPEG whose 72 scans each refine every
// coefficient of its 1024 x 1024 pixels) is no picture, as a broken one is.
TEST_F(MoreGameScreen, ACoverThatWouldCostTheDecoderSecondsIsNoPicture)
{
    BackendPeer peer;
    const std::vector<std::uint8_t> refined = TestFiles::arithmeticRefinementBomb(1024, 1024, 72);
    peer.answer("web", "format=raw body=" + percentEncoded("<moreGames>" + gameXml("Alpha", "false") + "</moreGames>"));
    peer.answer("web", "format=raw body=" + percentEncoded(std::string(refined.begin(), refined.end())));
    MoreGameController* screen = open("en", peer.webHost());
    ASSERT_TRUE(waitFor([&] { return screen->xmlIsLoaded(); }));
    auto& info = screen->gameView().infoArray();
    ASSERT_EQ(info.size(), 1u);
    // Loaded means that the request is settled, not that there is a picture: a refused cover sets
    // the flag and leaves coverImage null. Code that draws a cover has to check the pointer as
    // well.
    ASSERT_TRUE(waitFor([&] { return info[0].coverLoaded; }));
    EXPECT_EQ(info[0].coverImage, nullptr);
}

TEST_F(MoreGameScreen, AJapaneseDeviceAsksForTheJapaneseFile)
{
    BackendPeer peer;
    peer.answer("web", "format=raw body=" + percentEncoded("<moreGames>" + gameXml("Neko") + "</moreGames>"));
    MoreGameController* screen = open("ja", peer.webHost());
    ASSERT_TRUE(waitFor([&] { return screen->xmlIsLoaded(); }));
    // The peer answers "web" requests in turn without regard to their path, so its log is what
    // proves the file name. The first entry is the feed; picture requests may already follow it.
    EXPECT_EQ(peer.log().front().path, "/MoreGames/MoreGames_Plonko3_JP.xml");
}

TEST_F(MoreGameScreen, FeedsThatFailFallBackToTheBundledList)
{
    struct Case {
        const char* name;
        std::string answer;
        bool alert;
    };
    // The malformed feed holds one whole game, "Half", which must not join the bundled four. The
    // error page's body is a valid empty feed, so the status alone makes it a failure. A valid
    // feed without games also falls back, but without an alert.
    const std::vector<Case> cases = {
        {"malformed", "format=raw body=" + percentEncoded("<moreGames>" + gameXml("Half") + "<game"), true},
        {"error page", "status=404 format=raw body=" + percentEncoded("<moreGames></moreGames>"), true},
        {"empty", "format=raw body=" + percentEncoded("<moreGames></moreGames>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each case, so no answer or request is left over from the one before.
        BackendPeer peer;
        peer.answer("web", c.answer);
        MoreGameController* screen = open("en", peer.webHost());
        ASSERT_TRUE(waitFor([&] { return screen->xmlIsLoaded(); }));
        EXPECT_EQ(screen->gameView().infoArray().size(), 4u); // the bundled list only
        EXPECT_EQ(screen->headerText(), "Puddle Hop");
        EXPECT_EQ(!screen->alertTitle().empty(), c.alert);
        // Takes the screen off the stack before its peer goes out of scope, and lets the next case
        // start with an empty stack.
        emptyStack();
    }

    // The alert's last line says how to close it in the words of the input at hand.
    for (const bool touchScreen : {true, false}) {
        SCOPED_TRACE(touchScreen);
        // Set before the screen opens, so the alert is worded for this kind of input from the
        // start.
        Plonko::DesktopVariant::setTouchScreen(touchScreen);
        BackendPeer peer;
        peer.answer("web", cases[0].answer);
        MoreGameController* screen = open("en", peer.webHost());
        ASSERT_TRUE(waitFor([&] { return screen->xmlIsLoaded(); }));
        auto* alert = dynamic_cast<Orvane::Widget_Label*>(screen->mWidgetMgr->getWidget(MoreGameController::W_ALERT));
        ASSERT_NE(alert, nullptr);
        // Calling back() on an empty list is undefined, so the test must stop here if the alert
        // has no lines.
        ASSERT_FALSE(alert->getTextLines().empty());
        EXPECT_EQ(alert->getTextLines().back().mText,
                  touchScreen ? "Tap to close" : "Click, or press Return (Pad A), to close");
        emptyStack();
    }
    // The setting is static and outlives this test, so it is put back to touch for the tests that
    // follow.
    Plonko::DesktopVariant::setTouchScreen(true);
}

TEST_F(MoreGameScreen, AFeedThatTakesLongerThanTwentySecondsIsIgnored)
{
    BackendPeer peer;
    // The answer is held back beyond the screen's limit, so the list seen below can't have come
    // from the peer.
    peer.answer("web", "delay=30 format=raw body=" + percentEncoded("<moreGames>" + gameXml("Late") + "</moreGames>"));
    MoreGameController* screen = open("en", peer.webHost());
    // The limit counts game time, so the test needn't wait for it. With the frame run by open,
    // this makes 1196 frames, about 19.9 seconds at 60 a second; the ten further down bring it to
    // 1206, about 20.1 seconds.
    frames(1195);
    EXPECT_FALSE(screen->xmlIsLoaded());
    frames(10);
    ASSERT_TRUE(screen->xmlIsLoaded());
    EXPECT_EQ(screen->headerText(), "Puddle Hop");
    EXPECT_TRUE(screen->alertTitle().empty()); // no alert for a time-out
    // A second later the bundled list must still stand, with nothing added or replaced.
    frames(60);
    EXPECT_EQ(screen->gameView().infoArray().size(), 4u);
}

TEST_F(MoreGameScreen, TheCartOpensOnlyWebAddressesAndBackLeaves)
{
    std::vector<std::string> opened;
    recordOpened(opened);
    MoreGameController* screen = open();
    ASSERT_TRUE(screen->xmlIsLoaded());
    // The first press opens the bundled game's own https address. The next two put a file and a
    // script address into the centre game, entry 0, and must add nothing, so the final comparison
    // finds one address.
    screen->buttonCart();
    screen->gameView().infoArray()[0].cartURL = "file:///etc/passwd";
    screen->buttonCart();
    screen->gameView().infoArray()[0].cartURL = "javascript:alert(1)";
    screen->buttonCart();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://games.example.org/puddle-hop"}));
    EXPECT_FALSE(screen->aborted()); // the screen works on
    // The scheme is compared without regard to case.
    EXPECT_TRUE(MoreGameController::isOpenableURL("HTTP://a.example/x"));
    EXPECT_FALSE(MoreGameController::isOpenableURL("mailto:a@b"));

    // From here on screen isn't used: Back takes it off the stack, which must then be empty.
    tapWidget(MoreGameController::W_BACK);
    frames(2);
    EXPECT_EQ(Orvane::ScreenManager::getScreenCount(), 0);
}

// The cart buys the game whose cover is in the centre, wherever the player
// swiped or walked to: not the first game's address.
TEST_F(MoreGameScreen, TheCartOpensTheCentreGamesAddress)
{
    std::vector<std::string> opened;
    recordOpened(opened);
    MoreGameController* screen = open();
    ASSERT_TRUE(screen->xmlIsLoaded());
    // The steps build on one another, starting at entry 0. A drag of 100 points moves one cover to
    // entry 1, the next of 200 moves two to entry 3, and the tap goes back one to entry 2.
    // Reordering the rows would change the expected titles.
    const struct {
        const char* gesture;
        std::function<void()> move;
        const char* title;
        const char* url;
    } cases[] = {
        {"swipe one cover left", [&] { drag(400.0f, 300.0f); }, "Star Kite", "https://games.example.org/star-kite"},
        {"swipe two more", [&] { drag(400.0f, 200.0f); }, "Paper Rocket", "https://games.example.org/paper-rocket"},
        {"tap the cover left of the centre", [&] { tap(Vector2(60.0f, 120.0f)); }, "Pebble Roll",
         "https://games.example.org/pebble-roll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        // The recorder appends, so the list is emptied for the comparison to show exactly one
        // address per press of the cart.
        opened.clear();
        c.move();
        // The covers must have settled before the title is read and the cart is tapped.
        frames(40);
        ASSERT_EQ(screen->headerText(), c.title);
        tapWidget(MoreGameController::W_CART);
        frames(2);
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
    }
}

TEST_F(MoreGameScreen, TheKeysTurnTheCoversFromTheCoversAndReachTheCartAndBack)
{
    std::vector<std::string> opened;
    recordOpened(opened);
    MoreGameController* screen = open();
    ASSERT_TRUE(screen->xmlIsLoaded());
    frames(2);
    // A press and its release in the same frame: a short key stroke, not a held key.
    const auto key = [](Orvane::GameCommand command) {
        Orvane::ScreenManager::commandBegan(command);
        Orvane::ScreenManager::commandEnded(command);
    };
    // The first key chooses the covers; Right brings the next game to the
    // centre, Return turns its cover over and back; up in a corner the cart
    // buys the centre game.
    key(Orvane::GameCommand::Down);
    ASSERT_EQ(screen->chosenButtonId(), MoreGameController::W_COVERS);
    key(Orvane::GameCommand::Right);
    frames(40);
    EXPECT_EQ(screen->headerText(), "Star Kite");
    // While the covers are chosen, Right turns them instead of moving the choice on, so the choice
    // must not have changed.
    EXPECT_EQ(screen->chosenButtonId(), MoreGameController::W_COVERS);
    key(Orvane::GameCommand::Confirm);
    frames(40);
    EXPECT_TRUE(screen->gameView().coverIsFlipped());
    key(Orvane::GameCommand::Confirm);
    frames(40);
    EXPECT_FALSE(screen->gameView().coverIsFlipped());
    // Up leaves the covers for a corner. There Right moves the choice again, and so reaches the
    // cart instead of turning to the next game.
    key(Orvane::GameCommand::Up);
    key(Orvane::GameCommand::Right);
    ASSERT_EQ(screen->chosenButtonId(), MoreGameController::W_CART);
    key(Orvane::GameCommand::Confirm);
    frames(2);
    EXPECT_EQ(opened, std::vector<std::string>{"https://games.example.org/star-kite"});
    // Every control by the arrows and by Tab.
    PlonkoTest::KeyReach keys(*screen);
    // An empty text means that no control was missed by the arrows, starting from the back button.
    // The Tab check after it compares counts.
    EXPECT_EQ(keys.missing(keys.byArrows(screen->mWidgetMgr->getWidget(MoreGameController::W_BACK))), "");
    EXPECT_EQ(keys.byTab().size(), keys.controls().size());
}

} // namespace MoreGameScreenTests
