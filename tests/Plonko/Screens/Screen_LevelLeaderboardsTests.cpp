// A level's leaderboard from prepared platform answers: the rows and their
// ghost buttons, places in list order, the empty list, the switch between
// friends and everybody without a new request, the 15 s time-out, failures
// (the not-authorised code exactly), going offline, scrolling, and the race
// of a downloaded ghost with its checks.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "ScreenHarness.h"

namespace Screen_LevelLeaderboardsTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::LeaderboardEntry;
using Plonko::Screen_DialogueBox;
using Plonko::Screen_LevelLeaderboards;
using Board = Screen_LevelLeaderboards::Leaderboards;
using Row = std::pair<unsigned int, LeaderboardEntry>;
namespace QC = QuivoConstant;

const std::string kGhostURL = "https://ghosts.example/run1.dat";

class StubScreen : public Plonko::PlonkoScreen {
public:
    explicit StubScreen(unsigned int id) : PlonkoScreen(id) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}
};

// Each test starts with one level, a.scene, in the database and a platform that takes leaderboard
// requests without replying. A test opens the screen with open(), sends the reply itself with
// answer(), and then reads the screen's members and the stack.
class LevelLeaderboardsTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        // The harness goes first, since the lines below already use its database and platform.
        ScreenHarness::SetUp();
        mSavedName = GameSettings::UserName;
        // The rows named "Me" in the tests stand for the player through this name, which is why
        // they get no ghost button. GameSettings is static and outlives the test, so the old name
        // is kept for TearDown().
        GameSettings::UserName = "Me";
        GameSettings::GhostCarsToLoad.clear();
        GameSettings::LaunchedGameplayFromScreen = 0;
        mDatabase->exec("DELETE FROM LevelInfo");
        mDatabase->level("a.scene", "a_pack", 0, 0);
        // The handler notes the level asked for and returns true without sending a leaderboard, so
        // the screen goes on waiting until the test calls answer().
        mPlatform.answer(QC::MID_LEADERBOARD_REQUEST, [this](const Orvane::Message& m) {
            if (const auto* r = dynamic_cast<const Plonko::Message_RequestLeaderboardForLevel*>(&m))
                mRequestedLevels.push_back(r->mLevel);
            return true;
        });
    }
    // The settings changed by the tests or by a started level are static, so they are put back
    // here; otherwise a ghost or the friend flag would leak into the next test.
    void TearDown() override
    {
        ScreenHarness::TearDown();
        GameSettings::UserName = mSavedName;
        GameSettings::GhostCarsToLoad.clear();
        GameSettings::IsRacingFriendGhost = false;
        GameSettings::LaunchedGameplayFromScreen = 0;
    }

    // Opens the board for a.scene and runs one frame. The key, the caption and the way back are
    // set before the push, because the screen asks for its level's list once it opens. The stack
    // holds the screen; callers only borrow the pointer.
    Screen_LevelLeaderboards* open(bool backToLevelList = true)
    {
        auto* board = new Screen_LevelLeaderboards();
        board->setLevelNameKey("a.scene", "Alpha");
        board->mBackToLevelList = backToLevelList;
        ScreenManager::prepPushScreen(board);
        ScreenManager::flushPrepScreens();
        frame();
        return board;
    }

    // The time text is built from the rank, so expected texts can be worked out by hand: rank 2
    // gives "0:12.000" and rank 12 gives "0:22.000". Ranks up to 49 keep the seconds below 60.
    static Row row(unsigned int rank, const std::string& name, const std::string& url = kGhostURL)
    {
        LeaderboardEntry e;
        e.mPlayerName = name;
        e.mTimeText = "0:" + std::to_string(10 + rank) + ".000";
        e.mGhostURL = url;
        return {rank, e};
    }

    // Plays the platform's reply. Key 0 holds everybody's list and key 1 the friends' list, and
    // both travel in one message, which is why the screen can switch without asking again. Rows
    // with equal ranks must both survive the insert, as the tie at 7 in the first test shows.
    static void answer(const std::vector<Row>& everybody, const std::vector<Row>& friends)
    {
        auto board = std::make_shared<Board>();
        for (const Row& r : everybody) (*board)[0].insert(r);
        for (const Row& r : friends) (*board)[1].insert(r);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyLeaderboardForLevel(board));
    }

    // The texts of the row labels from the top, left to right.
    static std::vector<std::string> rowTexts(Screen_LevelLeaderboards* s)
    {
        // The order inside mRowWidgets need not be the order on the screen, so each text is
        // collected with its centre and sorted afterwards.
        std::vector<std::pair<Vector2, std::string>> found;
        for (const auto& [widget, centre] : s->mRowWidgets) {
            // The cast gives null for a widget that is not a label, and such a widget is skipped,
            // as is a label without a line of text.
            auto* label = dynamic_cast<Orvane::Widget_Label*>(widget);
            if (label != nullptr && !label->getTextLines().empty())
                found.push_back({centre, label->getTextLines()[0].mText});
        }
        // Labels count as one row only when their Y values are exactly equal; then X decides. A
        // label set slightly off its row would come out in the wrong place in the list.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first.Y != b.first.Y ? a.first.Y < b.first.Y : a.first.X < b.first.X;
        });
        std::vector<std::string> texts;
        for (const auto& f : found) texts.push_back(f.second);
        return texts;
    }

    // The ids that have a ghost address behind them, in the container's own order; the tests
    // expect them ascending.
    static std::vector<int> ghostButtons(Screen_LevelLeaderboards* s)
    {
        std::vector<int> ids;
        for (const auto& entry : s->mGhostURLs) ids.push_back(entry.first);
        return ids;
    }

    // Null when the top screen is of another kind or there is none, since dynamic_cast passes a
    // null pointer through. Tests therefore check it before they read the dialogue.
    static Screen_DialogueBox* dialogue() { return dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop()); }

    static std::vector<int> stack()
    {
        std::vector<int> ids;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) {
            ids.push_back(static_cast<int>(ScreenManager::getScreenAt(i)->getName()));
        }
        return ids;
    }

    // A downloaded ghost in the user folder: its metadata naming a car, and a package.
    void downloadedGhost(bool goodPackage)
    {
        {
            Orvane::BinaryOutputFile file(userPath(QC::GhostDownloadMetaDataFile));
            // Header, flag, number and car name go out in this order, and the reading side has to
            // take them in the same one. The car name is wrapped in std::string because a bare
            // literal would rather convert to bool where both overloads exist.
            Orvane::BinaryWriter w(file.stream());
            w.Write(QC::GhostMetaDataHeader);
            w.Write(true);
            w.Write(std::int32_t(31000));
            w.Write(std::string("8.car"));
            file.commit();
        }
        if (!goodPackage) {
            // Only the signature of a ZIP entry is right here, with no entry or directory behind
            // it, so a look at the first four bytes would not be enough to refuse the file. The
            // temporary stream closes at the end of the statement, so the bytes are on disk when
            // the helper returns.
            std::ofstream(userPath(QC::GhostDownloadFile), std::ios::binary) << "PK\x03\x04 not an archive";
            return;
        }
        const std::string note = userPath("note.txt");
        // A temporary stream again: the note is written and closed before the archive reads it.
        std::ofstream(note) << "a run";
        Orvane::ZipArchiveCreator zip(userPath(QC::GhostDownloadFile));
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(zip.isOpen() && zip.addFileToZip(note, "note.txt"));
        // A ZIP keeps its directory at the end, so the package counts as complete only once
        // closing has succeeded.
        ASSERT_TRUE(zip.close());
    }

    std::string mSavedName;
    std::vector<std::string> mRequestedLevels;
    // The level list has started the level: its loading screen, or the game it loaded.
    static bool levelStarting()
    {
        // Either screen counts, because the loading screen may already have handed over to the
        // game when a test looks a few frames later.
        return ScreenManager::getScreenWithName(Plonko::SID_LOADING) != nullptr ||
               ScreenManager::getScreenWithName(Plonko::SID_GAME) != nullptr;
    }
};

