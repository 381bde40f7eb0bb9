// Player files whose every save fails (the settings file, the saved replays'
// folder where the player cannot write, a suspend file kept through a link
// where the player can neither remove nor write it, any of them on a disk
// that is full): the game tells the player once in a run, in its own words,
// a full disk as such, the detail in the log; a level being driven is not
// interrupted, the notice waits for a screen the player stops at. Root writes
// past any file's mode, so the game runs with a player's rights
// (TestSupport::PlayerRights) on its main thread, this test's.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Classes/TextInputViewController.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/SdlEvents.h"
#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "support/HeldDatabase.h"
#include "support/LogCapture.h"
#include "support/PlayerRights.h"
#include "support/PlayersEntries.h"
#include "support/ScopedEnv.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace SaveFailureNoticeTests {
namespace {

using namespace shell;
using Orvane::ScreenManager;
using Plonko::GameSettings;
using TestSupport::PlayerRights;
using TestSupport::SmallDisk;
namespace fs = std::filesystem;

unsigned topId()
{
    Orvane::GameScreen* top = ScreenManager::peekTop();
    return top != nullptr ? top->getName() : ~0u;
}

Plonko::Screen_DialogueBox* topNotice()
{
    return dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
}

class SaveFailures : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The built content where the player can read it (the build may lie
        // in a folder only its owner can enter), and the screens' pictures
        // beside it, as the game finds them.
        ASSERT_TRUE(PlayerRights::readableCopy(PLONKO_TEST_CONTENT_DIR, mFolder.path() + "/Content"));
        GameSettings::ContentBasePath = mFolder.path() + "/Content";
        mBase = Orvane::PlatformManager::getInstancePtr()->getBasePath();
        Orvane::PlatformManager::getInstancePtr()->setBasePath(mFolder.path() + "/");
        mUser = mFolder.path() + "/user";
        fs::create_directories(mUser);
        ASSERT_TRUE(PlayerRights::give(mFolder.path(), 0755));
        ASSERT_TRUE(PlayerRights::give(mUser, 0755));
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        GameSettings::closeDatabase();
        // The level played leaves its selections and the menus' colours behind.
        GameSettings::resetToDefaults();
        GameSettings::UserStoreBasePath.clear();
        GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        Orvane::PlatformManager::getInstancePtr()->setBasePath(mBase);
    }

    // One frame at the fixed step, with the work other threads handed the
    // main thread through the game's own queue (a best-time ghost's report),
    // as the game's loop runs it.
    void frame()
    {
        loop.runOnce(false);
        Platform::MainThreadQueue::getShared().drain();
    }
    // Frames until the condition holds; false when it did not within the frames.
    bool framesUntil(const std::function<bool()>& condition, int most)
    {
        for (int i = 0; i < most && !condition(); ++i) frame();
        return condition();
    }
    // A quick click in the middle of the top screen's widget.
    void click(int widgetId)
    {
        auto* top = dynamic_cast<Plonko::PlonkoScreen*>(ScreenManager::peekTop());
        ASSERT_NE(top, nullptr);
        Orvane::Widget* widget = top->mWidgetMgr->getWidget(widgetId);
        ASSERT_NE(widget, nullptr) << "widget " << widgetId;
        // The window is 960 x 640: two window units a point.
        const Orvane::Vector2 at = (widget->getAABB().Min + widget->getAABB().Max) * 0.5f * 2.0f;
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            sdl_events::push(sdl_events::mouseButton(type, static_cast<int>(at.X), static_cast<int>(at.Y)));
            frame();
        }
    }

    // The game started on the user folder, its play begun.
    void start()
    {
        GameSettings::UserStoreBasePath = mUser;
        controller->setServices(&mServices);
        controller->viewWillAppear();
        loop.setAfterFrame([this](std::uint64_t) { clock.advance(1.0 / 60.0); });
        frames(2);
        // Past the splash at once, as other shell tests go: what it would load
        // stays out of the texture cache the later tests of this program share.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SPLASH_DONE));
    }
    // The game closed as the window's close ends it (the suspend file and the
    // settings saved), and a new one made for the next start.
    void closeAndMakeAnew()
    {
        controller->applicationExiting();
        ShellTest::TearDown();
        GameSettings::closeDatabase();
        GameSettings::resetToDefaults();
        ShellTest::SetUp();
        // The player's readable copy again, which the shell's set-up put back.
        GameSettings::ContentBasePath = mFolder.path() + "/Content";
    }

    // The game started on the user folder up to its main menu, then the first
    // level started as the level list starts it, until it is being driven.
    void startAndDriveTheFirstLevel()
    {
        start();
        ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_MAIN_MENU; }, 10)) << "no main menu";
        std::string level = "intro_first_roll.scene";
        Plonko::Screen_LevelList::goPlayLevel(level, false, false);
        ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_GAME; }, 900)) << "the level never ran";
        frames(30);
        ASSERT_EQ(topId(), static_cast<unsigned>(Plonko::SID_GAME));
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    // Holds the right of the controls (the gas) until the first level's car
    // has crossed the flag.
    void driveToTheFlag()
    {
        auto* game = dynamic_cast<Plonko::Screen_Game*>(ScreenManager::peekTop());
        ASSERT_NE(game, nullptr) << "no level is being driven";
        // 360, 305 of the 480 x 320 points, two window units a point.
        sdl_events::push(sdl_events::mouseButton(SDL_MOUSEBUTTONDOWN, 720, 610));
        const bool over = framesUntil([game] { return game->isLevelOver(); }, 1500);
        sdl_events::push(sdl_events::mouseButton(SDL_MOUSEBUTTONUP, 720, 610));
        frame();
        ASSERT_TRUE(over) << "the car never crossed the flag";
    }

    TestSupport::TempFolder mFolder;
    std::string mUser;
    RecordingServices mServices;
    std::string mBase;
};

