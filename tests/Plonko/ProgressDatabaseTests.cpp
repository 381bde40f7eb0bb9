// The progress database: open, version, scripts, row counts, and bringing a
// player's copy up to the seed's version.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"
#include "Plonko/GameSettings.h"
#include "Plonko/ProgressTransaction.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/UntoldSalvage.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "support/HeldDatabase.h"
#include "support/LogCapture.h"
#include "support/PlayerRights.h"
#include "support/PlayersEntries.h"
#include "support/ScopedEnv.h"
#include "support/ShellCommand.h"

namespace ProgressDatabaseTests {

using Plonko::GameSettings;
using TestSupport::execOn;
using TestSupport::queryOn;
namespace fs = std::filesystem;

namespace {

class ProgressDatabase : public ::testing::Test {
protected:
    void TearDown() override { GameSettings::closeDatabase(); }

    // A database made from the seed's version-1 sources, as an older game left it.
    void makeVersion1(const std::string& path)
    {
        for (const char* source : {"sql/schema.sql", "sql/seed.sql"}) {
            std::ifstream in(TestSupport::contentSourcePath(source));
            const std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(sql.empty()) << source;
            execOn(path, sql);
        }
    }

    // Files of the folder whose names start with the prefix.
    std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) out.push_back(entry.path().string());
        }
        return out;
    }

    TestSupport::TempFolder folder;
};

TEST_F(ProgressDatabase, OpenFailureReportsAndLeavesNoHandle)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameSettings::openDatabase(folder.file("missing.db"), SQLITE_OPEN_READWRITE));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't open database: "), std::string::npos);
    EXPECT_EQ(GameSettings::Database, nullptr);
}

TEST_F(ProgressDatabase, VersionIsMinusOneWithoutTheInfoTable)
{
    execOn(folder.file("a.db"), "CREATE TABLE Other (x INTEGER)");
    ASSERT_TRUE(GameSettings::openDatabase(folder.file("a.db"), SQLITE_OPEN_READWRITE));
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameSettings::getDatabaseVersion(), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Database error: "), std::string::npos);

    execOn(folder.file("a.db"), "CREATE TABLE DatabaseInfo (Version INTEGER)");
    EXPECT_EQ(GameSettings::getDatabaseVersion(), -1); // no row
    execOn(folder.file("a.db"), "INSERT INTO DatabaseInfo VALUES (7)");
    EXPECT_EQ(GameSettings::getDatabaseVersion(), 7);
}