TEST_F(LevelLeaderboardsTest, RowsShowPlacesInListOrderAndGhostButtonsOnlyForOthersWithAGhost)
{
    Screen_LevelLeaderboards* s = open();
    // Opening sends exactly one request, for the key given in open(). Until the reply the spinner
    // turns and the switch is disabled, as there is no list to switch to.
    EXPECT_EQ(mRequestedLevels, std::vector<std::string>{"a.scene"});
    EXPECT_TRUE(s->mRequestPending);
    EXPECT_TRUE(s->mSpinner->isVisible());
    EXPECT_FALSE(s->mWidgetMgr->getWidget(Screen_LevelLeaderboards::W_TOGGLE)->isEnabled());
    snapshot("leaderboard_waiting");

    // Ranks with a gap and a tie; the player's own row and a short URL carry no button.
    answer({row(2, "Ann"), row(7, "Me"), row(7, "Bob", "http://"), row(12, "Cy")}, {});
    frame();
    EXPECT_FALSE(s->mRequestPending);
    EXPECT_FALSE(s->mSpinner->isVisible());
    EXPECT_TRUE(s->mWidgetMgr->getWidget(Screen_LevelLeaderboards::W_TOGGLE)->isEnabled());
    // Ranks 2, 7, 7 and 12 become places 1 to 4, while the times still tell the ranks: 10 + 7
    // gives "0:17.000" for both rows of the tie, which keep the order they were inserted in.
    EXPECT_EQ(rowTexts(s), (std::vector<std::string>{"1.", "Ann", "0:12.000", "2.", "Me", "0:17.000", "3.", "Bob",
                                                     "0:17.000", "4.", "Cy", "0:22.000"}));
    // Button ids follow the place, starting at 4: Ann in first place has 4 and Cy in fourth has 7.
    // Me and Bob would have 5 and 6, and those ids stay unused instead of closing up.
    EXPECT_EQ(ghostButtons(s), (std::vector<int>{4, 7}));
    EXPECT_NE(s->mWidgetMgr->getWidget(4), nullptr);
    EXPECT_EQ(s->mWidgetMgr->getWidget(5), nullptr);
    // The name is stored under the row's id even where the row has no button.
    EXPECT_EQ(s->mRowPlayerNames.at(6), "Bob");
    // Rows 0.28 H + 4 x 0.18 H, plus 40, less the screen.
    EXPECT_NEAR(s->mScroll.mMax, 0.28f * kHeight + 4.0f * 0.18f * kHeight + 40.0f - kHeight, 0.01f);
    snapshot("leaderboard_rows");

    // A second answer without a request is consumed and ignored.
    answer({row(1, "Zed")}, {});
    // Four rows of three labels are still there; taking Zed's list would have left three texts.
    EXPECT_EQ(rowTexts(s).size(), 12u);
}

