// The built game, headless, with a FIFO in place of each file it reads from
// the user folder, at start and in play, and of the temporary files it
// writes there: nothing waits for a writer that never comes, and each file
// meets its usual fallback. The game is watched while it runs: a read held
// in open() is let go (see FifoWatch), so the fault fails a check and the
// run still ends with the game's own exit. Files kept as links (a player's
// dotfiles) are read and written through their links.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/FifoWatch.h"
#include "support/ScriptedGame.h"
#include "support/SqlValue.h"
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

class UserFolderFifos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
        TestSupport::useHeadlessGameEnvironment();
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
        const TestSupport::ScriptedRunFiles files(dir.path());
        GameRun result;
        const pid_t pid = files.start(kExecutable, script, user.string(), args);
        EXPECT_GT(pid, 0);
        if (pid <= 0) return result;
        TestSupport::FifoWatch watch(paths, pid);
        result.exitCode = TestSupport::ScriptedRunFiles::waitForExit(pid);
        result.held = watch.stop();
        result.out = files.printed();
        result.stack = files.dumped();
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
    ASSERT_EQ(TestSupport::sqlValue(database,
                                    "UPDATE LevelInfo SET TimesPlayed = 42 WHERE Filename = 'intro_first_roll.scene'"),
              "");
    const GameRun fifoRun = run("", {"--frames", "5"}, {"Zq3.db-journal"});
    EXPECT_EQ(fifoRun.exitCode, 0) << fifoRun.out;
    EXPECT_EQ(fifoRun.held, std::vector<std::string>()) << fifoRun.out;
    EXPECT_TRUE(keptAside("Zq3.db-journal")) << fifoRun.out;
    EXPECT_FALSE(keptAside("Zq3.db")) << "the database itself is used: " << fifoRun.out;
    EXPECT_EQ(TestSupport::sqlValue(database,
                                    "SELECT TimesPlayed FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'"),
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

// The dotfiles of a player who keeps the digest key (and the settings with
// it) as links to files elsewhere: each start follows the links, the
// settings match their digest and load, and nothing is set aside. The links
// stay the same links and the key they lead to keeps its bytes.
TEST_F(UserFolderFifos, SettingsKeptThroughLinksLoadAtEveryStart)
{
    for (const bool settingsLinked : {false, true}) {
        SCOPED_TRACE(settingsLinked ? "the key and the settings linked" : "the key linked");
        fs::remove_all(user);
        const fs::path dotfiles = fs::path(dir.path()) / "dotfiles";
        fs::remove_all(dotfiles);
        fs::create_directories(dotfiles);
        const GameRun first = run("", {"--frames", "5"});
        ASSERT_EQ(first.exitCode, 0) << first.out;
        std::vector<std::string> linked = {"digest.key"};
        if (settingsLinked) linked.insert(linked.end(), {"settings.bin", "ango.bin"});
        for (const std::string& name : linked) {
            fs::rename(user / name, dotfiles / name);
            // The key by a path of its own, the settings by relative links.
            fs::create_symlink(name == "digest.key" ? dotfiles / name : fs::path("../dotfiles") / name, user / name);
        }
        std::ifstream keyFile(dotfiles / "digest.key", std::ios::binary);
        const std::string key((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
        ASSERT_EQ(key.size(), 65u);

        for (int start = 2; start <= 3; ++start) {
            const GameRun again = run("", {"--frames", "5"});
            EXPECT_EQ(again.exitCode, 0) << again.out;
            EXPECT_NE(again.out.find("got a match, loading settings!"), std::string::npos) << start << again.out;
            EXPECT_EQ(again.out.find("did not match"), std::string::npos) << start << again.out;
        }
        for (const auto& entry : fs::directory_iterator(user)) {
            EXPECT_EQ(entry.path().filename().string().find(".backup-"), std::string::npos) << entry.path();
        }
        for (const std::string& name : linked) {
            ASSERT_TRUE(fs::is_symlink(user / name)) << name;
            EXPECT_EQ(fs::read_symlink(user / name),
                      name == "digest.key" ? dotfiles / name : fs::path("../dotfiles") / name);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dotfiles / name))) << name;
        }
        std::ifstream keyAfter(dotfiles / "digest.key", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(keyAfter)), std::istreambuf_iterator<char>()), key);
        const std::string fields = TestSupport::settingsFields(user);
        EXPECT_NE(fields.find("\nlaunches=3\n"), std::string::npos) << fields;
        EXPECT_NE(fields.find("\ndigest_matches=1\n"), std::string::npos) << fields;
    }
}

// A digest key linked to a FIFO or a folder cannot be used: the start does
// not wait on it, keeps the link aside as it is (what it leads to untouched)
// and makes a new key in its place; the settings their old key signed are
// kept aside too, not lost.
TEST_F(UserFolderFifos, ADigestKeyLinkedToAFifoOrAFolderIsKeptAsideAndNeverWaitedOn)
{
    for (const bool toFifo : {true, false}) {
        SCOPED_TRACE(toFifo ? "a link to a FIFO" : "a link to a folder");
        fs::remove_all(user);
        const fs::path target = fs::path(dir.path()) / (toFifo ? "fifo" : "folder");
        fs::remove_all(target);
        const GameRun first = run("", {"--frames", "5"});
        ASSERT_EQ(first.exitCode, 0) << first.out;
        fs::remove(user / "digest.key");
        if (!toFifo) {
            fs::create_directories(target);
            std::ofstream(target / "inside") << "mine";
        }
        fs::create_symlink(target, user / "digest.key");
        const GameRun again = run("", {"--frames", "5"}, toFifo ? std::vector<std::string>{target.string()}
                                                                : std::vector<std::string>{});
        EXPECT_EQ(again.exitCode, 0) << again.out;
        EXPECT_EQ(again.held, std::vector<std::string>()) << again.out;

        // The link, kept aside, still leads to what it led to, which is as it was.
        std::vector<fs::path> keptKeys;
        for (const auto& entry : fs::directory_iterator(user)) {
            if (entry.path().filename().string().rfind("digest.key.backup-", 0) == 0) keptKeys.push_back(entry.path());
        }
        ASSERT_EQ(keptKeys.size(), 1u) << again.out;
        EXPECT_TRUE(fs::is_symlink(keptKeys[0]));
        EXPECT_EQ(fs::read_symlink(keptKeys[0]), target);
        if (toFifo) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(target)));
        } else {
            std::ifstream inside(target / "inside", std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(inside)), std::istreambuf_iterator<char>()), "mine");
        }
        struct stat st {};
        ASSERT_EQ(::lstat((user / "digest.key").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(keptAside("settings.bin")) << again.out;
        EXPECT_NE(TestSupport::settingsFields(user).find("\ndigest_matches=1\n"), std::string::npos)
            << "saved under the new key";
    }
}

} // namespace
} // namespace UserFolderFifoTests