TEST_F(ProgressDatabase, RowCounts)
{
    execOn(folder.file("a.db"), "CREATE TABLE T (name TEXT); INSERT INTO T VALUES ('a'), ('b'), ('it''s');");
    ASSERT_TRUE(GameSettings::openDatabase(folder.file("a.db"), SQLITE_OPEN_READWRITE));
    EXPECT_EQ(GameSettings::getRowCountForQuery("SELECT * FROM T"), 3);
    EXPECT_EQ(GameSettings::getRowCountForQuery("SELECT * FROM T WHERE name = 'zzz'"), 0);
    EXPECT_EQ(GameSettings::getRowCountForQuery("SELECT * FROM T WHERE name = ?", {"it's"}), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameSettings::getRowCountForQuery("SELEKT nonsense"), 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(ProgressDatabase, AScriptIsAppliedWholeOrNotAtAll)
{
    execOn(folder.file("a.db"), "CREATE TABLE T (n INTEGER)");
    ASSERT_TRUE(GameSettings::openDatabase(folder.file("a.db"), SQLITE_OPEN_READWRITE));

    const std::string good = folder.write("good.sql", "INSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(GameSettings::runSQL(good));
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_NE(echoed.find(" -- GameSettings::runSQL() contents are:\n---\nINSERT INTO T VALUES (1);"), std::string::npos);
    EXPECT_EQ(queryOn(folder.file("a.db"), "SELECT count(*) FROM T"), "2");

    // The third statement fails: the first two do not stay.
    const std::string bad = folder.write(
        "bad.sql", "INSERT INTO T VALUES (3);\nINSERT INTO T VALUES (4);\nINSERT INTO Missing VALUES (5);\n");
    bool ran = true;
    const std::string logged = TestSupport::loggedBy([&] { ran = GameSettings::runSQL(bad); });
    EXPECT_NE(logged.find("ERROR no such table: Missing"), std::string::npos) << logged;
    EXPECT_FALSE(ran);
    EXPECT_EQ(queryOn(folder.file("a.db"), "SELECT count(*) FROM T"), "2");

    // A script may not end the transaction it runs in.
    const std::string commits = folder.write("commit.sql", "INSERT INTO T VALUES (6);\nCOMMIT;\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameSettings::runSQL(commits));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(queryOn(folder.file("a.db"), "SELECT count(*) FROM T"), "2");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameSettings::runSQL(folder.file("absent.sql")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(queryOn(folder.file("a.db"), "SELECT count(*) FROM T"), "2");
}

class StartUp : public ProgressDatabase {
protected:
    void SetUp() override
    {
        GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        fs::create_directories(folder.file("user"));
        GameSettings::UserStoreBasePath = folder.file("user");
        userCopy = folder.file("user/Zq3.db");
        seedVersion = std::stoi(queryOn(TestSupport::seedDatabasePath(), "SELECT Version FROM DatabaseInfo"));
    }

    // A content folder of the test's own: the real seed raised to `version`
    // by the real scripts plus the given ones.
    void makeContent(int version, const std::vector<std::pair<std::string, std::string>>& extraScripts)
    {
        const std::string content = folder.file("content");
        fs::create_directories(content + "/Data");
        fs::copy(PLONKO_TEST_CONTENT_DIR "/UpdateScripts", content + "/UpdateScripts");
        fs::copy_file(TestSupport::seedDatabasePath(), content + "/Data/Zq3.db");
        execOn(content + "/Data/Zq3.db", "UPDATE DatabaseInfo SET Version = " + std::to_string(version));
        for (const auto& script : extraScripts) {
            std::ofstream(content + "/UpdateScripts/" + script.first) << script.second;
        }
        GameSettings::ContentBasePath = content;
    }

    // A player's copy with a best time of 41234 on spiral.scene: of version
    // 1 (olderCopy) or the seed's, with content whose next upgrade fails
    // (failedUpgrade) or the built content.
    void makePlayersCopy(const std::string& path, bool olderCopy, bool failedUpgrade)
    {
        GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        if (failedUpgrade) {
            makeContent(seedVersion + 1, {{"db_update_" + std::to_string(seedVersion) + "_" +
                                               std::to_string(seedVersion + 1) + ".sql",
                                           "INSERT INTO Nowhere VALUES (1);\n"}});
        }
        if (olderCopy) {
            makeVersion1(path);
        } else {
            fs::copy_file(TestSupport::seedDatabasePath(), path);
        }
        execOn(path, "UPDATE LevelInfo SET BestTime = 41234 WHERE Filename = 'spiral.scene'");
    }

    bool prepare()
    {
        log.clear();
        Orvane::Log::Sink old = Orvane::Log::setSink(
            [this](Orvane::LogLevel, const std::string& text) { log += text + "\n"; });
        const bool ok = GameSettings::prepareProgressDatabase();
        Orvane::Log::setSink(old);
        return ok;
    }

    std::string userCopy;
    int seedVersion = 0;
    std::string log;
};

TEST_F(StartUp, AFirstStartCopiesTheSeedWritable)
{
    // Even from a read-only bundle, the player's copy can be written.
    makeContent(seedVersion, {});
    fs::permissions(GameSettings::ContentBasePath + "/Data/Zq3.db", fs::perms::owner_read,
                    fs::perm_options::replace);
    ASSERT_TRUE(prepare()) << log;
    EXPECT_NE(fs::status(userCopy).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(GameSettings::getDatabaseVersion(), seedVersion);
    EXPECT_TRUE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 3));
    EXPECT_EQ(queryOn(userCopy, "SELECT TimesPlayed FROM LevelInfo WHERE Filename = 'spiral.scene'"), "3");
}

TEST_F(StartUp, AnOlderCopyIsUpgradedAndKeepsItsProgress)
{
    makeVersion1(userCopy);
    execOn(userCopy, "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 2 WHERE Filename = 'spiral.scene';"
                     "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_FLIPPER_NAME';");
    ASSERT_EQ(queryOn(userCopy, "SELECT Version FROM DatabaseInfo"), "1");

    ASSERT_TRUE(prepare()) << log;
    EXPECT_NE(log.find(" userDB is version [1],  bundleDB is version [" + std::to_string(seedVersion) + "]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("attempting to run update script: " + GameSettings::ContentBasePath +
                       "/UpdateScripts/db_update_1_2.sql"),
              std::string::npos);
    EXPECT_EQ(GameSettings::getDatabaseVersion(), seedVersion);
    EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234);
    EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::NoBrakesFinishes), 0);
    EXPECT_EQ(queryOn(userCopy, "SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_FLIPPER_NAME'"), "100.0");
    // The upgraded copy has every table and row the seed has.
    EXPECT_EQ(queryOn(userCopy, "SELECT count(*) FROM Achievements"),
              queryOn(TestSupport::seedDatabasePath(), "SELECT count(*) FROM Achievements"));
    EXPECT_TRUE(filesStartingWith(folder.file("user"), "Zq3.db.backup").empty());
}

