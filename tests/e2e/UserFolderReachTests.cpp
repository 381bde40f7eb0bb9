// The built game, headless, on a user folder whose files the game cannot
// reach or read at one start, for a cause outside them; the next start, the
// cause gone, plays on with everything as it was.
// - Links a player keeps into another place (a sync folder, a second disk)
//   that is not there: the disk not mounted yet, the network folder offline.
//   The start leaves each such link as it is, makes nothing in its place nor
//   where it leads, tells the player which link leads where, and plays on
//   without saving that file.
// - A file beside the progress database that the game may not read (a
//   journal or a write-ahead log restored by another user): the database is
//   left as it is, not taken for a damaged one, and the start names the file
//   and why.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "support/PlayerRights.h"
#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"

namespace UserFolderReachTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// A first start shows the story tour, with touches off.
const char* const kFirstStart = "5 quit\n";
// The first level played from the main menu, the star rewards and the level
// end closed, the replay opened and saved under "REPLAY_TE" (the default
// name, two Backspaces, Return).
const char* const kFinishAndSaveReplay =
    "130 touch-down 0 240 142\n132 touch-up 0 240 142\n600 touch-down 1 360 305\n1270 await 15\n"
    "1500 touch-up 1 360 305\n2300 touch-down 0 240 20\n2302 touch-up 0 240 20\n"
    "2509 await 8\n2510 touch-down 0 320 208\n2512 touch-up 0 320 208\n"
    "2660 touch-down 0 440 37\n2662 touch-up 0 440 37\n"
    "2700 key-down Backspace\n2701 key-up Backspace\n2702 key-down Backspace\n2703 key-up Backspace\n"
    "2800 key-down Return\n2801 key-up Return\n2870 quit\n";
// The next level played to its flag (the main menu's Play goes on from the
// first, finished); then a minimise over the level end, and a close: every
// file of the player's is saved or tried.
const char* const kFinish = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                            "600 touch-down 0 360 305\n1300 touch-up 0 360 305\n"
                            "1400 background\n1410 foreground\n1420 quit\n";
// Past the splash, where the suspend file is read, and a close.
const char* const kReadBack = "200 quit\n";
// A record no run of the tests beats, kept in the settings file.
const char* const kWheelie = "987654";

const char* const kLevel = "intro_first_roll.scene";

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first level's finishes and best time, and the finishes of all
// levels, read by SQLite itself.
std::string levelRecord(const fs::path& database)
{
    return TestSupport::sqlValue(database.string(),
                                 std::string("SELECT TimesFinished || '/' || BestTime || ', all ' || (SELECT "
                                             "sum(TimesFinished) FROM LevelInfo) FROM LevelInfo WHERE Filename = '") +
                                     kLevel + "'");
}

// Where the link at the path leads; "" for no link.
fs::path linkAt(const fs::path& path)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    return ec ? fs::path() : target;
}

// Every entry of the folder (links not followed) whose name holds ".backup-".
std::vector<std::string> keptAside(const fs::path& folder)
{
    std::vector<std::string> kept;
    for (const auto& [path, what] : TestSupport::folderEntries(folder.string())) {
        if (path.find(".backup-") != std::string::npos) kept.push_back(path);
    }
    return kept;
}

// The lines of the game's output that hold every one of the texts.
std::vector<std::string> linesWith(const std::string& out, const std::vector<std::string>& texts)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        bool all = true;
        for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
        if (all) lines.push_back(line);
    }
    return lines;
}

class UserFolderReach : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
        // The start's words are read from the log.
        unsetenv("PLONKO_LOG_LEVEL");
    }

    // Runs the game (through the launcher, as startScriptedGame) on the
    // folder until it exits; what it printed.
    std::string play(const fs::path& user, const std::string& script, const std::string& game = kGame,
                     const std::vector<std::string>& launcher = {})
    {
        const TestSupport::ScriptedRunFiles::Ended ended =
            TestSupport::ScriptedRunFiles(dir.path()).run(game, script, user.string(), {}, launcher);
        EXPECT_TRUE(ended.started);
        EXPECT_EQ(ended.exitStatus, 0) << ended.printed;
        return ended.printed;
    }

    TestSupport::TempFolder dir;
};

