// The built game, headless, with a FIFO in place of each file it reads from
// the user folder, at start and in play, and of the temporary files it
// writes there: nothing waits for a writer that never comes, and each file
// meets its usual fallback. The game is watched while it runs: a read held
// in open() is let go (see FifoWatch), so the fault fails a check and the
// run still ends with the game's own exit.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/FifoWatch.h"
#include "support/ScriptedGame.h"
#include "support/TempFolder.h"

extern char** environ;

namespace UserFolderFifoTests {
namespace {

namespace fs = std::filesystem;

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();

struct GameRun {
    int exitCode = -1;  // -1 when the game did not exit by itself
    std::string out;
    std::vector<std::string> held;  // what a FIFO held in open()
    std::string stack;              // the screen stack at each dump and at the end
};

// The first value of a statement's first row ("" for none), read by SQLite
// itself beside the game.
std::string sqlValue(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            if (text != nullptr) value = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

class UserFolderFifos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // Mesa's driver leaks at exit
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("XDG_RUNTIME_DIR");  // the link socket lives in the fresh user folder
    }

    // Runs the game on a script with FIFOs at the given paths below the user
    // folder, and returns once it has exited.
    GameRun run(const std::string& script, const std::vector<std::string>& args,
            const std::vector<std::string>& fifos = {})
    {
        std::vector<std::string> paths;
        for (const std::string& relative : fifos) {
            fs::create_directories((user / relative).parent_path());
            paths.push_back((user / relative).string());
            EXPECT_TRUE(TestSupport::FifoWatch::make(paths.back())) << relative;
        }
        const fs::path scriptFile = fs::path(dir.path()) / "script.txt";
        const fs::path outFile = fs::path(dir.path()) / "out.txt";
        const fs::path stackFile = fs::path(dir.path()) / "stack.txt";
        fs::remove(stackFile);
        std::ofstream(scriptFile) << script;
        GameRun result;
        const pid_t pid = TestSupport::startScriptedGame(kExecutable, scriptFile.string(), stackFile.string(),
                                                         user.string(), args, outFile.string());
        EXPECT_GT(pid, 0);
        if (pid <= 0) return result;
        TestSupport::FifoWatch watch(paths, pid);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.held = watch.stop();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream out(outFile, std::ios::binary);
        result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
        std::ifstream stack(stackFile, std::ios::binary);
        result.stack.assign(std::istreambuf_iterator<char>(stack), std::istreambuf_iterator<char>());
        return result;
    }

    // Whether a file or FIFO named path + ".backup-..." is there.
    bool keptAside(const std::string& name) const
    {
        for (const auto& entry : fs::directory_iterator(user)) {
            if (entry.path().filename().string().rfind(name + ".backup-", 0) == 0) return true;
        }
        return false;
    }

    TestSupport::TempFolder dir;
    fs::path user = fs::path(dir.path()) / "u";
};

TEST_F(UserFolderFifos, AFifoInPlaceOfEachFileTheGameReadsHoldsNeitherItsStartNorItsResume)
{
    // A game suspended and quit: every file of the user folder written, the
    // suspend file to be read at the next start of play.
    GameRun first = run("6 background\n9 foreground\n12 quit\n", {});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_TRUE(fs::exists(user / "restore.bin")) << first.out;

    // Every file of the user folder a FIFO, and the configuration file, the
    // database's journal, a recording of the player's own (loaded at the
    // start), a downloaded text script and the temporary files the game
    // writes its own through; the user defaults stay, so that the suspend
    // file is read (their own FIFO is the user defaults' test).
    std::vector<std::string> fifos = {"plonko.conf",      "Zq3.db-journal",   "CustomSounds/custom_hit0.wav",
                                      "Scripts/a.script", "settings.bin.tmp", "restore.bin.tmp",
                                      "defaults.plist.tmp"};
    for (const auto& entry : fs::directory_iterator(user)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "defaults.plist") fifos.push_back(name);
    }
    ASSERT_GE(fifos.size(), 12u) << "the digest key, settings and their digest, database, suspend file";
    // Play starts once the splash has had its 1.5 s (90 frames); the suspend file is read then.
    const GameRun fifoRun = run("", {"--frames", "100"}, fifos);
    EXPECT_EQ(fifoRun.exitCode, 0) << fifoRun.out;
    EXPECT_EQ(fifoRun.held, std::vector<std::string>()) << fifoRun.out;
    EXPECT_NE(fifoRun.out.find("the suspend file is too large or not a file; starting a fresh game"),
              std::string::npos)
        << fifoRun.out;
    // The database takes a damaged one's way: kept aside, a fresh copy in its place.
    EXPECT_NE(fifoRun.out.find("is not a regular file"), std::string::npos) << fifoRun.out;
    EXPECT_TRUE(keptAside("Zq3.db")) << fifoRun.out;
    EXPECT_TRUE(fs::is_regular_file(user / "Zq3.db"));
    // The temporary files were made anew and renamed into place.
    EXPECT_TRUE(fs::is_regular_file(user / "restore.bin")) << fifoRun.out;
}

TEST_F(UserFolderFifos, AFifoInPlaceOfTheDatabasesJournalIsKeptAsideAndTheProgressStays)
{
    GameRun first = run("", {"--frames", "5"});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::string database = (user / "Zq3.db").string();
    ASSERT_EQ(sqlValue(database, "UPDATE LevelInfo SET TimesPlayed = 42 WHERE Filename = 'intro_first_roll.scene'"),
              "");
    const GameRun fifoRun = run("", {"--frames", "5"}, {"Zq3.db-journal"});
    EXPECT_EQ(fifoRun.exitCode, 0) << fifoRun.out;
    EXPECT_EQ(fifoRun.held, std::vector<std::string>()) << fifoRun.out;
    EXPECT_TRUE(keptAside("Zq3.db-journal")) << fifoRun.out;
    EXPECT_FALSE(keptAside("Zq3.db")) << "the database itself is used: " << fifoRun.out;
    EXPECT_EQ(sqlValue(database, "SELECT TimesPlayed FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'"),
              "42");
}

TEST_F(UserFolderFifos, AFifoInPlaceOfTheControlsLayoutHoldsNeitherALevelsStartNorItsSuspend)
{
    // A first launch shows the story tour; Play on the main menu starts the
    // first level from the second on. In the level, the game goes to the
    // background and back (the suspend files written) before it quits.
    GameRun first = run("", {"--frames", "5"});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::vector<std::string> fifos = {"layoutSinglePlayer.bin",     "layoutSinglePlayer@2x.bin",
                                            "restore.bin.tmp",            "restore_replay.bin.tmp",
                                            "restore_replay.bin"};
    const GameRun play = run("130 touch-down 0 240 142\n132 touch-up 0 240 142\n600 dump\n610 background\n"
                         "613 foreground\n",
                         {"--frames", "620"}, fifos);
    EXPECT_EQ(play.exitCode, 0) << play.out;
    EXPECT_EQ(play.held, std::vector<std::string>()) << play.out;
    EXPECT_EQ(play.stack.rfind("frame 600: [3]", 0), 0u) << "the level is played: " << play.stack << play.out;
    EXPECT_NE(play.out.find("control layout file ignored"), std::string::npos) << play.out;
    EXPECT_TRUE(fs::is_regular_file(user / "restore_replay.bin")) << "the level's suspend written: " << play.out;
}

} // namespace
} // namespace UserFolderFifoTests