TEST_F(StartUp, AnUnreadableCopyIsMovedAsideNotDeleted)
{
    const std::string garbage = "this is not a database, but it is the player's file\n";
    std::ofstream(userCopy) << garbage;
    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(GameSettings::getDatabaseVersion(), seedVersion);
    const auto backups = filesStartingWith(folder.file("user"), "Zq3.db.backup-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::readFileBytes(backups[0]), garbage);
    EXPECT_TRUE(GameSettings::databaseNothingCarried()) << "nothing of it read, as the start says";

    // A second bad copy on the same second gets a name of its own.
    GameSettings::closeDatabase();
    std::ofstream(userCopy) << "again";
    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(filesStartingWith(folder.file("user"), "Zq3.db.backup-").size(), 2u);
}

// A damaged copy the player keeps as a link (on another disk, in a sync
// folder) is made anew where the link leads: the link stays, the new
// database takes the file's place, and the old one is kept beside the file.
TEST_F(StartUp, ADamagedCopyKeptAsALinkIsMadeAnewWhereTheLinkLeads)
{
    fs::create_directories(folder.file("elsewhere"));
    const std::string copy = folder.file("elsewhere/progress.db");
    makePlayersCopy(copy, false, false);
    ASSERT_TRUE(TestSupport::garblePage(copy, TestSupport::rootPageOf(copy, "sqlite_autoindex_LevelInfo_1")));
    const std::string damaged = TestSupport::readFileBytes(copy);
    fs::create_symlink(copy, userCopy);

    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234) << log;
    GameSettings::closeDatabase();
    EXPECT_EQ(fs::read_symlink(userCopy), copy);
    const std::vector<std::string> kept = filesStartingWith(folder.file("elsewhere"), "progress.db.backup-");
    ASSERT_EQ(kept.size(), 1u) << log;
    EXPECT_EQ(GameSettings::databaseKeptAs(), kept[0]);
    EXPECT_EQ(TestSupport::readFileBytes(kept[0]), damaged);
    EXPECT_EQ(queryOn(copy, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(TestSupport::progressDatabaseFiles(folder.file("user")),
              (std::vector<std::string>{"Zq3.db", Plonko::UntoldSalvage::fileName()}));
}

TEST_F(StartUp, AFailedUpgradeStopsMovesTheCopyAsideAndCarriesTheProgress)
{
    makeContent(seedVersion + 2,
                {{"db_update_" + std::to_string(seedVersion) + "_" + std::to_string(seedVersion + 1) + ".sql",
                  "CREATE TABLE Extra (n INTEGER);\nINSERT INTO Nowhere VALUES (1);\n"}});
    makeVersion1(userCopy);
    execOn(userCopy,
           "UPDATE LevelInfo SET BestTime = 41234, TimesPlayed = 9, TimesFinished = 4 WHERE Filename = 'spiral.scene';"
           "UPDATE LevelPackInfo SET Unlocked = 1;"
           "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_FLIPPER_NAME';"
           "INSERT INTO SavedReplaysInfo (Name, ID, LevelName) VALUES ('My run', 'r1', 'spiral.scene');"
           "INSERT INTO CarMaterialInfo (Filename, BuiltIn, Editable) VALUES ('mine.png', 0, 1);"
           "INSERT INTO LevelInfo (Name, Filename, BestTime, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
           "  VALUES ('L_PACK', 'fromapack.scene', 5000, 3, 2, 1, 'extra');"
           "ALTER TABLE LevelInfo ADD COLUMN OldOnly INTEGER;");
    const std::string seedName = queryOn(userCopy, "SELECT Name FROM LevelInfo WHERE Filename = 'spiral.scene'");
    execOn(GameSettings::ContentBasePath + "/Data/Zq3.db",
           "UPDATE LevelInfo SET Name = 'NEW_NAME' WHERE Filename = 'spiral.scene'");

    ASSERT_TRUE(prepare()) << log;
    // The next script was never tried.
    EXPECT_EQ(log.find("db_update_" + std::to_string(seedVersion + 1)), std::string::npos) << log;
    EXPECT_EQ(GameSettings::getDatabaseVersion(), seedVersion + 2);

    // The player's copy is kept, as far as it got: the good scripts in, the
    // failed one not at all.
    const auto backups = filesStartingWith(folder.file("user"), "Zq3.db.backup-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(queryOn(backups[0], "SELECT Version FROM DatabaseInfo"), std::to_string(seedVersion));
    EXPECT_EQ(queryOn(backups[0], "SELECT BestTime FROM LevelInfo WHERE Filename = 'spiral.scene'"), "41234");
    EXPECT_EQ(queryOn(backups[0], "SELECT count(*) FROM sqlite_master WHERE name = 'Extra'"), "0");

    // The progress goes on in the new database; its content is the new seed's.
    EXPECT_EQ(queryOn(userCopy, "SELECT Name || '/' || BestTime || '/' || TimesPlayed || '/' || TimesFinished"
                                " FROM LevelInfo WHERE Filename = 'spiral.scene'"),
              "NEW_NAME/41234/9/4");
    EXPECT_NE(seedName, "NEW_NAME");
    EXPECT_EQ(queryOn(userCopy, "SELECT min(Unlocked) FROM LevelPackInfo"), "1");
    EXPECT_EQ(queryOn(userCopy, "SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_FLIPPER_NAME'"), "100.0");
    EXPECT_EQ(queryOn(userCopy, "SELECT Name || LevelName FROM SavedReplaysInfo WHERE ID = 'r1'"),
              "My runspiral.scene");
    EXPECT_EQ(queryOn(userCopy, "SELECT Editable FROM CarMaterialInfo WHERE Filename = 'mine.png'"), "1");
    EXPECT_EQ(queryOn(userCopy, "SELECT BestTime FROM LevelInfo WHERE Filename = 'fromapack.scene'"), "5000");
    EXPECT_EQ(queryOn(userCopy, "SELECT count(*) FROM Achievements"),
              queryOn(TestSupport::seedDatabasePath(), "SELECT count(*) FROM Achievements"));
    EXPECT_NE(log.find("column OldOnly of LevelInfo was not carried"), std::string::npos) << log;
    // A column of nothing but NULLs held nothing to lose: every row came.
    EXPECT_FALSE(GameSettings::databaseNothingCarried());
    EXPECT_TRUE(GameSettings::databaseRowsLost().empty()) << log;
    EXPECT_EQ(GameSettings::getRowCountForQuery("PRAGMA database_list"), 1) << "the kept copy is let go";
}

TEST_F(StartUp, AMissingUpgradeScriptCountsAsAFailure)
{
    makeContent(seedVersion + 1, {});
    makeVersion1(userCopy);
    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(GameSettings::getDatabaseVersion(), seedVersion + 1);
    EXPECT_EQ(filesStartingWith(folder.file("user"), "Zq3.db.backup-").size(), 1u);
}

TEST_F(StartUp, AnUnreadableSeedLeavesThePlayersCopyAlone)
{
    makeContent(seedVersion, {});
    std::ofstream(GameSettings::ContentBasePath + "/Data/Zq3.db", std::ios::trunc) << "broken seed";
    makeVersion1(userCopy);
    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(GameSettings::getDatabaseVersion(), 1);
    EXPECT_TRUE(filesStartingWith(folder.file("user"), "Zq3.db.backup-").empty());
}

TEST_F(StartUp, ANewerCopyIsLeftAsItIs)
{
    fs::copy_file(TestSupport::seedDatabasePath(), userCopy);
    execOn(userCopy, "UPDATE DatabaseInfo SET Version = 99");
    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(GameSettings::getDatabaseVersion(), 99);
}

// Another program's lock during play (here a connection of the test's own,
// let go from the game's log as soon as the game says it waits, where a step
// asks): a lock held past the wait fails that write after one wait, told
// once; while it stays held, the writes and reads after it fail at once,
// with no second wait and no second notice. Once it has gone and a write has
// landed, the next lock is waited for again, and a brief one is waited out.
TEST_F(ProgressDatabase, ALockPastTheWaitIsWaitedForOnceUntilAWriteLandsAgain)
{
    const std::string path = folder.file("held.db");
    fs::copy_file(TestSupport::seedDatabasePath(), path);
    ASSERT_TRUE(GameSettings::openDatabase(path, SQLITE_OPEN_READWRITE));
    ASSERT_TRUE(GameSettings::databaseCanBeWritten());
    std::vector<GameSettings::SaveFailure> told;
    GameSettings::setSaveFailedNotice([&told](GameSettings::SavedFile, GameSettings::SaveFailure why) {
        told.push_back(why);
    });
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    int waits = 0;
    bool letGoWhenWaited = false;
    const Orvane::Log::Sink old = Orvane::Log::setSink([&](Orvane::LogLevel, const std::string& text) {
        if (text.find("is held by another program: waiting") == std::string::npos) return;
        ++waits;
        if (letGoWhenWaited) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    const auto played = [](int times) {
        return GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, times);
    };

    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(played(1));
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(played(2)) << "written while held";
    EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 0);
    EXPECT_EQ(waits, 1) << "a later statement waits again for the same lock";
    EXPECT_EQ(told, std::vector<GameSettings::SaveFailure>{GameSettings::SaveFailure::Held});

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(played(3)) << "the lock has gone";
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    letGoWhenWaited = true;
    EXPECT_TRUE(played(4)) << "a brief lock after a landed write is not waited for";
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(told.size(), 1u);

    Orvane::Log::setSink(old);
    GameSettings::setSaveFailedNotice(nullptr);
    sqlite3_close(other);
    GameSettings::closeDatabase();
    EXPECT_EQ(queryOn(path, "SELECT TimesPlayed FROM LevelInfo WHERE Filename = 'spiral.scene'"), "4");
}

// A lock kept on after a wait ran out stays given up for however long it is
// kept: a statement made more than two waits later (a read and a write) fails
// at once, with no second wait (the game would stand still again) and no
// second notice. Only the log's word that a wait begins is counted, never
// the clock, which a loaded machine stretches.
TEST_F(ProgressDatabase, ALockKeptLongAfterAWaitRanOutIsNotWaitedForAgain)
{
    const std::string path = folder.file("held.db");
    fs::copy_file(TestSupport::seedDatabasePath(), path);
    const double waitSeconds = 0.2;
    TestSupport::ScopedEnv wait("PLONKO_HELD_DATABASE_WAIT", std::to_string(waitSeconds));
    ASSERT_TRUE(GameSettings::openDatabase(path, SQLITE_OPEN_READWRITE));
    std::vector<GameSettings::SaveFailure> told;
    GameSettings::setSaveFailedNotice([&told](GameSettings::SavedFile, GameSettings::SaveFailure why) {
        told.push_back(why);
    });
    int waits = 0;
    const Orvane::Log::Sink old = Orvane::Log::setSink([&waits](Orvane::LogLevel, const std::string& text) {
        if (text.find("is held by another program: waiting") != std::string::npos) ++waits;
    });
    TestSupport::HeldDatabase other(path, "EXCLUSIVE");
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 1));
    ASSERT_EQ(waits, 1);
    const auto ranOut = std::chrono::steady_clock::now();

    const struct {
        const char* what;
        std::function<bool()> statement;
    } cases[] = {
        {"a write", [] { return GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 2); }},
        {"a read", [] { return GameSettings::getRowCountForQuery("SELECT * FROM LevelInfo") > 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // More than two waits since the one that ran out (at least; a slow machine only adds to it).
        while (std::chrono::steady_clock::now() - ranOut < std::chrono::duration<double>(3 * waitSeconds))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(c.statement()) << "the lock is still held";
        EXPECT_EQ(waits, 1) << "waited for the same lock again";
    }
    EXPECT_EQ(told, std::vector<GameSettings::SaveFailure>{GameSettings::SaveFailure::Held});

    Orvane::Log::setSink(old);
    GameSettings::setSaveFailedNotice(nullptr);
    EXPECT_TRUE(other.end());
    GameSettings::closeDatabase();
}

// The wait for another program's lock is the configuration's
// held_database_wait (seconds) where it is a number of seconds from a
// millisecond up to an hour; else the few seconds of its own, with a word in
// the log: a wait too small to wait is refused as 0 is.
TEST_F(ProgressDatabase, TheWaitForALockIsTheConfigurationsWhereItIsOne)
{
    const std::string path = folder.file("held.db");
    fs::copy_file(TestSupport::seedDatabasePath(), path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const struct {
        const char* value;
        const char* waited;
        bool refused;
        bool inFile;  // the configuration file's, in quotes to keep its blanks; else the environment's
    } cases[] = {{"0.5", "after 500 ms", false, false},     {"0.001", "after 1 ms", false, false},
                 {"nonsense", "after 3000 ms", true, false}, {"7200", "after 3000 ms", true, false},
                 {"0", "after 3000 ms", true, false},        {"0.0001", "after 3000 ms", true, false},
                 {"1e-9", "after 3000 ms", true, false},     {"0x10", "after 3000 ms", true, false},
                 {" 0.2 ", "after 200 ms", false, false},    {" 0.2 ", "after 200 ms", false, true}};
    GameSettings::UserStoreBasePath = folder.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.value + (c.inFile ? "' in the file" : "' in the environment"));
        fs::remove(folder.file("plonko.conf"));
        if (c.inFile) std::ofstream(folder.file("plonko.conf")) << "held_database_wait = \"" << c.value << "\"\n";
        std::optional<TestSupport::ScopedEnv> wait;
        if (!c.inFile) wait.emplace("PLONKO_HELD_DATABASE_WAIT", c.value);
        ASSERT_TRUE(GameSettings::openDatabase(path, SQLITE_OPEN_READWRITE));
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::string log;
        const Orvane::Log::Sink old =
            Orvane::Log::setSink([&log](Orvane::LogLevel, const std::string& text) { log += text + "\n"; });
        EXPECT_FALSE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 1));
        Orvane::Log::setSink(old);
        EXPECT_NE(log.find(std::string("is still held by another program ") + c.waited), std::string::npos) << log;
        EXPECT_EQ(log.find("held_database_wait = " + std::string(c.value) + " is no number of seconds") !=
                      std::string::npos,
                  c.refused)
            << log;
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        GameSettings::closeDatabase();
    }
    sqlite3_close(other);
    GameSettings::UserStoreBasePath.clear();
}