TEST_F(LevelLeaderboardsTest, AnEmptyListShowsTheNoEntriesTextAndTheSwitchNeedsNoNewRequest)
{
    Screen_LevelLeaderboards* s = open();
    answer({}, {row(1, "Ann"), row(3, "Bob")});
    frame();
    // The text for no entries is a row label like the others, so rowTexts() finds it as its single
    // entry.
    EXPECT_EQ(rowTexts(s), std::vector<std::string>{Orvane::TextManager::getString("LEADERBOARDS_NO_ENTRIES")});
    EXPECT_EQ(s->mScroll.mMax, 0.0f);
    auto* none = dynamic_cast<Orvane::Widget_Label*>(s->mRowWidgets.begin()->first);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getTextColor(), Orvane::Color::Grey);

    tapWidget(Screen_LevelLeaderboards::W_TOGGLE);
    frame();
    EXPECT_EQ(s->mListKey, Screen_LevelLeaderboards::LK_FRIENDS);
    // Places are counted anew for the list shown: the friends' ranks 1 and 3 become 1 and 2.
    EXPECT_EQ(rowTexts(s), (std::vector<std::string>{"1.", "Ann", "0:11.000", "2.", "Bob", "0:13.000"}));
    // The count is still the one request made by open(), since the friends' rows came with the
    // first answer.
    EXPECT_EQ(mPlatform.count(QC::MID_LEADERBOARD_REQUEST), 1);

    tapWidget(Screen_LevelLeaderboards::W_TOGGLE);
    frame();
    EXPECT_EQ(s->mListKey, Screen_LevelLeaderboards::LK_EVERYBODY);
    EXPECT_EQ(rowTexts(s).size(), 1u);
}

