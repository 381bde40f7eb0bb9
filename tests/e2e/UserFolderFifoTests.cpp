// The built game, headless, with a FIFO in place of each file it reads from
// the user folder: nothing waits for a writer that never comes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/ShellCommand.h"
#include "support/TempFolder.h"

namespace UserFolderFifoTests {
namespace {

namespace fs = std::filesystem;

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();

// Runs the game on a script; its exit code, with its output in out. A game
// held in a read is killed at the time limit (137), so the fault fails the
// test instead of hanging it.
int run(const fs::path& dir, const std::string& script, const std::string& extra, std::string& out)
{
    const fs::path scriptFile = dir / "script.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = "timeout -s KILL 120 '" + kExecutable + "' --fixed-dt 0.016666667 --script '" +
                                scriptFile.string() + "' --user-folder '" + (dir / "u").string() + "' " + extra +
                                " 2>&1";
    return TestSupport::ShellCommand::run(command, out);
}

TEST(UserFolderFifos, AFifoInPlaceOfEachFileTheGameReadsHoldsNeitherItsStartNorItsResume)
{
    ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // Mesa's driver leaks at exit
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("XDG_RUNTIME_DIR");  // the link socket lives in the fresh user folder
    TestSupport::TempFolder dir;
    const fs::path user = fs::path(dir.path()) / "u";

    // A game suspended and quit: every file of the user folder written, the
    // suspend file to be read at the next start of play.
    std::string out;
    ASSERT_EQ(run(dir.path(), "6 background\n9 foreground\n12 quit\n", "", out), 0) << out;
    ASSERT_TRUE(fs::exists(user / "restore.bin")) << out;

    // Every file of the user folder a FIFO, and the configuration file too;
    // the user defaults stay, so that the suspend file is read (their own
    // FIFO is the user defaults' test).
    std::vector<std::string> replaced = {"plonko.conf"};
    for (const auto& entry : fs::directory_iterator(user)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "defaults.plist") replaced.push_back(name);
    }
    ASSERT_GE(replaced.size(), 6u) << "the digest key, settings and their digest, database, suspend file";
    for (const std::string& name : replaced) {
        fs::remove(user / name);
        ASSERT_EQ(::mkfifo((user / name).c_str(), 0600), 0) << name;
    }
    // Play starts once the splash has had its 1.5 s (90 frames); the suspend file is read then.
    ASSERT_EQ(run(dir.path(), "", "--frames 100", out), 0) << out;
    EXPECT_NE(out.find("the suspend file is too large or not a file; starting a fresh game"), std::string::npos)
        << out;
}

} // namespace
} // namespace UserFolderFifoTests
