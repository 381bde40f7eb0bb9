// The built game, headless, on a user folder whose progress database has,
// beside it, a file at the name of one of SQLite's own files that is not its
// own: another copy's write-ahead log or hot journal (a sync tool or a
// folder copy brought it from another machine, where a tool opened that
// copy), or a file of the player's whose first bytes are zeros. The start
// never reads it into the database: it is kept aside whole, the log says
// what it is, and the player's progress is as it was.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"

namespace UserFolderCompanionsTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
const char* const kFirstStart = "5 quit\n";
// Past the splash, and a close.
const char* const kStart = "200 quit\n";
const char* const kLevel = "intro_grow_tall.scene";
// The player's progress on the level, and the other copy's.
const char* const kPlayers = "41234/4/9";
const char* const kOthers = "4242/1/77";

std::string progressOf(const fs::path& database)
{
    return TestSupport::sqlValue(database.string(),
                                 std::string("SELECT BestTime || '/' || TimesFinished || '/' || TimesPlayed FROM "
                                             "LevelInfo WHERE Filename = '") +
                                     kLevel + "'");
}

// A file's bytes told short: their count and a digest.
std::string digestOf(const std::string& bytes)
{
    return std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>()(bytes));
}

// What lies beside the database in the folder, by name (kept-aside names
// without their time), with each file's bytes told short.
std::map<std::string, std::string> besideDatabase(const fs::path& user)
{
    std::map<std::string, std::string> beside;
    for (const auto& [name, what] : TestSupport::withoutTimeStamps(TestSupport::folderEntries(user.string()))) {
        if (name.rfind("Zq3.db", 0) == 0 && name != "Zq3.db") beside[name] = digestOf(what);
    }
    return beside;
}

// Python's sqlite3 on the other copy: its own progress on the level
// committed, then what leaves the file beside it.
std::string otherCopyScript(const std::string& before, const std::string& leave)
{
    return "import os, sys, sqlite3\n"
           "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n" +
           before +
           "c.execute(\"UPDATE LevelInfo SET BestTime = 4242, TimesFinished = 1, TimesPlayed = 77 WHERE Filename = "
           "'" +
           kLevel + "'\")\n" + leave + "os._exit(0)\n";
}

// A write cut short on the other copy after a small cache spilled its first
// pages to the file: a hot journal holding that copy's pages as they were.
const char* const kCutWrite =
    "c.execute('PRAGMA cache_size = 10')\nc.execute('BEGIN')\nc.execute('UPDATE LevelInfo SET BestTime = 5')\n"
    "c.execute('CREATE TABLE junk (x)')\n"
    "c.execute('WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO junk SELECT randomblob(500) FROM n')\n";

class UserFolderCompanions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
        unsetenv("PLONKO_LOG_LEVEL");
    }

    std::string play(const fs::path& user, const std::string& script)
    {
        const TestSupport::ScriptedRunFiles::Ended ended =
            TestSupport::ScriptedRunFiles(dir.path()).run(kGame, script, user.string());
        EXPECT_TRUE(ended.started);
        EXPECT_EQ(ended.exitStatus, 0) << ended.printed;
        return ended.printed;
    }

    TestSupport::TempFolder dir;
};

TEST_F(UserFolderCompanions, AnotherCopysFileBesideTheDatabaseIsKeptAsideAndNeverReadIntoIt)
{
    const fs::path made = fs::path(dir.path()) / "made";
    ASSERT_NE(play(made, kFirstStart), "");
    ASSERT_EQ(TestSupport::sqlValue((made / "Zq3.db").string(),
                                    std::string("UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 4, TimesPlayed "
                                                "= 9 WHERE Filename = '") +
                                        kLevel + "' RETURNING Filename"),
              kLevel);

    struct Case {
        const char* what;
        const char* suffix;
        // Python on a copy of the player's database that leaves the file;
        // "" for the bytes below, written at the name.
        std::string otherCopy;
        std::string bytes;
        const char* logged;  // what the log says it is
    };
    const Case cases[] = {
        {"another copy's write-ahead log, a commit in it", "-wal",
         otherCopyScript("c.execute('PRAGMA journal_mode = WAL')\n", ""), "",
         "is a write-ahead log, beside a database that keeps none"},
        {"another copy's hot journal, begun after a write this copy never saw", "-journal",
         otherCopyScript("", kCutWrite), "",
         "is another copy's journal (it was begun on a database written "},
        {"another copy's hot journal, of another page size", "-journal",
         otherCopyScript("c.execute('PRAGMA page_size = 1024')\nc.execute('VACUUM')\n", kCutWrite), "",
         "is another copy's journal (its pages are of 1024 bytes, and the database's of 4096)"},
        {"the player's file whose first 8 bytes are zeros", "-journal", "",
         std::string(8, '\0') + "the player's notes, after 8 zero bytes\n", "is a file that is no journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path user = fs::path(dir.path()) / "u";
        const fs::path other = fs::path(dir.path()) / "other";
        fs::remove_all(user);
        fs::remove_all(other);
        fs::copy(made, user, fs::copy_options::recursive);
        const fs::path companion = user / (std::string("Zq3.db") + c.suffix);
        if (!c.otherCopy.empty()) {
            fs::create_directories(other);
            fs::copy_file(made / "Zq3.db", other / "Zq3.db");
            const fs::path script = fs::path(dir.path()) / "other.py";
            std::ofstream(script) << c.otherCopy;
            std::string out;
            ASSERT_EQ(TestSupport::ShellCommand::run("python3 '" + script.string() + "' '" +
                                                         (other / "Zq3.db").string() + "' 2>&1",
                                                     out),
                      0)
                << out;
            fs::copy_file(other / (std::string("Zq3.db") + c.suffix), companion);
            // Read with it, the other copy holds its own progress.
            ASSERT_EQ(progressOf(other / "Zq3.db"), kOthers);
        } else {
            std::ofstream(companion, std::ios::binary) << c.bytes;
        }
        const std::string theirs = TestSupport::readFileBytes(companion.string());
        ASSERT_FALSE(theirs.empty());

        const std::string out = play(user, kStart);

        EXPECT_EQ(progressOf(user / "Zq3.db"), kPlayers) << out;
        EXPECT_EQ(TestSupport::sqlValue((user / "Zq3.db").string(), "PRAGMA quick_check"), "ok") << out;
        // Kept aside whole, and said so; the database is no damaged one.
        const std::map<std::string, std::string> now = besideDatabase(user);
        const std::string keptName = std::string("Zq3.db") + c.suffix + ".backup-<time>";
        EXPECT_EQ(now, (std::map<std::string, std::string>{{keptName, digestOf(theirs)}})) << out;
        EXPECT_NE(out.find("{" + companion.string() + "} " + c.logged), std::string::npos) << out;
        EXPECT_EQ(out.find("Zq3.db.backup-"), std::string::npos) << out;
        EXPECT_EQ(out.find("Your progress"), std::string::npos) << out;

        // The next start: nothing more.
        const std::string again = play(user, kStart);
        EXPECT_EQ(besideDatabase(user), now) << again;
        EXPECT_EQ(progressOf(user / "Zq3.db"), kPlayers) << again;
    }
}

} // namespace
} // namespace UserFolderCompanionsTests