TEST_F(ProgressDatabase, AStepThatFailsIsAnErrorNotTheLastRow)
{
    const std::string path = folder.file("a.db");
    makeVersion1(path);
    execOn(path, "UPDATE LevelInfo SET BestTime = 41234 WHERE Filename = 'spiral.scene'");
    TestSupport::garbleTablePage(path, "LevelInfo");
    ASSERT_TRUE(GameSettings::openDatabase(path, SQLITE_OPEN_READWRITE));

    testing::internal::CaptureStderr();
    {
        Plonko::SQLStatement st(GameSettings::Database, "SELECT BestTime FROM LevelInfo");
        ASSERT_TRUE(st.isPrepared());
        EXPECT_FALSE(st.nextRow());
        EXPECT_TRUE(st.failed());
        EXPECT_NE(st.getLastResult() & 0xFF, SQLITE_DONE);
    }
    // A best time that cannot be read is not taken for "none yet", and a
    // count that cannot be read is not restarted at 1.
    EXPECT_FALSE(GameSettings::updateLevelFieldWithLowerNumber("spiral.scene", QuivoConstant::BestTime, 99999.0f));
    EXPECT_EQ(GameSettings::incLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed), 0);
    EXPECT_FALSE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 1));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Database error: database disk image is malformed"), std::string::npos) << out;

    // A healthy table still reads to its end without an error.
    Plonko::SQLStatement st(GameSettings::Database, "SELECT Version FROM DatabaseInfo");
    EXPECT_TRUE(st.nextRow());
    EXPECT_FALSE(st.nextRow());
    EXPECT_FALSE(st.failed());
}

