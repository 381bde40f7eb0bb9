// The built game, headless, killed in the seconds after the flag of a new
// best time, before its ghost would have been written: the next start has
// the best time and its own ghost, as a run left to its end has them.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace BestTimeGhostKillTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// A first start shows the story tour.
const char* const kFirstStart = "5 quit\n";
// The first level, from the main menu's Play.
const char* const kPlay = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n";
// The level run to its star rewards, after its ghost was written, and a close.
const char* const kToTheEnd = "1270 await 15\n1300 touch-up 0 360 305\n1310 quit\n";
// Past the splash, and a close.
const char* const kReadBack = "200 quit\n";
const char* const kGhost = "GhostReplays/intro_first_roll";
const char* const kMembers[] = {".ghostset", ".carreplay", ".carinfo"};

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Driven from frame 600, with a second let go on the way for a slower run.
std::string driven(bool slower)
{
    return std::string(kPlay) + "600 touch-down 0 360 305\n" +
           (slower ? "700 touch-up 0 360 305\n760 touch-down 0 360 305\n" : "");
}

// The first level's best time, read by SQLite itself.
std::string bestTime(const fs::path& user)
{
    return TestSupport::sqlValue((user / "Zq3.db").string(),
                                 "SELECT BestTime FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'");
}

// The ghost's files, by their endings.
std::map<std::string, std::string> ghostOf(const fs::path& user)
{
    std::map<std::string, std::string> files;
    for (const char* member : kMembers) files[member] = bytesOf(user / (std::string(kGhost) + member));
    return files;
}

// Whether the manifest (after the archive's 36-byte header) names exactly
// the members beside it, by size and CRC-32, as Python's zlib reads them
// (the script written in the folder).
std::string manifestCheck(const fs::path& user, const fs::path& folder)
{
    const fs::path script = folder / "manifest.py";
    std::ofstream(script) <<
        "import struct, sys, zlib\n"
        "b = sys.argv[1]; m = open(b + '.ghostset', 'rb').read()\n"
        "assert m[4:26] == b'serialization::archive'\n"
        "n, = struct.unpack_from('<i', m, 36); at = 40\n"
        "for _ in range(n):\n"
        "    l, = struct.unpack_from('<I', m, at); e = m[at + 4:at + 4 + l].decode(); at += 4 + l\n"
        "    size, crc = struct.unpack_from('<II', m, at); at += 8\n"
        "    d = open(b + e, 'rb').read()\n"
        "    print(e, 'whole' if (len(d), zlib.crc32(d)) == (size, crc) else 'other')\n"
        "print('end' if at == len(m) else 'more')\n";
    std::string out;
    TestSupport::ShellCommand::run("python3 '" + script.string() + "' '" + (user / kGhost).string() + "' 2>&1", out);
    return out;
}

class BestTimeGhostKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
    }

    // A run to its end; the place it closed at is not taken up by the next.
    std::string play(const fs::path& user, const std::string& script)
    {
        const TestSupport::ScriptedRunFiles::Ended ended =
            TestSupport::ScriptedRunFiles(dir.path()).run(kGame, script, user.string());
        EXPECT_TRUE(ended.started);
        EXPECT_EQ(ended.exitStatus, 0) << ended.printed;
        fs::remove(user / "restore.bin");
        return ended.printed;
    }

    TestSupport::TempFolder dir;
};

TEST_F(BestTimeGhostKill, AKillAfterTheFlagLeavesTheNewBestTimeWithItsOwnGhost)
{
    // A best time and its ghost, of a car let go a while on the way.
    const fs::path before = fs::path(dir.path()) / "before";
    play(before, kFirstStart);
    const std::string slowOut = play(before, driven(true) + kToTheEnd);
    const std::string slowBest = bestTime(before);
    ASSERT_NE(slowBest, "") << slowOut;
    ASSERT_NE(slowBest, "0") << slowOut;
    const std::map<std::string, std::string> slowGhost = ghostOf(before);
    // The main menu's Play goes to the first level never finished: this one
    // again, its best time and ghost kept.
    ASSERT_EQ(TestSupport::sqlValue((before / "Zq3.db").string(),
                                    "UPDATE LevelInfo SET TimesFinished = 0 WHERE Filename = "
                                    "'intro_first_roll.scene' RETURNING BestTime"),
              slowBest);

    // The same level driven from the start, left to its end: a new best
    // time, and the ghost a kill must not cost.
    const fs::path uncut = fs::path(dir.path()) / "uncut";
    fs::copy(before, uncut, fs::copy_options::recursive);
    const std::string uncutOut = play(uncut, driven(false) + kToTheEnd);
    const std::string newBest = bestTime(uncut);
    ASSERT_LT(std::stod(newBest), std::stod(slowBest)) << uncutOut;
    const std::map<std::string, std::string> newGhost = ghostOf(uncut);
    ASSERT_NE(newGhost, slowGhost);

    // Killed at a hold of the game's the given number of holds past the
    // first that finds the new best time stored (a hold each 10 frames, a
    // sixth of a second; the ghost is written 3.5 s after the flag).
    for (const int holdsPastTheFlag : {0, 10}) {
        SCOPED_TRACE(std::to_string(holdsPastTheFlag) + " holds past the flag");
        const fs::path user = fs::path(dir.path()) / "u";
        fs::remove_all(user);
        fs::copy(before, user, fs::copy_options::recursive);
        const TestSupport::ScriptedRunFiles files(dir.path());
        std::string script = driven(false);
        constexpr int kFirstHold = 700;
        constexpr int kLastHold = 1600;
        for (int frame = kFirstHold; frame <= kLastHold; frame += 10) {
            script += std::to_string(frame) + " dump\n" + files.holdAt(frame);
        }
        const pid_t game = files.start(kGame, script + "1700 quit\n", user.string(), {});
        ASSERT_GT(game, 0);
        int status = 0;
        bool ended = false;
        int pastTheFlag = -1;
        for (int frame = kFirstHold; frame <= kLastHold && !ended; frame += 10) {
            const std::string dumped = "frame " + std::to_string(frame) + ":";
            EXPECT_TRUE(TestSupport::waitFor(
                [&] {
                    return files.dumped().find(dumped) != std::string::npos ||
                           (ended = ::waitpid(game, &status, WNOHANG) == game);
                },
                "the game standing still at " + dumped));
            if (ended) break;
            if (pastTheFlag < 0 && bestTime(user) != slowBest) pastTheFlag = 0;
            if (pastTheFlag >= 0 && pastTheFlag++ == holdsPastTheFlag) break;
            files.goOn(frame);
        }
        ASSERT_FALSE(ended) << files.printed();
        ASSERT_EQ(::kill(game, SIGKILL), 0);
        ASSERT_EQ(::waitpid(game, &status, 0), game);
        ASSERT_EQ(bestTime(user), newBest) << "the kill came before the flag: " << files.printed();
        ASSERT_EQ(ghostOf(user), slowGhost) << "the kill came after the ghost was written: " << files.printed();

        const std::string out = play(user, kReadBack);
        EXPECT_EQ(bestTime(user), newBest) << out;
        EXPECT_TRUE(ghostOf(user) == newGhost) << "the new best time's own ghost: " << out;
        EXPECT_EQ(manifestCheck(user, dir.path()), ".carreplay whole\n.carinfo whole\nend\n") << out;
    }
}

} // namespace
} // namespace BestTimeGhostKillTests