TEST_F(LevelLeaderboardsTest, NoAnswerIn15SecondsShowsTheTimeOutAndItsButtonLeaves)
{
    // Two step lengths prove that the limit counts seconds and not frames: 15 s are 900 updates at
    // 1/60 and 450 at 1/30.
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
        SCOPED_TRACE(dt);
        emptyStack();
        Screen_LevelLeaderboards* s = open();
        // The half is added because the cast cuts off decimals, and a quotient just under 900
        // would otherwise give 899.
        const int frames15 = static_cast<int>(15.0f / dt + 0.5f);
        // Stops two updates short of the limit, with the frame from open() already spent. The
        // dialogue must then come within the next four.
        for (int i = 0; i < frames15 - 2; ++i) ScreenManager::update(dt);
        EXPECT_EQ(ScreenManager::peekTop(), s) << "still waiting";
        ASSERT_TRUE(framesUntil([] { return dialogue() != nullptr; }, 4, dt));
        EXPECT_EQ(dialogue()->mDialogueKind, Screen_DialogueBox::DK_ONE_BUTTON);
        EXPECT_FALSE(s->mRequestPending);
        // The late answer changes nothing.
        answer({row(1, "Ann")}, {});
        EXPECT_FALSE(s->mLeaderboards);
        // The dialogue is on top, so id 1 is its button and not a widget of the list.
        tapWidget(1);
        frames(2, dt);
        // A board opened with the way back to the level list leaves screen 1 alone on the stack;
        // opened with false it leaves screen 0, as the next test shows.
        EXPECT_EQ(stack(), std::vector<int>{1});
    }
}

TEST_F(LevelLeaderboardsTest, OnlyTheNotAuthorisedCodeAsksToRegister)
{
    struct Case {
        const char* text;
        bool unauthorised;
    };
    // The code has to be exactly 100: 1001 begins with it, 2100 ends with it, and "100 ms" stands
    // in the text of an error with code 0. A bare "100" counts as well.
    for (const Case& c : {Case{"Error: Unauthorized (Error Code: 100)", true}, Case{"100", true},
                          Case{"Error: (null) (Error Code: 1001)", false},
                          Case{"Error: slow after 100 ms (Error Code: 0)", false},
                          Case{"Error: x (Error Code: 2100)", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Screen_LevelLeaderboards::isUnauthorizedAnswer(c.text), c.unauthorised);
    }

    // Not authorised, YES: the registration is asked for and the list is left.
    open();
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Plonko::Message_NotifyLeaderboardFailed("Error: Unauthorized (Error Code: 100)", "a.scene"));
    frame();
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->mDialogueKind, Screen_DialogueBox::DK_YES_NO);
    // Widget 1 is the YES of this dialogue; in the one-button dialogue further down the same id is
    // the only button.
    tapWidget(1);
    frames(2);
    EXPECT_EQ(mPlatform.count(QC::MID_SHOW_REGISTRATION), 1);
    EXPECT_EQ(stack(), std::vector<int>{1});

    // Any other failure: the connection error, and out to the main menu for a link's list.
    emptyStack();
    open(false);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Plonko::Message_NotifyLeaderboardFailed("Error: (null) (Error Code: 1001)", "a.scene"));
    frame();
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->mDialogueKind, Screen_DialogueBox::DK_ONE_BUTTON);
    tapWidget(1);
    frames(2);
    // Still the one registration from the first half. Emptying the stack does not reset the
    // platform's count, so a second request would show as 2.
    EXPECT_EQ(mPlatform.count(QC::MID_SHOW_REGISTRATION), 1);
    EXPECT_EQ(stack(), std::vector<int>{0});
}