TEST_F(StartUp, ACopyWithADamagedTableIsMovedAsideAtStart)
{
    fs::copy_file(TestSupport::seedDatabasePath(), userCopy);
    TestSupport::garbleTablePage(userCopy, "LevelInfo");
    const std::string damaged = TestSupport::readFileBytes(userCopy);
    // Only the version is read at open, and it reads fine.
    ASSERT_EQ(queryOn(userCopy, "SELECT Version FROM DatabaseInfo"), std::to_string(seedVersion));

    ASSERT_TRUE(prepare()) << log;
    EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
    const auto backups = filesStartingWith(folder.file("user"), "Zq3.db.backup-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::readFileBytes(backups[0]), damaged);
    EXPECT_EQ(queryOn(userCopy, "PRAGMA quick_check"), "ok");
    EXPECT_TRUE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 3));
}

// The damaged copy is replaced by the seed, and every row of it that still
// reads goes on, of every table: the progress, and a downloaded pack's
// level, car, menu block and brushes (here 300 of them, over several
// pages). A damaged page costs its own rows only, known from the file's
// bytes: the rows before and after it come, in their order, and the rows
// the seed has too are not doubled. What was lost is listed, table by
// table: part of one, all of one whose every page lies below the damaged
// one, or nothing when the damage was to an index only.
TEST_F(StartUp, EveryRowThatStillReadsIsCarriedOutOfADamagedCopyAndWhatWasLostIsListed)
{
    const std::string packRows =
        "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 4 WHERE Filename = 'spiral.scene';"
        "UPDATE LevelPackInfo SET Unlocked = 1;"
        "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_FLIPPER_NAME';"
        "INSERT INTO LevelPackInfo (PackName, StarsRequired, Unlocked) VALUES ('e_extra', 0, 1);"
        "INSERT INTO LevelInfo (Name, Filename, BestTime, OneStarTime, TwoStarTime, ThreeStarTime, PackName)"
        "  VALUES ('L_EXTRA', 'extra_one.scene', 5000, 3, 2, 1, 'e_extra');"
        "INSERT INTO CarInfo (Filename) VALUES ('packcar.car');"
        "INSERT INTO MainMenuInfo (Column, Priority, ID, Name, Data, Color) VALUES (11, 9, 12, 'PACK_EXTRA', "
        "'e_extra', NULL);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
        "  INSERT INTO BrushInfo (rowid, TextureFilename, IconFilename, Opacity, Steps)"
        "  SELECT 6 + i * $spread, printf('pack_brush_%03d.png', i), printf('pack_brush_%03d_icon.png', i), 0.5, 3 "
        "  FROM n;";
    const auto leaf = [](int which) {
        return [which](const std::string& path) {
            const std::vector<int> leaves = TestSupport::leafPagesOf(path, "BrushInfo");
            return leaves.at(which < 0 ? leaves.size() - 1 : static_cast<std::size_t>(which));
        };
    };
    const auto root = [](const char* table) {
        return [table](const std::string& path) { return TestSupport::rootPageOf(path, table); };
    };
    const struct {
        const char* what;
        std::function<int(const std::string&)> page;
        std::vector<GameSettings::LostRows> lost;
        // How far apart the pack's brushes' rowids lie: 1 as a pack's
        // rows come, or so far that a seek past damage must leap.
        long long spread = 1;
    } cases[] = {
        {"an index of the levels", root("sqlite_autoindex_LevelInfo_1"), {}},
        {"the brushes' first leaf", leaf(0), {{"BrushInfo", false}}},
        {"a leaf amid the brushes", leaf(2), {{"BrushInfo", false}}},
        {"a leaf amid brushes whose rowids lie far apart", leaf(2), {{"BrushInfo", false}}, 30000000000000000LL},
        {"the brushes' last leaf", leaf(-1), {{"BrushInfo", false}}},
        {"the page above every leaf of the brushes", root("BrushInfo"), {{"BrushInfo", true}}},
        {"the menu's one page", root("MainMenuInfo"), {{"MainMenuInfo", true}}},
        {"the levels' one page", root("LevelInfo"), {{"LevelInfo", true}}},
    };
    const std::string seedBrushes = queryOn(TestSupport::seedDatabasePath(),
                                            "SELECT group_concat(TextureFilename) FROM (SELECT TextureFilename "
                                            "FROM BrushInfo ORDER BY rowid)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(userCopy);
        for (const std::string& backup : filesStartingWith(folder.file("user"), "Zq3.db.backup-")) fs::remove(backup);
        fs::copy_file(TestSupport::seedDatabasePath(), userCopy);
        std::string rows = packRows;
        rows.replace(rows.find("$spread"), 7, std::to_string(c.spread));
        execOn(userCopy, rows);
        const int page = c.page(userCopy);
        // The brushes that page holds, and so the ones that come: the seed's, then the pack's left.
        const std::vector<int> brushLeaves = TestSupport::leafPagesOf(userCopy, "BrushInfo");
        const std::vector<std::int64_t> onPage =
            std::find(brushLeaves.begin(), brushLeaves.end(), page) != brushLeaves.end()
                ? TestSupport::rowidsOnLeaf(userCopy, page)
                : std::vector<std::int64_t>();
        const bool allBrushesLost = !c.lost.empty() && c.lost[0].table == "BrushInfo" && c.lost[0].all;
        std::string brushes = seedBrushes;
        std::istringstream packBrushes(queryOn(
            userCopy, "SELECT group_concat(rowid || ' ' || TextureFilename, ' ') FROM (SELECT rowid, TextureFilename "
                      "FROM BrushInfo WHERE TextureFilename LIKE 'pack!_%' ESCAPE '!' ORDER BY rowid)"));
        ASSERT_GE(brushLeaves.size(), 4u);
        std::int64_t rowid = 0;
        for (std::string name; packBrushes >> rowid >> name;) {
            if (!allBrushesLost && std::find(onPage.begin(), onPage.end(), rowid) == onPage.end())
                brushes += "," + name;
        }
        ASSERT_TRUE(TestSupport::garblePage(userCopy, page));

        ASSERT_TRUE(prepare()) << log;
        EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
        const std::vector<std::string> kept = filesStartingWith(folder.file("user"), "Zq3.db.backup-");
        ASSERT_EQ(kept.size(), 1u) << "the damaged copy is kept";
        // For the start to tell the player where, and what did not come.
        EXPECT_EQ(GameSettings::databaseKeptAs(), kept[0]);
        EXPECT_FALSE(GameSettings::databaseNothingCarried());
        std::vector<std::pair<std::string, bool>> lost;
        for (const GameSettings::LostRows& l : GameSettings::databaseRowsLost()) lost.emplace_back(l.table, l.all);
        std::vector<std::pair<std::string, bool>> expectedLost;
        for (const GameSettings::LostRows& l : c.lost) expectedLost.emplace_back(l.table, l.all);
        EXPECT_EQ(lost, expectedLost) << log;
        EXPECT_EQ(queryOn(userCopy, "PRAGMA quick_check"), "ok");

        const bool levelsLost = !c.lost.empty() && c.lost[0].table == "LevelInfo";
        EXPECT_EQ(queryOn(userCopy, "SELECT BestTime || '/' || TimesFinished FROM LevelInfo WHERE Filename = "
                                    "'spiral.scene'"),
                  levelsLost ? "0/0" : "41234/4");
        EXPECT_EQ(queryOn(userCopy, "SELECT BestTime FROM LevelInfo WHERE Filename = 'extra_one.scene'"),
                  levelsLost ? "" : "5000");
        EXPECT_EQ(queryOn(userCopy, "SELECT min(Unlocked) || '/' || count(*) FROM LevelPackInfo"), "1/5");
        EXPECT_EQ(queryOn(userCopy, "SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_FLIPPER_NAME'"), "100.0");
        EXPECT_EQ(queryOn(userCopy, "SELECT group_concat(Filename) FROM (SELECT Filename FROM CarInfo ORDER BY rowid)"),
                  queryOn(TestSupport::seedDatabasePath(),
                          "SELECT group_concat(Filename) FROM (SELECT Filename FROM CarInfo ORDER BY rowid)") +
                      ",packcar.car");
        const bool menuLost = !c.lost.empty() && c.lost[0].table == "MainMenuInfo";
        EXPECT_EQ(queryOn(userCopy, "SELECT count(*) FROM MainMenuInfo"),
                  std::to_string(std::stoi(queryOn(TestSupport::seedDatabasePath(),
                                                   "SELECT count(*) FROM MainMenuInfo")) +
                                 (menuLost ? 0 : 1)));
        EXPECT_EQ(queryOn(userCopy, "SELECT count(*) FROM MainMenuInfo WHERE Data = 'e_extra'"), menuLost ? "0" : "1");
        EXPECT_EQ(queryOn(userCopy, "SELECT group_concat(TextureFilename) FROM (SELECT TextureFilename FROM "
                                    "BrushInfo ORDER BY rowid)"),
                  brushes);
        EXPECT_EQ(GameSettings::getRowCountForQuery("PRAGMA database_list"), 1) << "the kept copy is let go";
        EXPECT_TRUE(filesStartingWith(folder.file("user"), "progress-salvage.db").empty());
        GameSettings::closeDatabase();
    }
}