// Each of the game's names kept as a link into a sync folder: at a start
// with that folder away, and at the next with it back.
TEST_F(UserFolderReach, ALinkIntoAFolderAwayAtOneStartIsLeftAndUsedAgainAtTheNext)
{
    // A folder the game has made, with progress (the first level finished, a
    // best-time ghost), a named replay and a record in the settings.
    const fs::path made = fs::path(dir.path()) / "made";
    ASSERT_NE(play(made, kFirstStart), "");
    const std::string saved = play(made, kFinishAndSaveReplay);
    ASSERT_EQ(TestSupport::sqlValue((made / "Zq3.db").string(), "SELECT Name FROM SavedReplaysInfo"), "REPLAY_TE")
        << saved;
    const std::string replayId = TestSupport::sqlValue((made / "Zq3.db").string(), "SELECT ID FROM SavedReplaysInfo");
    ASSERT_TRUE(fs::is_regular_file(made / "Replays" / (replayId + ".replay"))) << saved;
    ASSERT_EQ(TestSupport::settingsFields(made, std::string("--set wheelie=") + kWheelie), "");
    // The best-time ghost waits in the upload queue (there is no backend).
    const std::string madeSettings = TestSupport::settingsFields(made);
    const std::string::size_type queued = madeSettings.find("\nqueue0=intro_first_roll.scene|");
    ASSERT_NE(queued, std::string::npos) << madeSettings;
    const std::string queue = madeSettings.substr(queued, madeSettings.find('\n', queued + 1) - queued + 1);
    const std::string record = levelRecord(made / "Zq3.db");
    ASSERT_EQ(record.rfind("1/", 0), 0u) << record;
    ASSERT_EQ(record.substr(record.size() - 7), ", all 1") << record;
    const std::string firstLevel = record.substr(0, record.size() - 1);
    std::map<std::string, std::string> ghost;
    for (const char* member : {".ghostset", ".carreplay", ".carinfo"}) {
        const fs::path path = made / "GhostReplays" / (std::string("intro_first_roll") + member);
        ghost[member] = bytesOf(path);
        ASSERT_FALSE(ghost[member].empty()) << path;
    }
    fs::remove(made / "restore.bin");

    struct Case {
        const char* name;
        bool savesProgress;  // a finish while it is away still counts
    };
    const Case cases[] = {
        {"Zq3.db", false},      {"settings.bin", true}, {"ango.bin", true},     {"digest.key", true},
        {"Replays", true},      {"GhostReplays", true}, {"restore.bin", true},  {"Cookies.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path user = fs::path(dir.path()) / "u";
        const fs::path sync = fs::path(dir.path()) / "sync";
        const fs::path away = fs::path(dir.path()) / "sync-away";
        fs::remove_all(user);
        fs::remove_all(sync);
        fs::remove_all(away);
        fs::copy(made, user, fs::copy_options::recursive);
        fs::create_directories(sync);
        if (std::string(c.name) == "restore.bin") {
            // A suspend file of the player's, kept in the sync folder.
            play(user, "200 background\n203 quit\n");
        } else if (std::string(c.name) == "Cookies.txt") {
            // The pages' cookies, which the desktop helper keeps.
            std::ofstream(user / c.name) << "# HTTP Cookie File\n";
        }
        fs::rename(user / c.name, sync / c.name);
        fs::create_symlink(sync / c.name, user / c.name);
        const std::map<std::string, std::string> theirs = TestSupport::folderEntries(sync.string());
        fs::rename(sync, away);

        // Away: the link is left as it is, nothing is made in its place or
        // where it leads, and the start says which link leads where.
        const std::string awayOut = play(user, kFinish);
        EXPECT_EQ(linkAt(user / c.name), sync / c.name) << awayOut;
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << awayOut;
        EXPECT_FALSE(fs::exists(fs::symlink_status(sync))) << "made where the link leads: " << awayOut;
        EXPECT_EQ(TestSupport::folderEntries(away.string()), theirs);
        EXPECT_EQ(linesWith(awayOut, {"cannot be reached", user.string(),
                                      std::string(c.name) + ", a link to " + (sync / c.name).string()})
                      .size(),
                  1u)
            << "told once, naming the link and where it leads: " << awayOut;
        EXPECT_EQ(awayOut.find("the player is told"), std::string::npos) << "no failed save told again: " << awayOut;
        if (c.savesProgress) {
            EXPECT_EQ(levelRecord(user / "Zq3.db"), firstLevel + "2") << awayOut;
        }

        // Back: everything as it was, nothing told.
        fs::rename(away, sync);
        const std::string backOut = play(user, kReadBack);
        EXPECT_EQ(backOut.find("cannot be reached"), std::string::npos) << backOut;
        EXPECT_EQ(levelRecord(user / "Zq3.db"), firstLevel + (c.savesProgress ? "2" : "1")) << awayOut << backOut;
        EXPECT_EQ(TestSupport::sqlValue((user / "Zq3.db").string(),
                                        "SELECT Name || '/' || LevelName FROM SavedReplaysInfo WHERE ID = '" +
                                            replayId + "'"),
                  std::string("REPLAY_TE/") + kLevel)
            << awayOut << backOut;
        EXPECT_TRUE(fs::is_regular_file(user / "Replays" / (replayId + ".replay"))) << backOut;
        for (const auto& [member, bytes] : ghost) {
            EXPECT_TRUE(bytesOf(user / "GhostReplays" / (std::string("intro_first_roll") + member)) == bytes)
                << member << " of the ghost as it was\n" << awayOut << backOut;
        }
        const std::string settings = TestSupport::settingsFields(user);
        EXPECT_NE(settings.find(std::string("\nwheelie=") + kWheelie + "\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("\ndigest_matches=1\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find(queue), std::string::npos) << "the ghost still queued: " << settings;
        EXPECT_EQ(linkAt(user / c.name), sync / c.name);
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << backOut;
        EXPECT_EQ(keptAside(sync), std::vector<std::string>()) << backOut;
    }
}

// A restore or a sync that brings the progress database before the saved
// replays' files: the start that finds a replay's files away (its folder
// empty, or not there) keeps its row, and says it is left out of the list
// until they are back; the next start, the files back, has it as it was,
// under its own name, its files untouched.
TEST_F(UserFolderReach, AReplayWhoseFilesAreAwayKeepsItsRowAndItsName)
{
    const fs::path made = fs::path(dir.path()) / "made";
    ASSERT_NE(play(made, kFirstStart), "");
    const std::string saved = play(made, kFinishAndSaveReplay);
    const std::string replayId = TestSupport::sqlValue((made / "Zq3.db").string(), "SELECT ID FROM SavedReplaysInfo");
    const std::string row = replayId + "/REPLAY_TE/" + kLevel;
    const auto rowsOf = [](const fs::path& user) {
        return TestSupport::sqlValue((user / "Zq3.db").string(),
                                     "SELECT group_concat(ID || '/' || Name || '/' || LevelName, ';') FROM "
                                     "SavedReplaysInfo");
    };
    ASSERT_EQ(rowsOf(made), row) << saved;
    const std::map<std::string, std::string> files = TestSupport::folderEntries((made / "Replays").string());
    ASSERT_EQ(files.count(replayId + ".replay"), 1u) << saved;

    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere ? "the replays' folder empty" : "no replays' folder");
        const fs::path user = fs::path(dir.path()) / "u";
        const fs::path away = fs::path(dir.path()) / "away";
        fs::remove_all(user);
        fs::remove_all(away);
        fs::copy(made, user, fs::copy_options::recursive);
        fs::rename(user / "Replays", away);
        if (folderThere) fs::create_directories(user / "Replays");

        const std::string awayOut = play(user, kReadBack);
        EXPECT_EQ(rowsOf(user), row) << awayOut;
        EXPECT_EQ(linesWith(awayOut, {"saved replay " + replayId + " {REPLAY_TE} is left out of the list until its "
                                      "file " + replayId + ".replay is back"})
                      .size(),
                  1u)
            << awayOut;

        fs::remove_all(user / "Replays");
        fs::rename(away, user / "Replays");
        const std::string backOut = play(user, kReadBack);
        EXPECT_EQ(rowsOf(user), row) << backOut;
        EXPECT_EQ(TestSupport::folderEntries((user / "Replays").string()), files) << backOut;
        EXPECT_EQ(backOut.find("left out"), std::string::npos) << backOut;
    }
}