TEST_F(LevelLeaderboardsTest, OfflineAnswersWithTheConnectionErrorAndLeaves)
{
    // The platform replies to the request with the news that there is no connection, sent while
    // the request itself is still being handled.
    mPlatform.answer(QC::MID_LEADERBOARD_REQUEST, [](const Orvane::Message&) {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyNetworkConnection(false));
        return true;
    });
    open();
    frame();
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(Orvane::TextManager::getString("GENERIC_CONNECTION_ERROR_1"), dialogue()->mLine1);
    // Back online later changes nothing, and the wait behind the dialogue
    // adds no time-out dialogue over it.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyNetworkConnection(true));
    // 1200 updates are 20 s at 60 a second, well past the 15 s after which a waiting list would
    // open its time-out dialogue.
    for (int i = 0; i < 20 * 60; ++i) ScreenManager::update(kStep);
    frame();
    // Two entries, the list and one dialogue. A time-out dialogue would make a third.
    EXPECT_EQ(stack(), (std::vector<int>{21, 14}));
    tapWidget(1);
    frames(2);
    EXPECT_EQ(stack(), std::vector<int>{1});
}

TEST_F(LevelLeaderboardsTest, DraggingPastTheEndsGoesAtHalfSpeedAndSpringsBack)
{
    Screen_LevelLeaderboards* s = open();
    std::vector<Row> rows;
    for (unsigned int i = 1; i <= 10; ++i) rows.push_back(row(i, "P" + std::to_string(i)));
    answer(rows, {});
    frame();
    // By the sum in the first test ten rows give 0.28 H + 1.8 H + 40 - H, so there is plenty of
    // room for the flick below.
    ASSERT_GT(s->mScroll.mMax, 100.0f);

    // Pulled down at the top: half the finger's way.
    touchDown(Vector2(240.0f, 200.0f));
    frame();
    touchMoved(Vector2(240.0f, 220.0f), Vector2(240.0f, 200.0f));
    EXPECT_FLOAT_EQ(s->mScroll.mOffset, -20.0f) << "the first move starts inside";
    // The list is already past its end at -20, so these 20 count as 10 and it reaches -30.
    touchMoved(Vector2(240.0f, 240.0f), Vector2(240.0f, 220.0f));
    EXPECT_FLOAT_EQ(s->mScroll.mOffset, -30.0f);
    frame();
    touchUp(Vector2(240.0f, 240.0f));
    frame();
    // The frame with the finger still down leaves -30 alone. The first one after the release takes
    // away a quarter, which gives -22.5, and 60 more bring it to practically nothing.
    EXPECT_NEAR(s->mScroll.mOffset, -30.0f * 0.75f, 1e-3f);
    frames(60);
    EXPECT_NEAR(s->mScroll.mOffset, 0.0f, 0.01f);

    // A flick up coasts, slows by a tenth a frame and stops at the end.
    touchDown(Vector2(240.0f, 200.0f));
    frame();
    touchMoved(Vector2(240.0f, 190.0f), Vector2(240.0f, 200.0f));
    touchMoved(Vector2(240.0f, 180.0f), Vector2(240.0f, 190.0f));
    touchUp(Vector2(240.0f, 180.0f));
    EXPECT_FLOAT_EQ(s->mScroll.mVelocity, 300.0f);
    frames(200);
    EXPECT_GT(s->mScroll.mOffset, 10.0f);
    // The small margin is for a list that springs back to its end, which it approaches in ever
    // smaller steps.
    EXPECT_LE(s->mScroll.mOffset, s->mScroll.mMax + 0.01f);
    // Every row widget sits at its centre moved up by the offset.
    for (const auto& [widget, centre] : s->mRowWidgets) {
        EXPECT_NEAR(widget->getPosition().Y, centre.Y - s->mScroll.mOffset, 1e-3f);
    }
}