// Whatever a player keeps at the name of the database's journal (or a sync
// tool leaves there) is no journal SQLite wrote: kept aside whole, as it is,
// and the copy is played with its progress. Beside a copy the player keeps
// as a link, the journal's name is the one beside the file it leads to. A
// hot journal SQLite left itself is still rolled back.
TEST_F(StartUp, WhatStandsAtTheJournalsNameNeverCostsTheProgress)
{
    struct Case {
        const char* what;
        bool linkedCopy;  // Zq3.db a link to a copy in another folder
        void (*make)(const std::string& path, const std::string& elsewhere);
    };
    std::vector<Case> cases;
    for (const TestSupport::PlayersEntry& entry : TestSupport::playersEntries())
        cases.push_back({entry.what, false, entry.make});
    cases.push_back({"a file with text in it, beside a linked copy", true,
                     [](const std::string& path, const std::string&) {
                         std::ofstream(path) << "the player's notes\n";
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.file("user"));
        fs::remove_all(folder.file("elsewhere"));
        fs::create_directories(folder.file("user"));
        fs::create_directories(folder.file("elsewhere"));
        std::string copy = userCopy;
        if (c.linkedCopy) {
            copy = folder.file("elsewhere/Zq3.db");
            fs::create_symlink(copy, userCopy);
        }
        makePlayersCopy(copy, false, false);
        const std::string journal = copy + "-journal";
        c.make(journal, folder.file("elsewhere/theirs"));
        const std::map<std::string, std::string> stood = TestSupport::folderEntries(fs::path(journal).parent_path());
        const std::map<std::string, std::string> outside = TestSupport::folderEntries(folder.file("elsewhere"));

        ASSERT_TRUE(prepare()) << log;
        EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234) << log;
        EXPECT_TRUE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 3)) << log;
        GameSettings::closeDatabase();
        EXPECT_EQ(GameSettings::databaseKeptAs(), "");
        EXPECT_TRUE(filesStartingWith(folder.file("user"), "Zq3.db.backup").empty()) << log;
        EXPECT_NE(log.find("{" + journal + "} is "), std::string::npos) << log;
        // Kept aside as it stood, and nothing it leads to touched.
        std::map<std::string, std::string> now = TestSupport::folderEntries(fs::path(journal).parent_path());
        std::map<std::string, std::string> expected = stood;
        const std::string name = fs::path(journal).filename().string();
        for (const auto& [path, what] : stood) {
            if (path.rfind(name, 0) != 0) continue;
            expected.erase(path);
            expected[name + ".backup-<time>" + path.substr(name.size())] = what;
        }
        expected[fs::path(copy).filename().string()] = now[fs::path(copy).filename().string()];
        EXPECT_EQ(TestSupport::withoutTimeStamps(now), expected);
        if (!c.linkedCopy) {
            EXPECT_EQ(TestSupport::folderEntries(folder.file("elsewhere")), outside);
        }
    }

    // A journal of SQLite's own, left by a write cut short after its first
    // pages reached the file, is rolled back: the best time is as before.
    fs::remove_all(folder.file("user"));
    fs::create_directories(folder.file("user"));
    makePlayersCopy(userCopy, false, false);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(userCopy.c_str(), &db);
        // A small cache spills the write's pages to the file before its end.
        sqlite3_exec(db,
                     "PRAGMA cache_size = 10; BEGIN; UPDATE LevelInfo SET BestTime = 5; CREATE TABLE junk (x);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                     "  INSERT INTO junk SELECT randomblob(500) FROM n;",
                     nullptr, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(userCopy + "-journal")) << "no hot journal was left";
    ASSERT_GT(fs::file_size(userCopy), fs::file_size(TestSupport::seedDatabasePath())) << "no page reached the file";
    ASSERT_TRUE(prepare()) << log;
    EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234) << log;
    GameSettings::closeDatabase();
    EXPECT_EQ(TestSupport::progressDatabaseFiles(folder.file("user")), std::vector<std::string>{"Zq3.db"}) << log;
}