// A settings file kept as a link into a folder the player cannot write: every
// save fails. One that fails while a level is driven waits for the pause.
TEST_F(SaveFailures, ASettingsFileThatCannotBeWrittenIsToldOfOnceAndNotOverALevelBeingDriven)
{
    const std::string locked = mFolder.path() + "/locked";
    fs::create_directories(locked);
    fs::create_symlink(locked + "/settings.bin", mUser + "/settings.bin");
    ASSERT_TRUE(PlayerRights::give(locked, 0555));
    PlayerRights player;
    ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
    TestSupport::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
    ASSERT_EQ(topNotice(), nullptr) << "nothing failed yet";

    // Saved while the level runs, as a ghost upload's late answer saves.
    EXPECT_FALSE(GameSettings::saveSettings());
    frames(30);
    EXPECT_EQ(topId(), static_cast<unsigned>(Plonko::SID_GAME)) << "the level being driven goes on uncovered";

    click(Plonko::Screen_Game::W_PAUSE);
    ASSERT_TRUE(framesUntil([] { return topNotice() != nullptr; }, 10)) << "the paused player is not told";
    EXPECT_EQ(topNotice()->mKind, Plonko::Screen_DialogueBox::DK_ONE_BUTTON);
    EXPECT_EQ(topNotice()->mLine1, "Your settings could not be saved.");
    EXPECT_EQ(topNotice()->mLine2, "Changes last only until the game closes.");
    EXPECT_TRUE(log.has("could not write " + locked + "/settings.bin")) << log.text();
    click(1);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_PAUSE_GAME_OVER; }, 10)) << "OK closes it";

    // Told once a run: the next failure is the log's alone.
    EXPECT_FALSE(GameSettings::saveSettings());
    frames(10);
    EXPECT_EQ(topId(), static_cast<unsigned>(Plonko::SID_PAUSE_GAME_OVER));
}

// A replays folder the player cannot write: the replay the player names is
// not kept, the player is told in the game's words, once.
TEST_F(SaveFailures, AReplaysFolderThatCannotBeWrittenIsToldOfOnce)
{
    fs::create_directories(mUser + "/Replays");
    ASSERT_TRUE(PlayerRights::give(mUser + "/Replays", 0555));
    PlayerRights player;
    ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
    TestSupport::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
    // The run so far watched, as the level end's replay button opens it.
    click(Plonko::Screen_Game::W_PAUSE);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_PAUSE_GAME_OVER; }, 10));
    ScreenManager::pushScreen(Plonko::ScreenFactory::make(Plonko::SID_REPLAY_CONTROLLER), true);
    frames(5);
    ASSERT_EQ(topId(), static_cast<unsigned>(Plonko::SID_REPLAY_CONTROLLER));

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "the first save" : "the second save");
        click(Plonko::Screen_ReplayController::W_SAVE);
        ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_TEXT_INPUT; }, 10)) << "no name asked for";
        click(TextInputViewController::W_OK_BUTTON);
        frames(5);
        EXPECT_TRUE(fs::is_empty(mUser + "/Replays"));
        if (attempt == 0) {
            ASSERT_NE(topNotice(), nullptr) << "the player is not told";
            EXPECT_EQ(topNotice()->mLine1, "Your replay could not be saved.");
            EXPECT_EQ(topNotice()->mLine2, "The game cannot write to its replays folder.");
            EXPECT_TRUE(log.has("could not mark the saved replay")) << log.text();
            click(1);
            frames(2);
        }
        EXPECT_EQ(topId(), static_cast<unsigned>(Plonko::SID_REPLAY_CONTROLLER));
    }
}