TEST_F(LevelLeaderboardsTest, AGhostButtonDownloadsAndRacesTheGhostWithTheLevel)
{
    // The handler below keeps a reference to this string, so no download may be requested after
    // the test body has ended.
    std::string sentURL;
    mPlatform.answer(QC::MID_DOWNLOAD_GHOST, [&sentURL](const Orvane::Message& m) {
        if (const auto* url = dynamic_cast<const Plonko::Message_SendURL*>(&m)) sentURL = url->mURL;
        return true;
    });
    struct Case {
        int list;
        bool friendInList;
    };
    // The friend flag depends on whether the ghost's driver is in the friends' list, not on the
    // list shown. Ann is picked from everybody's list in the first two cases, but only the first
    // has her among the friends, so the second must leave the flag false.
    for (const Case& c : {Case{0, true}, Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.list * 10 + c.friendInList);
        emptyStack();
        sentURL.clear();
        Screen_LevelLeaderboards* s = open();
        if (c.list == 1) s->setState("friends");
        // The two lists carry different addresses, so the one that is sent tells which list the
        // button belonged to.
        answer({row(1, "Ann", "https://ghosts.example/everybody.dat")},
               {row(1, c.friendInList ? "Ann" : "Bea", "https://ghosts.example/friend.dat")});
        frame();
        tapWidget(4);
        frame();
        EXPECT_EQ(sentURL, c.list == 0 ? "https://ghosts.example/everybody.dat" : "https://ghosts.example/friend.dat");
        EXPECT_TRUE(s->mSpinner->isVisible());
        EXPECT_FALSE(s->mRowWidgets.begin()->first->isVisible());

        // Both files must be in place before the message, because the screen checks and uses them
        // while the message is being delivered: the settings are read right after it, with no
        // frame between.
        downloadedGhost(true);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(16, QC::MID_GHOST_DOWNLOADED));
        // No line of the loop clears the ghosts, so one that was added to the last round's instead
        // of replacing it would show here as 2.
        ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
        // A reference into the vector, so its checks come before the frames that let the level
        // start.
        const Plonko::GhostCarDescription& ghost = GameSettings::GhostCarsToLoad[0];
        EXPECT_FALSE(ghost.mLocal);
        EXPECT_EQ(ghost.mFile, userPath(QC::GhostDownloadFile));
        EXPECT_EQ(ghost.mMetaDataFile, userPath(QC::GhostDownloadMetaDataFile));
        EXPECT_EQ(ghost.mName, c.list == 0 || c.friendInList ? "Ann" : "Bea");
        EXPECT_EQ(GameSettings::LaunchedGameplayFromScreen, 1);
        EXPECT_EQ(GameSettings::SelectedLevel, "a.scene");
        EXPECT_FALSE(GameSettings::IgnoreScoring);
        EXPECT_EQ(GameSettings::IsRacingFriendGhost, c.friendInList);
        frames(3);
        EXPECT_TRUE(levelStarting()) << "the level starts";
    }
}