// A copy another program holds (a database browser's or a backup tool's
// write) is never taken for a damaged one or replaced, whichever step of the
// start meets the hold: the version read (held from reads), an upgrade's
// script (held from writes), or the salvage of a copy whose upgrade failed
// (held from writes: it is read with the copy to itself before it is moved).
// The copy is left byte for byte, nothing beside it, no database open. The
// next start, the hold gone, takes it as it is.
TEST_F(StartUp, ACopyAnotherProgramHoldsIsLeftAsItIsAtEveryStep)
{
    struct Case {
        const char* what;
        const char* lock;
        bool olderCopy;      // of version 1, upgraded by the real scripts
        bool failedUpgrade;  // the seed's version, and a next one whose script fails
    };
    const Case cases[] = {
        {"the version read", "EXCLUSIVE", false, false},
        {"an upgrade's script", "IMMEDIATE", true, false},
        {"the salvage after a failed upgrade", "IMMEDIATE", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(folder.file("user"))) fs::remove_all(entry.path());
        makePlayersCopy(userCopy, c.olderCopy, c.failedUpgrade);
        const std::string before = TestSupport::readFileBytes(userCopy);

        {
            TestSupport::HeldDatabase other(userCopy, c.lock);
            ASSERT_TRUE(other.held());
            EXPECT_FALSE(prepare()) << log;
            EXPECT_TRUE(GameSettings::databaseHeld());
            EXPECT_EQ(GameSettings::Database, nullptr);
            EXPECT_TRUE(other.end());
        }
        EXPECT_NE(log.find("is held by another program: it is left as it is"), std::string::npos) << log;
        EXPECT_TRUE(TestSupport::readFileBytes(userCopy) == before) << "the copy is written";
        EXPECT_EQ(filesStartingWith(folder.file("user"), "Zq3.db"), std::vector<std::string>{userCopy});
        EXPECT_TRUE(filesStartingWith(folder.file("user"), "progress-salvage.db").empty());

        ASSERT_TRUE(prepare()) << log;
        EXPECT_FALSE(GameSettings::databaseHeld());
        EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234);
        EXPECT_EQ(filesStartingWith(folder.file("user"), "Zq3.db.backup-").size(), c.failedUpgrade ? 1u : 0u);
        GameSettings::closeDatabase();
    }
}

