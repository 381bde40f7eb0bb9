// The built game, headless, on a user folder where the player (or a sync
// tool) keeps things of theirs at the names the game makes up for files of
// its own: a best-time ghost's staged copies, the progress database's
// journal and write-ahead log with its shared memory, and the suspend file's
// name, which the start reads. One of a
// player's things at all of those names at once (a file with text, an empty
// folder, a FIFO, a link to a file outside the folder, a link that leads
// nowhere), with progress in the database: a start that finishes the first
// level with a new best time keeps the progress and saves the new ghost,
// writes nothing outside the folder through those names, and keeps aside,
// whole, whatever it does not take for its own.
#include <filesystem>
#include <map>
#include <string>
#include <vector>


#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/FifoWatch.h"
#include "support/PlayersEntries.h"
#include "support/ScriptedGame.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"

namespace UserFolderOwnNamesTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// A first start: a minimise and a close.
const char* const kFirstStart = "6 background\n9 foreground\n12 quit\n";
// The first level played to its flag, a new best time; then a minimise over
// the level end, and a close.
const char* const kFinish = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                            "600 touch-down 0 360 305\n1300 touch-up 0 360 305\n"
                            "1400 background\n1410 foreground\n1420 quit\n";
const char* const kGhost = "GhostReplays/intro_first_roll";

// What the game makes of a player's thing at a name of its own.
enum class Fate {
    Gone,       // the name is the writer's: what stood there is replaced, nothing it leads to touched
    KeptAside,  // kept whole as <name>.backup-<time>
    Stays,      // left as it stands
};

class UserFolderOwnNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
    }

    // Runs the game on the folder until it exits; what it printed. A FIFO
    // among the paths that holds the game in open() is let go and named.
    std::string play(const fs::path& user, const std::string& script, const std::vector<std::string>& fifos = {})
    {
        const TestSupport::ScriptedRunFiles files(dir.path());
        const pid_t pid = files.start(kGame, script, user.string(), {});
        EXPECT_GT(pid, 0);
        if (pid <= 0) return std::string();
        TestSupport::FifoWatch watch(fifos, pid);
        const int exitStatus = TestSupport::ScriptedRunFiles::waitForExit(pid);
        EXPECT_EQ(watch.stop(), std::vector<std::string>()) << "held in open()";
        EXPECT_EQ(exitStatus, 0) << files.printed();
        return files.printed();
    }

    TestSupport::TempFolder dir;
};