// The saved replays' rows, read through a connection of the test's own.
int savedReplayRows(const std::string& database)
{
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Plonko::SQLStatement count(db, "SELECT COUNT(*) FROM SavedReplaysInfo");
        if (count.nextRow()) rows = count.columnInt(0);
    }
    sqlite3_close(db);
    return rows;
}

// The first value a query of the database gives, read through a connection
// of the test's own with SQLite's plain calls; "" for no row.
std::string firstValue(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// While it lives, lets the database go as soon as the game says it waits
// for it, and the game waits long enough for the other program to let go
// however loaded the machine.
class LetGoOnceWaitedFor {
public:
    explicit LetGoOnceWaitedFor(TestSupport::HeldDatabase& other) : mLongWait("PLONKO_HELD_DATABASE_WAIT", "600")
    {
        mLevel = Orvane::Log::getMinimumLevel();
        Orvane::Log::setMinimumLevel(Orvane::LogLevel::Debug);
        mOld = Orvane::Log::setSink([&other](Orvane::LogLevel, const std::string& text) {
            if (text.find("is held by another program: waiting") != std::string::npos) other.release();
        });
    }
    ~LetGoOnceWaitedFor()
    {
        Orvane::Log::setSink(mOld);
        Orvane::Log::setMinimumLevel(mLevel);
    }
    LetGoOnceWaitedFor(const LetGoOnceWaitedFor&) = delete;
    LetGoOnceWaitedFor& operator=(const LetGoOnceWaitedFor&) = delete;

private:
    TestSupport::ScopedEnv mLongWait;
    Orvane::Log::Sink mOld;
    Orvane::LogLevel mLevel;
};

// Replays named and saved while another program holds the progress database
// in a write (a database browser, a backup tool): one let go while the save
// waits for it is saved and nothing is said; one held past the wait is not
// saved, nothing of it is left, and the player is told once a run in the
// game's words; the database is never moved aside or written meanwhile.
TEST_F(SaveFailures, AProgressDatabaseAnotherProgramHoldsIsWaitedForAndToldOfOncePastTheWait)
{
    ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
    click(Plonko::Screen_Game::W_PAUSE);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_PAUSE_GAME_OVER; }, 10));
    const std::string database = mUser + "/Zq3.db";

    struct Case {
        const char* what;
        const char* lock;
        bool letGo;
        bool told;
    };
    const Case cases[] = {
        {"held from reads and writes, let go while the save waits", "EXCLUSIVE", true, false},
        {"held from reads and writes past the wait", "EXCLUSIVE", false, true},
        {"held from writes past the wait, the player told already", "IMMEDIATE", false, false},
    };
    std::map<std::string, std::string> replays;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run watched afresh: a replay saved takes its save button away.
        if (topId() == Plonko::SID_REPLAY_CONTROLLER) ScreenManager::popScreen();
        ScreenManager::pushScreen(Plonko::ScreenFactory::make(Plonko::SID_REPLAY_CONTROLLER), true);
        frames(5);
        ASSERT_EQ(topId(), static_cast<unsigned>(Plonko::SID_REPLAY_CONTROLLER));
        const std::string before = TestSupport::readFileBytes(database);
        click(Plonko::Screen_ReplayController::W_SAVE);
        ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_TEXT_INPUT; }, 10)) << "no name asked for";
        {
            TestSupport::HeldDatabase other(database, c.lock);
            ASSERT_TRUE(other.held());
            std::optional<LetGoOnceWaitedFor> letGo;
            if (c.letGo) letGo.emplace(other);
            click(TextInputViewController::W_OK_BUTTON);
            frames(5);
            letGo.reset();
            EXPECT_TRUE(other.end());
        }
        EXPECT_EQ(topNotice() != nullptr, c.told);
        if (topNotice() != nullptr) {
            EXPECT_EQ(topNotice()->mLine1, "Your progress could not be saved.");
            EXPECT_EQ(topNotice()->mLine2, "Another program is using your progress file.");
            click(1);
            frames(2);
        }
        EXPECT_EQ(topId(), static_cast<unsigned>(Plonko::SID_REPLAY_CONTROLLER));

        EXPECT_EQ(savedReplayRows(database), 1) << "the replay let go is saved, no other";
        const std::map<std::string, std::string> files = TestSupport::folderEntries(mUser + "/Replays");
        if (c.letGo) {
            EXPECT_EQ(files.size(), 3u) << "the replay, its car's replay and its car record";
            replays = files;
        } else {
            EXPECT_TRUE(files == replays) << "nothing is left of a replay not saved";
            EXPECT_TRUE(TestSupport::readFileBytes(database) == before) << "the database is written";
        }
        EXPECT_EQ(TestSupport::progressDatabaseFiles(mUser), std::vector<std::string>{"Zq3.db"})
            << "nothing beside the database";
    }
}