// The progress database's journal or write-ahead log, SQLite's own and
// holding a write, but owned by another user and readable by them alone, or
// a journal they alone may write (a backup restored as root): the start
// leaves the database and that file as they are, says which file it cannot
// read or roll back and why, and plays without saving. Once the file is the
// player's, the next start rolls the journal back or reads the log, and
// plays on with the progress. The game runs as a player (root reads and
// writes past any mode).
TEST_F(UserFolderReach, AFileBesideTheDatabaseTheGameCannotReadOrRollBackLeavesTheDatabaseAsItIs)
{
    using TestSupport::PlayerRights;
    ASSERT_TRUE(PlayerRights::give(dir.path(), 0755));
    const std::string installed = (fs::path(dir.path()) / "installed").string();
    ASSERT_TRUE(PlayerRights::playableCopy(fs::path(kGame).parent_path().string(), installed));
    const std::string game = installed + "/plonko3";
    const fs::path made = fs::path(dir.path()) / "made";
    ASSERT_NE(play(made, kFirstStart), "");
    ASSERT_EQ(TestSupport::sqlValue((made / "Zq3.db").string(),
                                    "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 4 WHERE Filename = "
                                    "'intro_grow_tall.scene' RETURNING Filename"),
              "intro_grow_tall.scene");

    struct Case {
        const char* companion;
        // Python's sqlite3 leaves it with a write in it: a transaction whose
        // first pages a small cache spilled to the database, cut short; or a
        // committed write of a log never checkpointed.
        const char* leaveIt;
        const char* progressAfter;  // once it is the player's
        fs::perms mode;             // the other user's file's
        const char* why;            // what the start says of it, {} for its path
    };
    const char* const kCutWrite =
        "c.execute('PRAGMA cache_size = 10'); c.execute('BEGIN'); c.execute('UPDATE LevelInfo SET BestTime = 5'); "
        "c.execute('CREATE TABLE junk (x)'); c.execute('WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < 3000) INSERT INTO junk SELECT randomblob(500) FROM n')";
    const fs::perms theirsAlone = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms readableByAll = theirsAlone | fs::perms::group_read | fs::perms::others_read;
    const Case cases[] = {
        {"-journal", kCutWrite, "41234/4", theirsAlone, "{} beside it cannot be read: Permission denied"},
        {"-wal",
         "c.execute('PRAGMA journal_mode = WAL'); c.execute(\"UPDATE LevelInfo SET BestTime = 40999 WHERE Filename "
         "= 'intro_grow_tall.scene'\")",
         "40999/4", theirsAlone, "{} beside it cannot be read: Permission denied"},
        {"-journal", kCutWrite, "41234/4", readableByAll,
         "{} beside it holds a write cut short, which cannot be rolled back: {} cannot be written: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.companion) + (c.mode == readableByAll ? ", readable" : ""));
        const fs::path user = fs::path(dir.path()) / "u";
        fs::remove_all(user);
        fs::copy(made, user, fs::copy_options::recursive);
        const fs::path database = user / "Zq3.db";
        const fs::path companion = user / (std::string("Zq3.db") + c.companion);
        const fs::path script = fs::path(dir.path()) / "leave.py";
        std::ofstream(script) << "import os, sys, sqlite3\nc = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                              << c.leaveIt << "\nos._exit(0)\n";
        std::string out;
        ASSERT_EQ(TestSupport::ShellCommand::run("python3 '" + script.string() + "' '" + database.string() + "' 2>&1",
                                                 out),
                  0)
            << out;
        ASSERT_TRUE(fs::is_regular_file(companion)) << "nothing was left beside the database";
        // The player's folder and files, but for that one file: the other
        // user's, as SQLite left it (0600 or 0644 by the umask: made 0600).
        ASSERT_TRUE(PlayerRights::give(user.string(), 0755));
        for (const auto& entry : fs::recursive_directory_iterator(user)) {
            if (entry.path() == companion) continue;
            ASSERT_TRUE(PlayerRights::give(entry.path().string(), entry.is_directory() ? 0755 : 0644));
        }
        fs::permissions(companion, c.mode);
        const std::map<std::string, std::string> before = TestSupport::folderEntries(user.string());
        std::string why = c.why;
        for (std::string::size_type at = why.find("{}"); at != std::string::npos; at = why.find("{}")) {
            why.replace(at, 2, companion.string());
        }

        const std::string held = play(user, kReadBack, game, PlayerRights::launcher());
        EXPECT_EQ(linesWith(held, {"Your progress cannot be saved: the progress database " + database.string() +
                                       " cannot be opened (" + why + ")"})
                      .size(),
                  1u)
            << "told once, naming the file and why: " << held;
        const std::map<std::string, std::string> after = TestSupport::folderEntries(user.string());
        for (const std::string& name : {std::string("Zq3.db"), "Zq3.db" + std::string(c.companion)}) {
            EXPECT_TRUE(after.count(name) != 0 && after.at(name) == before.at(name)) << name << " as it was: " << held;
        }
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << held;
        EXPECT_FALSE(fs::exists(user / "progress-salvage.db")) << held;

        // The player's now.
        if (!PlayerRights::give(companion.string(), 0644)) {
            ADD_FAILURE() << "the file beside the database is gone: " << held;
            continue;
        }
        const std::string readable = play(user, kReadBack, game, PlayerRights::launcher());
        EXPECT_EQ(readable.find("Your progress"), std::string::npos) << readable;
        EXPECT_EQ(TestSupport::sqlValue(database.string(), "SELECT BestTime || '/' || TimesFinished FROM LevelInfo "
                                                           "WHERE Filename = 'intro_grow_tall.scene'"),
                  c.progressAfter)
            << readable;
        EXPECT_EQ(TestSupport::sqlValue(database.string(), "SELECT count(*) FROM sqlite_master WHERE name = 'junk'"),
                  "0")
            << "the cut write rolled back: " << readable;
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << readable;
    }
}

} // namespace
} // namespace UserFolderReachTests