// A player's folder deep in the file system, its path longer than SQLite's
// own file layer takes (512 bytes): the copy there is played where it is,
// never taken for a damaged one, whether it is of the seed's version, older
// (upgraded), one whose upgrade fails (kept aside there, its progress
// carried) or one in write-ahead-log mode. A write's journal (or log) lies
// beside it while the write is open, and another program meets the write's
// lock on the file. Read back by plain SQLite from a copy at a short path.
TEST_F(StartUp, ACopyAtAPathLongerThanSQLitesOwnIsPlayedWhereItIs)
{
    std::string deep = folder.file("user");
    while (deep.size() <= 600) deep += "/a-folder-of-the-players-with-a-long-name-0123456789";
    fs::create_directories(deep);
    GameSettings::UserStoreBasePath = deep;
    const std::string copy = deep + "/Zq3.db";
    // Plain SQLite reads and writes the files at a short path.
    const std::string shortPath = folder.file("short.db");
    const auto readBack = [&](const std::string& sql) {
        fs::copy_file(copy, shortPath, fs::copy_options::overwrite_existing);
        return queryOn(shortPath, sql);
    };
    struct Case {
        const char* what;
        bool olderCopy;
        bool failedUpgrade;
        bool writeAheadLog;
    };
    const Case cases[] = {
        {"a copy of the seed's version", false, false, false},
        {"an older copy, upgraded", true, false, false},
        {"a copy whose upgrade fails", false, true, false},
        {"a copy in write-ahead-log mode", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(deep)) fs::remove_all(entry.path());
        fs::remove(shortPath);
        makePlayersCopy(shortPath, c.olderCopy, c.failedUpgrade);
        if (c.writeAheadLog) execOn(shortPath, "PRAGMA journal_mode = WAL");
        fs::rename(shortPath, copy);

        ASSERT_TRUE(prepare()) << log;
        EXPECT_EQ(log.find("Can't open database"), std::string::npos) << log;
        EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234);
        EXPECT_EQ(std::string(sqlite3_db_filename(GameSettings::Database, "main")), copy);
        EXPECT_EQ(filesStartingWith(deep, "Zq3.db.backup-").size(), c.failedUpgrade ? 1u : 0u);
        EXPECT_TRUE(filesStartingWith(deep, "progress-salvage.db").empty());
        {
            Plonko::ProgressTransaction write(GameSettings::Database);
            EXPECT_TRUE(GameSettings::setLevelFieldInt("spiral.scene", QuivoConstant::TimesPlayed, 3));
            EXPECT_TRUE(fs::exists(copy + (c.writeAheadLog ? "-wal" : "-journal")))
                << "the journal is not beside the database";
            // Through a second name of the same file, as another program
            // reaches it (a log's locks are in its shared memory, of the name).
            const std::string otherName = folder.file("other-name.db");
            fs::create_hard_link(copy, otherName);
            std::string out;
            if (!c.writeAheadLog) {
                EXPECT_NE(TestSupport::ShellCommand::run("sqlite3 '" + otherName + "' 'BEGIN IMMEDIATE' 2>&1", out), 0);
                EXPECT_NE(out.find("database is locked"), std::string::npos) << out;
            }
            fs::remove(otherName);
            EXPECT_TRUE(write.commit());
            EXPECT_EQ(fs::exists(copy + "-shm"), c.writeAheadLog);
        }
        GameSettings::closeDatabase();
        std::vector<std::string> beside = filesStartingWith(deep, "Zq3.db");
        beside.erase(std::remove(beside.begin(), beside.end(), copy), beside.end());
        EXPECT_EQ(beside, filesStartingWith(deep, "Zq3.db.backup-")) << "a journal stays beside the database";
        EXPECT_EQ(readBack("SELECT BestTime || '/' || TimesPlayed FROM LevelInfo WHERE Filename = 'spiral.scene'"),
                  "41234/3");
        EXPECT_EQ(readBack("SELECT Version FROM DatabaseInfo"),
                  std::to_string(c.failedUpgrade ? seedVersion + 1 : seedVersion));
    }
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
}

// A copy SQLite cannot open at all (here one the player may not read) may
// hold the player's whole progress: it is left as it is, byte for byte,
// nothing made or moved beside it, with the system's reason for the start to
// tell. A start that can open it plays it.
TEST_F(StartUp, ACopySQLiteCannotOpenIsLeftAsItIsWithTheReason)
{
    using TestSupport::PlayerRights;
    const std::string content = folder.file("content");
    ASSERT_TRUE(PlayerRights::readableCopy(PLONKO_TEST_CONTENT_DIR, content));
    GameSettings::ContentBasePath = content;
    fs::copy_file(TestSupport::seedDatabasePath(), userCopy);
    execOn(userCopy, "UPDATE LevelInfo SET BestTime = 41234 WHERE Filename = 'spiral.scene'");
    const std::string before = TestSupport::readFileBytes(userCopy);
    ASSERT_TRUE(PlayerRights::give(folder.path(), 0755));
    ASSERT_TRUE(PlayerRights::give(folder.file("user"), 0755));
    ASSERT_TRUE(PlayerRights::give(userCopy, 0200));
    {
        PlayerRights player;
        ASSERT_TRUE(player.taken()) << "a player's rights could not be taken";
        EXPECT_FALSE(prepare()) << log;
    }
    EXPECT_EQ(GameSettings::databaseUnopenedReason(), std::strerror(EACCES));
    EXPECT_FALSE(GameSettings::databaseHeld());
    EXPECT_EQ(GameSettings::Database, nullptr);
    EXPECT_NE(log.find("cannot be opened (" + std::string(std::strerror(EACCES)) + "): it is left as it is"),
              std::string::npos)
        << log;
    EXPECT_EQ(filesStartingWith(folder.file("user"), ""), std::vector<std::string>{userCopy});
    EXPECT_TRUE(TestSupport::readFileBytes(userCopy) == before) << "the copy is written";

    ASSERT_TRUE(PlayerRights::give(userCopy, 0600));
    {
        PlayerRights player;
        ASSERT_TRUE(prepare()) << log;
    }
    EXPECT_EQ(GameSettings::databaseUnopenedReason(), "");
    EXPECT_EQ(GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime), 41234);
    GameSettings::closeDatabase();
    GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
}

} // namespace

} // namespace ProgressDatabaseTests
