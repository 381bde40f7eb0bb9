// The start-up on a fresh user folder: folders, the seed database, the
// message forwarder, the downloaded text tables walked, the two draw layers.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <sqlite3.h>

#include <SDL.h>

#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/ScreenId.h"
#include "support/ContentMirror.h"
#include "support/HeldDatabase.h"
#include "support/PlayerRights.h"
#include "support/TempFolder.h"

namespace shell {
namespace OneTimeInitTests {
namespace {

using Orvane::ScreenManager;
using Plonko::GameSettings;

// The alerts the player is shown by the start (its first two frames) of the
// shell on the user folder, with the content (the built one unless named).
std::vector<std::string> alertsOfAStart(Plonko3ViewController& controller, const std::string& user,
                                        const std::string& content = PLONKO_TEST_CONTENT_DIR)
{
    GameSettings::UserStoreBasePath = user;
    GameSettings::ContentBasePath = content;
    RecordingServices services;
    controller.setServices(&services);
    controller.drawFrame();
    controller.drawFrame();
    controller.setServices(nullptr);
    std::vector<std::string> alerts;
    for (const std::string& call : services.calls) {
        if (call.rfind("alert ", 0) == 0) alerts.push_back(call);
    }
    return alerts;
}

TEST_F(ShellTest, FirstStartMakesTheFoldersInstallsTheDatabaseAndGoesOnPastAFolderItCannotMake)
{
    TestSupport::TempFolder folder;
    const std::string user = folder.path();
    GameSettings::UserStoreBasePath = user;
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
    std::ofstream(user + "/Cars") << "a file where a folder belongs";
    std::filesystem::create_directories(user + "/Scripts/sub");
    std::ofstream(user + "/Scripts/sub/extra.script") << "TEXT_ID\tEnglish\n";
    std::ofstream(user + "/Scripts/notes.txt") << "x";

    std::vector<std::string> lines;
    Orvane::Log::Sink old = Orvane::Log::setSink([&](Orvane::LogLevel, const std::string& text) { lines.push_back(text); });
    const int launches = GameSettings::LaunchCount;
    controller->drawFrame();
    controller->drawFrame();
    Orvane::Log::setSink(old);

    for (const std::string& name : Plonko3ViewController::userFolderNames()) {
        if (name != "Cars") {
            EXPECT_TRUE(std::filesystem::is_directory(user + "/" + name)) << name;
        }
    }
    auto logged = [&](const std::string& text) {
        for (const std::string& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(logged("could not create directory [Cars] -- full path is [" + user + "/Cars]"));
    EXPECT_TRUE(std::filesystem::exists(user + "/Zq3.db"));
    EXPECT_NE(GameSettings::Database, nullptr) << "the database stays open";
    EXPECT_EQ(GameSettings::LaunchCount, launches + 1);
    EXPECT_NE(controller->getMessageForwarder(), nullptr);
    EXPECT_EQ(ScreenManager::getLayerCount(), 2u);
    EXPECT_TRUE(logged("loadDownloadedScripts - file sub/extra.script"));
    EXPECT_TRUE(logged("loadDownloadedScripts - file notes.txt"));
    EXPECT_FALSE(controller->getGoGame()) << "play waits for the splash";
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), static_cast<unsigned>(Plonko::SID_SPLASH));

    // Message 9 (the splash has finished) starts play on the next frame: no
    // suspend file, so a fresh game with the main menu.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(Orvane::MC_PLATFORM, 9));
    controller->drawFrame();
    controller->drawFrame();
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), static_cast<unsigned>(Plonko::SID_MAIN_MENU));
    GameSettings::closeDatabase();
    GameSettings::UserStoreBasePath.clear();
}

// What the start learns of the machine: with no touch screen (the offscreen
// driver has none) the hints take the desktop's words; at any window scale,
// even one pixel a point, pictures and fonts come from the content's largest
// size, as the window may be made larger at any time.
TEST_F(ShellTest, TheStartTakesTheDesktopsWordsAndTheLargestPictures)
{
    TestSupport::TempFolder folder;
    Plonko::DesktopVariant::setTouchScreen(true);
    DeviceHelpers::setScreenScale(1.0f);
    alertsOfAStart(*controller, folder.path());
    EXPECT_FALSE(Plonko::DesktopVariant::hasTouchScreen());
    EXPECT_EQ(Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform(), Orvane::PlatformManager::PT_HIGH_RES);
    Plonko::DesktopVariant::setTouchScreen(true);
    GameSettings::closeDatabase();
    GameSettings::UserStoreBasePath.clear();
}

// A user folder the game cannot write (here it lies under a plain file, which
// refuses every write as a read-only folder would; root ignores permission
// bits): the player is told which folder, and the bundled levels stay playable.
TEST_F(ShellTest, AUserFolderThatCannotBeWrittenIsNamedInAnAlert)
{
    TestSupport::TempFolder folder;
    std::ofstream(folder.path() + "/plain-file") << "not a folder";
    const std::string user = folder.path() + "/plain-file/user";

    const std::vector<std::string> alerts = alertsOfAStart(*controller, user);
    for (const std::string& call : alerts) {
        EXPECT_NE(call.find(user), std::string::npos) << call;
        EXPECT_NE(call.find("cannot be saved"), std::string::npos) << call;
        EXPECT_NE(call.find("[OK]"), std::string::npos) << call;
    }
    EXPECT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
    ASSERT_NE(GameSettings::Database, nullptr) << "the bundled records are open";
    int levels = 0;
    Plonko::SQLStatement count(GameSettings::Database, "SELECT COUNT(*) FROM LevelInfo");
    if (count.nextRow()) levels = count.columnInt(0);
    EXPECT_GT(levels, 10) << "the level lists have their blocks";
    GameSettings::closeDatabase();
    GameSettings::UserStoreBasePath.clear();
}

// A progress database that cannot be written this once (a folder at its
// temporary name, kept aside by the save that meets it) in a user folder that
// can be written: the alert names the database, not the folder.
TEST_F(ShellTest, ADatabaseThatCannotBeWrittenInAFolderThatCanIsNamedInTheAlert)
{
    TestSupport::TempFolder folder;
    const std::string user = folder.path();
    std::filesystem::create_directories(user + "/Zq3.db.tmp");

    const std::vector<std::string> alerts = alertsOfAStart(*controller, user);
    ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
    EXPECT_NE(alerts[0].find("cannot be saved"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find(user + "/Zq3.db cannot be written"), std::string::npos) << alerts[0];
    EXPECT_EQ(alerts[0].find("the folder"), std::string::npos) << alerts[0];
    GameSettings::closeDatabase();
    GameSettings::UserStoreBasePath.clear();
}

// A progress database the player can read but not write: a copy restored
// read-only, a link to one in a folder the player cannot write, one in a user
// folder the player cannot write. SQLite opens each (the first read-only, the
// others refuse their journal at the first write), so every update would fail.
// The player is told as when no database opens, naming the database, or the
// folder when that is what cannot be written; play goes on with the database
// as it is: not a byte of it changes and nothing is moved aside.
TEST_F(ShellTest, ADatabaseThatCanBeReadButNotWrittenIsNamedInTheAlertAndLeftAsItIs)
{
    namespace fs = std::filesystem;
    using TestSupport::PlayerRights;
    const std::string seed = TestSupport::readFileBytes(std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db");
    ASSERT_FALSE(seed.empty());
    // The built content where the player can read it: the build may lie in a
    // folder only its owner can enter.
    TestSupport::TempFolder installed;
    const std::string content = installed.path() + "/Content";
    ASSERT_TRUE(PlayerRights::readableCopy(PLONKO_TEST_CONTENT_DIR, content));
    ASSERT_EQ(::chmod(installed.path().c_str(), 0755), 0);
    enum class Kind { ReadOnlyFile, LinkIntoLockedFolder, LockedUserFolder };
    struct Case {
        const char* what;
        Kind kind;
    };
    const Case cases[] = {{"a copy restored read-only", Kind::ReadOnlyFile},
                          {"a link to a database in a folder the player cannot write", Kind::LinkIntoLockedFolder},
                          {"a database in a user folder the player cannot write", Kind::LockedUserFolder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        const std::string user = folder.path() + "/user";
        const std::string locked = folder.path() + "/locked";
        fs::create_directories(user);
        fs::create_directories(locked);
        const std::string database = c.kind == Kind::LinkIntoLockedFolder ? locked + "/Zq3.db" : user + "/Zq3.db";
        folder.write(database.substr(folder.path().size() + 1), seed);
        if (c.kind == Kind::LinkIntoLockedFolder) fs::create_symlink(database, user + "/Zq3.db");
        ASSERT_TRUE(PlayerRights::give(folder.path(), 0755));
        ASSERT_TRUE(PlayerRights::give(user, c.kind == Kind::LockedUserFolder ? 0555 : 0755));
        ASSERT_TRUE(PlayerRights::give(locked, 0555));
        ASSERT_TRUE(PlayerRights::give(database, c.kind == Kind::ReadOnlyFile ? 0444 : 0644));
        const std::string named = c.kind == Kind::LockedUserFolder ? "the folder " + user + " cannot be written"
                                                                   : "the progress database " + user +
                                                                         "/Zq3.db cannot be written";

        // Each case a start of its own.
        closeScreens();
        controller = std::make_unique<Plonko3ViewController>(*view, loop, accelerometer, clock);
        controller->awakeFromNib();
        controller->viewDidLoad();
        std::vector<std::string> alerts;
        {
            PlayerRights player;
            ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
            alerts = alertsOfAStart(*controller, user, content);
        }
        EXPECT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
        const std::string alert = alerts.empty() ? std::string() : alerts[0];
        EXPECT_NE(alert.find("cannot be saved"), std::string::npos) << alert;
        EXPECT_NE(alert.find(named), std::string::npos) << alert;
        EXPECT_NE(GameSettings::Database, nullptr);
        if (GameSettings::Database != nullptr) {
            EXPECT_EQ(fs::path(sqlite3_db_filename(GameSettings::Database, "main")), fs::canonical(database))
                << "the player's own database is played";
            Plonko::SQLStatement count(GameSettings::Database, "SELECT COUNT(*) FROM LevelInfo");
            EXPECT_TRUE(count.nextRow() && count.columnInt(0) > 10) << "its levels are listed";
        }
        GameSettings::closeDatabase();

        EXPECT_TRUE(TestSupport::readFileBytes(database) == seed) << "the database is as it was";
        for (const std::string& where : {user, locked}) {
            for (const auto& entry : fs::directory_iterator(where)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name.rfind("Zq3.db", 0) != 0 || name == "Zq3.db") << "beside the database: " << name;
            }
        }
        // Writable again, so that the folder can be removed by a test run as a player.
        fs::permissions(user, fs::perms::owner_all);
        fs::permissions(locked, fs::perms::owner_all);
    }
    GameSettings::UserStoreBasePath.clear();
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
}

// A progress database whose write cannot even begin (SQLite refuses its
// BEGIN) though it reads whole: one whose write-ahead log, restored with it,
// the player cannot write; one another program holds in a write past the
// start's wait. The start's write check counts neither as writable: the
// player is told that progress cannot be saved (why, in the game's words),
// and the database is played as it is, nothing of it written or moved aside.
TEST_F(ShellTest, ADatabaseWhoseWriteCannotBeginIsToldOfAndLeftAsItIs)
{
    namespace fs = std::filesystem;
    using TestSupport::PlayerRights;
    const std::string seed = TestSupport::readFileBytes(std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db");
    ASSERT_FALSE(seed.empty());
    struct Case {
        const char* what;
        bool heldByAnother;
        const char* told;
    };
    const Case cases[] = {{"its write-ahead log cannot be written", false, "cannot be written"},
                          {"another program holds it in a write", true, "is in use by another program"}};
    // The built content where the player can read it, as above.
    TestSupport::TempFolder installed;
    const std::string content = installed.path() + "/Content";
    ASSERT_TRUE(PlayerRights::readableCopy(PLONKO_TEST_CONTENT_DIR, content));
    ASSERT_EQ(::chmod(installed.path().c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        const std::string user = folder.path() + "/user";
        fs::create_directories(user);
        const std::string database = folder.write("user/Zq3.db", seed);
        if (!c.heldByAnother) {
            // Its last change still in the log, as a copy made while the game ran holds it.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            EXPECT_EQ(sqlite3_exec(db,
                                   "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; UPDATE LevelInfo SET "
                                   "BestTime = 41234 WHERE Filename = 'intro_first_roll.scene'",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
            ASSERT_TRUE(fs::exists(database + "-wal"));
            ASSERT_TRUE(PlayerRights::give(database + "-wal", 0444));
            ASSERT_TRUE(PlayerRights::give(database + "-shm", 0644));
        }
        ASSERT_TRUE(PlayerRights::give(folder.path(), 0755));
        ASSERT_TRUE(PlayerRights::give(user, 0755));
        ASSERT_TRUE(PlayerRights::give(database, 0644));
        // The database's own files, and any copy or salvage made of it.
        const auto databaseFiles = [&user] {
            std::map<std::string, std::string> files;
            for (const std::string& name : TestSupport::progressDatabaseFiles(user)) {
                files[name] = TestSupport::readFileBytes(user + "/" + name);
            }
            return files;
        };
        const std::map<std::string, std::string> before = databaseFiles();

        closeScreens();
        controller = std::make_unique<Plonko3ViewController>(*view, loop, accelerometer, clock);
        controller->awakeFromNib();
        controller->viewDidLoad();
        std::vector<std::string> alerts;
        {
            std::optional<TestSupport::HeldDatabase> other;
            if (c.heldByAnother) {
                other.emplace(database, "IMMEDIATE");
                ASSERT_TRUE(other->held());
            }
            PlayerRights player;
            ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
            alerts = alertsOfAStart(*controller, user, content);
        }
        ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
        EXPECT_NE(alerts[0].find("Your progress cannot be saved: the progress database " + database + " " + c.told),
                  std::string::npos)
            << alerts[0];
        ASSERT_NE(GameSettings::Database, nullptr);
        {
            Plonko::SQLStatement best(GameSettings::Database,
                                      "SELECT BestTime FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'");
            EXPECT_TRUE(best.nextRow() && best.columnInt(0) == (c.heldByAnother ? 0 : 41234))
                << "the player's own is played";
        }
        GameSettings::closeDatabase();

        std::map<std::string, std::string> after = databaseFiles();
        // Readers of a write-ahead log mark their place in its index.
        if (!c.heldByAnother) after["Zq3.db-shm"] = before.at("Zq3.db-shm");
        EXPECT_TRUE(after == before) << "the database and its files are as they were";
    }
    GameSettings::UserStoreBasePath.clear();
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
}

// A progress database SQLite cannot open at all (one the player may not
// read) is no damaged one: the alert names it with the system's reason, the
// bundled levels are played, and the file stays as it was, nothing beside it.
TEST_F(ShellTest, ADatabaseThatCannotBeOpenedIsNamedWithTheReasonAndLeftAsItIs)
{
    namespace fs = std::filesystem;
    using TestSupport::PlayerRights;
    TestSupport::TempFolder installed;
    const std::string content = installed.path() + "/Content";
    ASSERT_TRUE(PlayerRights::readableCopy(PLONKO_TEST_CONTENT_DIR, content));
    ASSERT_EQ(::chmod(installed.path().c_str(), 0755), 0);
    TestSupport::TempFolder folder;
    const std::string user = folder.path() + "/user";
    fs::create_directories(user);
    const std::string seed = TestSupport::readFileBytes(std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db");
    const std::string database = folder.write("user/Zq3.db", seed);
    ASSERT_TRUE(PlayerRights::give(folder.path(), 0755));
    ASSERT_TRUE(PlayerRights::give(user, 0755));
    ASSERT_TRUE(PlayerRights::give(database, 0200));

    std::vector<std::string> alerts;
    {
        PlayerRights player;
        ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
        alerts = alertsOfAStart(*controller, user, content);
    }
    ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
    EXPECT_NE(alerts[0].find("Your progress cannot be saved: the progress database " + database +
                             " cannot be opened (Permission denied). You can play, but nothing will be kept."),
              std::string::npos)
        << alerts[0];
    ASSERT_NE(GameSettings::Database, nullptr) << "the bundled records are open";
    EXPECT_EQ(fs::path(sqlite3_db_filename(GameSettings::Database, "main")), fs::canonical(content + "/Data/Zq3.db"));
    GameSettings::closeDatabase();
    EXPECT_EQ(TestSupport::progressDatabaseFiles(user), std::vector<std::string>{"Zq3.db"});
    ASSERT_EQ(::chmod(database.c_str(), 0600), 0);
    EXPECT_TRUE(TestSupport::readFileBytes(database) == seed) << "the database is as it was";
    GameSettings::UserStoreBasePath.clear();
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
}

// A progress database that had to be moved aside for a new one (here one
// that is no database at all, one with a damaged menu table and one with a
// damaged index) is told: where the old one is kept, and what of it came
// along: everything only when every row did.
TEST_F(ShellTest, ADatabaseMovedAsideIsToldWithWhereItIsKept)
{
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* told;
    } cases[] = {{"no database", "; none of it could be read or carried into the new one."},
                 {"a damaged menu table",
                  "; not all of it could be carried into the new one: all of its main menu blocks could not be read "
                  "or carried."},
                 {"a damaged index", "; everything in it was carried into the new one."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder folder;
        const std::string database = folder.path() + "/Zq3.db";
        if (std::string(c.what) == "no database") {
            folder.write("Zq3.db", "the player's notes, not a database");
        } else {
            fs::copy_file(std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db", database);
            TestSupport::garbleTablePage(database, std::string(c.what) == "a damaged index"
                                                       ? "sqlite_autoindex_LevelInfo_1"
                                                       : "MainMenuInfo");
        }
        // A start of its own.
        closeScreens();
        controller = std::make_unique<Plonko3ViewController>(*view, loop, accelerometer, clock);
        controller->awakeFromNib();
        controller->viewDidLoad();
        const std::vector<std::string> alerts = alertsOfAStart(*controller, folder.path());
        ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().rfind("Zq3.db.backup-", 0) == 0) kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(alerts[0].find("Your progress database could not be used as it was, so the game started a new one. "
                                 "The old one is kept as " + kept[0] + c.told),
                  std::string::npos)
            << alerts[0];
        GameSettings::closeDatabase();
    }
    GameSettings::UserStoreBasePath.clear();
}

// Without the game's text table every caption would be a bare key: the
// player is told which file is missing and the game closes instead of
// starting on screens it cannot label.
TEST_F(ShellTest, AMissingTextTableRefusesTheStartWithAnAlertNamingIt)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(TestSupport::mirrorContentWithout(PLONKO_TEST_CONTENT_DIR, folder.path() + "/Content",
                                                  {"Script/Zq3.txt"}));
    std::filesystem::create_directories(folder.path() + "/user");
    GameSettings::UserStoreBasePath = folder.path() + "/user";
    GameSettings::ContentBasePath = folder.path() + "/Content";
    RecordingServices services;
    controller->setServices(&services);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    controller->drawFrame();
    controller->drawFrame();

    int alerts = 0;
    for (const std::string& call : services.calls) {
        if (call.rfind("alert ", 0) != 0) continue;
        ++alerts;
        EXPECT_NE(call.find(folder.path() + "/Content/Script/Zq3.txt"), std::string::npos) << call;
        EXPECT_NE(call.find("[OK]"), std::string::npos) << call;
    }
    EXPECT_EQ(alerts, 1) << ::testing::PrintToString(services.calls);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0) << "no splash, no menu";
    SDL_Event event{};
    EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1) << "the game closes";
    controller->setServices(nullptr);
    GameSettings::closeDatabase();
    GameSettings::UserStoreBasePath.clear();
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
}

} // namespace
} // namespace OneTimeInitTests
} // namespace shell