// A disk that fills up during play: the settings and the replay the player
// names are not saved, and each notice says that the disk is full, not that
// the game cannot write there.
TEST_F(SaveFailures, ADiskThatIsFullIsNamedInTheNotices)
{
    const SmallDisk disk(mUser);
    if (!disk.mounted()) {
        GTEST_SKIP() << "a small disk cannot be mounted here (" << disk.whyNot() << ")";
    }
    TestSupport::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
    // The digest key made before the disk fills; a key that cannot be made
    // on a full disk is the settings file tests'.
    ASSERT_TRUE(GameSettings::saveSettings());
    ASSERT_TRUE(disk.fill()) << "the disk did not fill";

    EXPECT_FALSE(GameSettings::saveSettings());
    click(Plonko::Screen_Game::W_PAUSE);
    ASSERT_TRUE(framesUntil([] { return topNotice() != nullptr; }, 10)) << "the paused player is not told";
    EXPECT_EQ(topNotice()->mLine1, "Your settings could not be saved.");
    EXPECT_EQ(topNotice()->mLine2, "The disk is full; changes last until you quit.");
    EXPECT_TRUE(log.has("could not write " + mUser + "/settings.bin: " + std::strerror(ENOSPC))) << log.text();
    click(1);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_PAUSE_GAME_OVER; }, 10)) << "OK closes it";

    ScreenManager::pushScreen(Plonko::ScreenFactory::make(Plonko::SID_REPLAY_CONTROLLER), true);
    frames(5);
    ASSERT_EQ(topId(), static_cast<unsigned>(Plonko::SID_REPLAY_CONTROLLER));
    click(Plonko::Screen_ReplayController::W_SAVE);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_TEXT_INPUT; }, 10)) << "no name asked for";
    click(TextInputViewController::W_OK_BUTTON);
    ASSERT_TRUE(framesUntil([] { return topNotice() != nullptr; }, 10)) << "the player is not told";
    EXPECT_EQ(topNotice()->mLine1, "Your replay could not be saved.");
    EXPECT_EQ(topNotice()->mLine2, "The disk is full: free some space, try again.");
    EXPECT_TRUE(fs::is_empty(mUser + "/Replays")) << "nothing half-made stays";
}

// A disk that is full when the player crosses the flag: the finish is not
// kept, and the player is told that the disk is full, not shown the level
// finished with nothing said. Nothing that was there is lost: once space is
// freed, the next start opens the same database with the progress it held.
TEST_F(SaveFailures, AFinishOnAFullDiskIsToldAndLosesNothingThatWasThere)
{
    const SmallDisk disk(mUser);
    if (!disk.mounted()) {
        GTEST_SKIP() << "a small disk cannot be mounted here (" << disk.whyNot() << ")";
    }
    const std::string database = mUser + "/Zq3.db";
    ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
    const auto level = [&database](const std::string& columns) {
        return firstValue(database, "SELECT " + columns + " FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'");
    };
    ASSERT_EQ(level("TimesPlayed || ' ' || TimesFinished"), "1 0") << "the level's start was not stored";
    ASSERT_TRUE(disk.fill()) << "the disk did not fill";

    TestSupport::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(driveToTheFlag());
    // Every notice of the level end, each closed by its OK (the settings may
    // meet the full disk too).
    std::vector<std::pair<std::string, std::string>> told;
    for (int n = 0; n < 4 && framesUntil([] { return topNotice() != nullptr; }, 900); ++n) {
        told.emplace_back(topNotice()->mLine1, topNotice()->mLine2);
        click(1);
        frames(2);
    }
    const std::pair<std::string, std::string> full("Your progress could not be saved.",
                                                   "The disk is full: free some space on it.");
    EXPECT_NE(std::find(told.begin(), told.end(), full), told.end()) << log.text();
    EXPECT_TRUE(log.has("the finish could not be stored")) << log.text();

    closeAndMakeAnew();
    fs::remove(mUser + "/filler");
    start();
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_MAIN_MENU; }, 900)) << "no main menu";
    EXPECT_FALSE(log.has("could not be used")) << log.text();
    EXPECT_EQ(level("TimesPlayed || ' ' || TimesFinished || ' ' || BestTime"), "1 0 0");
    EXPECT_EQ(TestSupport::progressDatabaseFiles(mUser), std::vector<std::string>{"Zq3.db"});
}