TEST_F(LevelLeaderboardsTest, AFailedBrokenOrLateGhostKeepsThePlayerOnTheList)
{
    Screen_LevelLeaderboards* s = open();
    answer({row(1, "Ann")}, {});
    frame();
    // Presses the first row's button and leaves the screen waiting for the download. Each of the
    // three failures below starts from here.
    const auto pressGhost = [this, s] {
        tapWidget(4);
        frame();
        EXPECT_TRUE(s->mSpinner->isVisible());
    };
    // Checks what every failure has to restore: one error with one button, the spinner gone, the
    // rows back and no ghost left in the settings. Being on the list again also lets the next
    // pressGhost() find its button.
    const auto dismissError = [this, s] {
        ASSERT_NE(dialogue(), nullptr);
        EXPECT_EQ(dialogue()->mDialogueKind, Screen_DialogueBox::DK_ONE_BUTTON);
        EXPECT_FALSE(s->mSpinner->isVisible());
        tapWidget(1);
        frames(2);
        EXPECT_EQ(ScreenManager::peekTop(), s) << "still on the list";
        EXPECT_TRUE(s->mRowWidgets.begin()->first->isVisible());
        EXPECT_TRUE(GameSettings::GhostCarsToLoad.empty());
    };

    // The platform reports a failure.
    pressGhost();
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(16, QC::MID_GHOST_DOWNLOAD_FAILED));
    frame();
    dismissError();

    // The files came but the package is no archive: refused before the level starts.
    pressGhost();
    downloadedGhost(false);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(16, QC::MID_GHOST_DOWNLOADED));
    frame();
    dismissError();
    EXPECT_FALSE(levelStarting());

    // No answer at all: given up after the download's time limit; a late answer starts nothing.
    pressGhost();
    // Ends five updates before the limit to show that the wait is not cut short; the ten frames
    // after it carry the screen over the limit.
    for (int i = 0; i < static_cast<int>(Screen_LevelLeaderboards::kGhostDownloadTimeout * 60.0f) - 5; ++i)
        ScreenManager::update(kStep);
    EXPECT_EQ(ScreenManager::peekTop(), s);
    frames(10);
    dismissError();
    // A good package this time, so that its lateness is the only reason left for not starting the
    // level.
    downloadedGhost(true);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(16, QC::MID_GHOST_DOWNLOADED));
    frames(3);
    EXPECT_FALSE(levelStarting());
    EXPECT_EQ(ScreenManager::peekTop(), s);
}

TEST_F(LevelLeaderboardsTest, TheSuspendBlockHoldsNameAndKeyAndTheRestoredListAsksAgain)
{
    Screen_LevelLeaderboards* s = open();
    // Switched to the friends so that the restored list, which must show everybody again, proves
    // that the choice is not part of the block.
    s->setState("friends");
    std::ostringstream out;
    {
        // The writer's scope ends before the text is taken from the stream below.
        Orvane::BinaryWriter w(out);
        s->saveState(w);
    }
    emptyStack();
    auto* restored = new Screen_LevelLeaderboards();
    std::istringstream in(out.str());
    Orvane::BinaryReader r(in);
    // Restored before the push, since opening sends the request and needs the key from the block.
    restored->restoreState(r);
    EXPECT_EQ(restored->mLevelKey, "a.scene");
    EXPECT_EQ(restored->mLevelDisplayName, "Alpha");
    ScreenManager::prepPushScreen(restored);
    ScreenManager::flushPrepScreens();
    frame();
    EXPECT_EQ(restored->mListKey, Screen_LevelLeaderboards::LK_EVERYBODY);
    // One request from the first list and one from the restored one: the rows are not saved, so
    // they have to be asked for again.
    EXPECT_EQ(mRequestedLevels, (std::vector<std::string>{"a.scene", "a.scene"}));
    auto* title = dynamic_cast<Orvane::Widget_Label*>(restored->mWidgetMgr->getWidget(Screen_LevelLeaderboards::W_TITLE));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getTextLines().size(), 1u);
    EXPECT_EQ(title->getTextLines()[0].mText, "Alpha");
}

} // namespace

} // namespace Screen_LevelLeaderboardsTests