TEST_F(UserFolderOwnNames, NothingAPlayerKeepsAtTheGamesOwnNamesIsWrittenThroughOrCostsTheProgress)
{
    // A folder the game has made, with progress of the player's in its database.
    const fs::path made = fs::path(dir.path()) / "made";
    ASSERT_NE(play(made, kFirstStart), "");
    ASSERT_EQ(TestSupport::sqlValue(made / "Zq3.db", "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 4 "
                                        "WHERE Filename = 'intro_grow_tall.scene' RETURNING Filename"),
              "intro_grow_tall.scene");
    fs::remove(made / "restore.bin");

    const std::map<std::string, std::map<std::string, Fate>> fates = {
        {std::string(kGhost) + ".carreplay.next",
         {{"an empty folder", Fate::KeptAside}, {"", Fate::Gone}}},
        {std::string(kGhost) + ".carinfo.next", {{"an empty folder", Fate::KeptAside}, {"", Fate::Gone}}},
        {"Zq3.db-journal", {{"", Fate::KeptAside}}},
        {"Zq3.db-wal", {{"", Fate::KeptAside}}},
        {"Zq3.db-shm", {{"", Fate::KeptAside}}},
        // A link there that leads where no file is yet is the player's own
        // place for the suspend, as at every name of the player's files.
        {"restore.bin", {{"a link that leads nowhere", Fate::Stays}, {"", Fate::KeptAside}}},
    };
    for (const TestSupport::PlayersEntry& entry : TestSupport::playersEntries()) {
        SCOPED_TRACE(entry.what);
        const fs::path user = fs::path(dir.path()) / "u";
        const fs::path outside = fs::path(dir.path()) / "outside";
        fs::remove_all(user);
        fs::remove_all(outside);
        fs::copy(made, user, fs::copy_options::recursive);
        fs::create_directories(outside);
        std::vector<std::string> fifos;
        std::map<std::string, Fate> fateOf;
        for (const auto& [name, byEntry] : fates) {
            const std::string path = (user / name).string();
            entry.make(path, (outside / fs::path(name).filename()).string());
            if (fs::is_fifo(fs::symlink_status(path))) fifos.push_back(path);
            const auto fate = byEntry.find(entry.what);
            fateOf[name] = fate != byEntry.end() ? fate->second : byEntry.at("");
        }
        const std::map<std::string, std::string> before = TestSupport::folderEntries(user.string());
        const std::map<std::string, std::string> theirs = TestSupport::folderEntries(outside.string());

        const std::string out = play(user, kFinish, fifos);

        // The progress stays, the finish is kept, and so is its ghost.
        EXPECT_EQ(TestSupport::sqlValue(user / "Zq3.db", "SELECT BestTime || '/' || TimesFinished FROM LevelInfo "
                                            "WHERE Filename = 'intro_grow_tall.scene'"),
                  "41234/4")
            << out;
        EXPECT_EQ(TestSupport::sqlValue(user / "Zq3.db", "SELECT TimesFinished FROM LevelInfo "
                                            "WHERE Filename = 'intro_first_roll.scene'"),
                  "1")
            << out;
        for (const char* member : {".ghostset", ".carreplay", ".carinfo"}) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / (std::string(kGhost) + member))))
                << member << "\n" << out;
        }
        const std::map<std::string, std::string> after =
            TestSupport::withoutTimeStamps(TestSupport::folderEntries(user.string()));
        for (const auto& entryAfter : after) {
            EXPECT_EQ(entryAfter.first.rfind("Zq3.db.backup", 0), std::string::npos) << "the progress was moved aside";
        }
        for (const auto& [name, fate] : fateOf) {
            SCOPED_TRACE(name);
            // What stood at the name and below it, as it was.
            std::map<std::string, std::string> stood;
            std::map<std::string, std::string> now;
            for (const auto& [path, what] : before) {
                if (path == name || path.rfind(name + "/", 0) == 0) stood[path.substr(name.size())] = what;
            }
            const std::string aside = name + ".backup-<time>";
            for (const auto& [path, what] : after) {
                if (path == aside || path.rfind(aside + "/", 0) == 0) now[path.substr(aside.size())] = what;
            }
            const bool there = after.count(name) != 0;
            switch (fate) {
            case Fate::Gone:
                EXPECT_TRUE(now.empty());
                EXPECT_FALSE(there) << after.at(name);
                break;
            case Fate::KeptAside:
                EXPECT_EQ(now, stood);
                if (name == "restore.bin") {
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / name))) << "the close's suspend";
                } else {
                    EXPECT_FALSE(there) << after.at(name);
                }
                break;
            case Fate::Stays:
                EXPECT_TRUE(now.empty());
                EXPECT_EQ(after.count(name) ? after.at(name) : "", before.at(name));
                break;
            }
        }
        // Nothing outside written through a name of the game's; the suspend
        // alone where the player's own link leads.
        std::map<std::string, std::string> outsideNow = TestSupport::folderEntries(outside.string());
        if (std::string(entry.what) == "a link that leads nowhere") {
            EXPECT_TRUE(outsideNow.count("restore.bin-missing") != 0) << "the suspend where the player's link leads";
            outsideNow.erase("restore.bin-missing");
        }
        EXPECT_EQ(outsideNow, theirs);
    }
}

} // namespace
} // namespace UserFolderOwnNamesTests