// A best-time ghost the game cannot write: the finish is kept, the ghost is
// not, and the player is told so over the finish, once, rather than finding
// the ghost of an earlier run (or none) racing next time. A full disk is
// named as such.
TEST_F(SaveFailures, ABestTimeGhostThatCannotBeWrittenIsToldOfOnce)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a disk that is full" : "a ghost folder the player cannot write");
        std::optional<SmallDisk> disk;
        std::optional<PlayerRights> player;
        if (full) {
            disk.emplace(mUser);
            if (!disk->mounted()) {
                GTEST_SKIP() << "a small disk cannot be mounted here (" << disk->whyNot() << ")";
            }
        } else {
            fs::create_directories(mUser + "/GhostReplays");
            ASSERT_TRUE(PlayerRights::give(mUser + "/GhostReplays", 0555));
            player.emplace();
            ASSERT_TRUE(player->taken()) << "a player's rights could not be taken";
        }
        TestSupport::LogCapture log;
        ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
        ASSERT_NO_FATAL_FAILURE(driveToTheFlag());
        // The finish is stored as the car crosses; the ghost is written a moment later.
        if (full) {
            ASSERT_TRUE(disk->fill()) << "the disk did not fill";
        }
        std::vector<std::pair<std::string, std::string>> told;
        for (int n = 0; n < 4 && framesUntil([] { return topNotice() != nullptr; }, 900); ++n) {
            told.emplace_back(topNotice()->mLine1, topNotice()->mLine2);
            click(1);
            frames(2);
        }
        const std::pair<std::string, std::string> ghost(
            "Your best-time ghost could not be saved.",
            full ? "The disk is full: free some space on it." : "The game cannot write its ghost files.");
        EXPECT_EQ(std::count(told.begin(), told.end(), ghost), 1) << log.text();
        EXPECT_TRUE(log.has("Best-time ghost not saved: cannot write " + mUser + "/GhostReplays/intro_first_roll"))
            << log.text();
        EXPECT_FALSE(fs::exists(mUser + "/GhostReplays/intro_first_roll.carreplay"));
        EXPECT_EQ(firstValue(mUser + "/Zq3.db",
                             "SELECT TimesFinished FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'"),
                  "1")
            << "the finish itself is kept";
        EXPECT_FALSE(fs::exists(mUser + (full ? "/untold-ghost-disk-full" : "/untold-ghost-cannot-write")))
            << "told: its mark is gone";
        closeAndMakeAnew();
        player.reset();
        disk.reset();
        fs::remove_all(mUser);
        fs::create_directories(mUser);
        ASSERT_TRUE(PlayerRights::give(mUser, 0755));
    }
}

// The suspend file kept as a link to one in a folder the player can neither
// remove nor write it in: each start brings back the place it holds and each
// save fails. The player is told once, at the start that finds it.
TEST_F(SaveFailures, ASuspendFileThatCannotBeRemovedNorWrittenIsToldOfOnce)
{
    {
        PlayerRights player;
        ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
        ASSERT_NO_FATAL_FAILURE(startAndDriveTheFirstLevel());
        closeAndMakeAnew();
    }
    const std::string locked = mFolder.path() + "/locked";
    fs::create_directories(locked);
    fs::rename(mUser + "/restore.bin", locked + "/restore.bin");
    fs::create_symlink(locked + "/restore.bin", mUser + "/restore.bin");
    ASSERT_TRUE(PlayerRights::give(locked + "/restore.bin", 0444));
    ASSERT_TRUE(PlayerRights::give(locked, 0555));
    const std::string suspended = TestSupport::readFileBytes(locked + "/restore.bin");
    ASSERT_FALSE(suspended.empty()) << "the close wrote no suspend file";

    PlayerRights player;
    ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
    TestSupport::LogCapture log;
    start();
    ASSERT_TRUE(framesUntil([] { return topNotice() != nullptr; }, 900)) << "the player is not told";
    EXPECT_EQ(topNotice()->mLine1, "Where you stop cannot be kept.");
    EXPECT_EQ(topNotice()->mLine2, "The game cannot write its file restore.bin.");
    EXPECT_TRUE(log.has("could not remove the suspend file")) << log.text();
    click(1);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_PAUSE_GAME_OVER; }, 10))
        << "the level came back, paused, under the notice";

    // Told once a run: the save that fails next is the log's alone.
    EXPECT_FALSE(controller->saveState());
    frames(10);
    EXPECT_EQ(topId(), static_cast<unsigned>(Plonko::SID_PAUSE_GAME_OVER));
    EXPECT_EQ(TestSupport::readFileBytes(locked + "/restore.bin"), suspended);

    // A start after a game that ended before telling the same: told once, as
    // this run's, not as the last game's beside it.
    closeAndMakeAnew();
    std::ofstream(mUser + "/untold-suspend-cannot-write").close();
    start();
    ASSERT_TRUE(framesUntil([] { return topNotice() != nullptr; }, 900)) << "the player is not told";
    EXPECT_EQ(topNotice()->mLine2, "The game cannot write its file restore.bin.");
    click(1);
    ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_PAUSE_GAME_OVER; }, 10)) << "told twice";
    frames(10);
    EXPECT_EQ(topId(), static_cast<unsigned>(Plonko::SID_PAUSE_GAME_OVER)) << "told twice";
    EXPECT_FALSE(fs::exists(mUser + "/untold-suspend-cannot-write"));
}

// Things of the player's at the names of two notice marks (the last game's
// lock on the progress, the settings this run cannot write): a file with
// text in it, an empty folder, a FIFO, links. The start tells of none of
// them; a settings save that fails is told in its run all the same, though
// its mark cannot be made; and each thing stays as it was.
TEST_F(SaveFailures, WhatThePlayerKeepsAtANoticeMarksNameIsNotToldOfNorRemoved)
{
    const std::vector<std::string> names = {"untold-progress-held", "untold-settings-cannot-write"};
    const std::string elsewhere = mFolder.path() + "/elsewhere";
    const auto marksNames = [this] {
        std::map<std::string, std::string> found = TestSupport::folderEntries(mUser);
        for (auto e = found.begin(); e != found.end();)
            e = e->first.rfind("untold-", 0) == 0 ? std::next(e) : found.erase(e);
        return found;
    };
    bool first = true;
    for (const TestSupport::PlayersEntry& c : TestSupport::playersEntries()) {
        SCOPED_TRACE(c.what);
        if (!first) closeAndMakeAnew();
        first = false;
        fs::remove_all(mUser);
        fs::create_directories(mUser);
        for (const std::string& name : names) c.make(mUser + "/" + name, elsewhere);
        const std::map<std::string, std::string> before = marksNames();
        ASSERT_EQ(before.size(), names.size());

        TestSupport::LogCapture log;
        start();
        ASSERT_TRUE(framesUntil([] { return topId() == Plonko::SID_MAIN_MENU; }, 900)) << "no main menu";
        frames(30);
        EXPECT_EQ(topNotice(), nullptr) << "told: " << (topNotice() != nullptr ? topNotice()->mLine2 : "");
        if (topNotice() != nullptr) click(1);

        GameSettings::saveFailed(GameSettings::SavedFile::Settings);
        ASSERT_TRUE(framesUntil([] { return topNotice() != nullptr; }, 60)) << "the failed save is not told";
        EXPECT_EQ(topNotice()->mLine1, "Your settings could not be saved.");
        click(1);
        frames(10);
        EXPECT_EQ(topNotice(), nullptr) << "told twice";
        EXPECT_TRUE(log.has("something of the player's is there")) << log.text();
        EXPECT_EQ(marksNames(), before) << "changed or removed";
    }
}

} // namespace
} // namespace SaveFailureNoticeTests
