// The built game, headless, on user folders whose paths come close to the
// system's limit on a path (4095 bytes). Each folder either stops the start,
// which says so, with nothing made or left in it, or is played as a short
// folder is: after a game killed while it runs (which leaves its link socket
// behind), a start that finishes a level, minimises and quits, and a start
// that reads it all back, the folder holds the same files as a short one and
// the game says nothing amiss that it did not say there.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace UserFolderDepthTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// The longest path the system takes, its closing NUL not counted.
constexpr std::size_t kLongestPath = 4095;
// The first level played to its flag, a new best time; then a minimise over
// the level end, and a close.
const char* const kFinish = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                            "600 touch-down 0 360 305\n1300 touch-up 0 360 305\n"
                            "1400 background\n1410 foreground\n1420 quit\n";
// A minimise and a close.
const char* const kFirstStart = "6 background\n9 foreground\n12 quit\n";
// Past the splash, where the suspend file is read back, and a close.
const char* const kReadBack = "200 quit\n";

struct GameRun {
    bool exited = false;  // by itself (not killed)
    int status = -1;
    std::string out;
    std::string stack;
};

// What a folder holds, by path below it: each entry's kind, not its bytes
// ("unreadable" for one whose path is past the system's limit).
std::map<std::string, std::string> shapeOf(const fs::path& folder)
{
    std::map<std::string, std::string> shape;
    std::error_code ec;
    for (fs::recursive_directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::error_code unreadable;
        const fs::file_status status = entry->symlink_status(unreadable);
        shape[entry->path().string().substr(folder.string().size() + 1)] =
            unreadable                    ? "unreadable"
            : fs::is_directory(status)    ? "folder"
            : fs::is_regular_file(status) ? "file"
            : fs::is_socket(status)       ? "socket"
            : fs::is_symlink(status)      ? "link"
                                          : "other";
    }
    return shape;
}

// Removes a tree, whatever lies in it past the system's limit on a path.
void removeTree(const fs::path& path)
{
    std::string out;
    EXPECT_EQ(TestSupport::ShellCommand::run("rm -rf -- '" + path.string() + "' 2>&1", out), 0) << out;
}

// The lines the game's log says something amiss in (a warning, an error, a
// notice told to the player), the user folder's path written as "<user>".
std::set<std::string> amiss(const std::string& out, const std::string& user)
{
    std::set<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WARNING ", 0) != 0 && line.rfind("ERROR ", 0) != 0 &&
            line.find("the player is told") == std::string::npos)
            continue;
        for (std::size_t at = line.find(user); at != std::string::npos; at = line.find(user, at))
            line.replace(at, user.size(), "<user>");
        lines.insert(line);
    }
    return lines;
}

// A folder below base whose path has exactly that many bytes.
fs::path folderOfLength(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() + 1 + 200 + 1 + 10 < length) path += "/" + std::string(200, 'd');
    path += "/" + std::string(length - path.size() - 1, 'u');
    return path;
}

class UserFolderDepth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
    }

    // Runs the game on the folder until it exits; with killAtFrame, until it
    // stands still there, when it is killed.
    GameRun play(const fs::path& user, const std::string& script, int killAtFrame = 0)
    {
        const TestSupport::ScriptedRunFiles files(dir.path());
        const std::string text = killAtFrame > 0 ? files.holdAt(killAtFrame) : script;
        const pid_t pid = files.start(kGame, text, user.string(), {});
        GameRun run;
        EXPECT_GT(pid, 0);
        if (pid <= 0) return run;
        int status = 0;
        if (killAtFrame > 0) {
            EXPECT_TRUE(TestSupport::waitFor(
                [&] {
                    return files.printed().find("the script holds the game until") != std::string::npos ||
                           ::waitpid(pid, &status, WNOHANG) == pid;
                },
                "the game standing still, or its end"));
            if (::kill(pid, SIGKILL) != 0) {
                run.exited = true;  // it had ended by itself
                run.status = status;
                run.out = files.printed();
                return run;
            }
        }
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exited = WIFEXITED(status);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = files.printed();
        run.stack = files.dumped();
        return run;
    }

    // A first start, a killed game, a finish and a read-back on the folder;
    // what each printed.
    struct Game {
        GameRun first;
        GameRun killed;
        GameRun finish;
        GameRun readBack;
    };
    Game playThrough(const fs::path& user)
    {
        Game game;
        // The first start tours the story: the finish's touches are for a later one.
        game.first = play(user, kFirstStart);
        if (game.first.status != 0) return game;  // refused
        game.killed = play(user, "", 30);
        game.finish = play(user, kFinish);
        game.readBack = play(user, kReadBack);
        return game;
    }

    TestSupport::TempFolder dir;
};

TEST_F(UserFolderDepth, AFolderNearThePathLimitIsPlayedAsAShortOneOrRefusedWithNothingMadeInIt)
{
    // What a short folder holds and says.
    const fs::path shortFolder = fs::path(dir.path()) / "short";
    const Game expected = playThrough(shortFolder);
    ASSERT_EQ(expected.first.status, 0) << expected.first.out;
    ASSERT_FALSE(expected.killed.exited) << expected.killed.out;
    ASSERT_EQ(expected.finish.status, 0) << expected.finish.out;
    ASSERT_EQ(expected.readBack.status, 0) << expected.readBack.out;
    const std::map<std::string, std::string> files = shapeOf(shortFolder);
    ASSERT_EQ(files.count("GhostReplays/intro_first_roll.ghostset"), 1u) << "the finish saved no best-time ghost";
    ASSERT_EQ(files.count("restore.bin"), 1u);
    const std::set<std::string> finishSays = amiss(expected.finish.out, shortFolder.string());
    const std::set<std::string> readBackSays = amiss(expected.readBack.out, shortFolder.string());

    std::vector<std::size_t> lengths = {4000, 4052, 4060, 4080, 4088, kLongestPath};
    // The deepest folder the game says it takes, and one a byte deeper.
    {
        const fs::path deepest = folderOfLength(dir.path() + "/probe", kLongestPath);
        fs::create_directories(deepest);
        const GameRun probe = play(deepest, "5 quit\n");
        std::smatch more;
        if (std::regex_search(probe.out, more, std::regex("they take up to ([0-9]+) bytes more"))) {
            const std::size_t below = std::stoul(more[1]);
            lengths.push_back(kLongestPath - below);
            lengths.push_back(kLongestPath - below + 1);
        } else {
            ADD_FAILURE() << "a folder of 4,095 bytes, where no file fits, is not refused for its depth: " << probe.out;
        }
        removeTree(dir.path() + "/probe");
    }

    int taken = 0;
    for (const std::size_t length : lengths) {
        SCOPED_TRACE("a user folder of " + std::to_string(length) + " bytes");
        const fs::path base = fs::path(dir.path()) / "deep";
        removeTree(base);
        const fs::path user = folderOfLength(base.string(), length);
        ASSERT_EQ(user.string().size(), length);
        fs::create_directories(user);
        const Game game = playThrough(user);

        if (game.first.status != 0) {
            // Refused at the start, before anything was made.
            EXPECT_EQ(game.first.status, 1) << game.first.out;
            EXPECT_NE(game.first.out.find("no user folder " + user.string() + ": "), std::string::npos)
                << game.first.out;
            EXPECT_TRUE(shapeOf(user).empty()) << "made in a folder refused: " << game.first.out;
            continue;
        }
        ++taken;
        EXPECT_FALSE(game.killed.exited) << game.killed.out;
        EXPECT_EQ(game.finish.status, 0) << game.finish.out;
        EXPECT_EQ(amiss(game.finish.out, user.string()), finishSays) << game.finish.out;
        EXPECT_EQ(game.readBack.status, 0) << game.readBack.out;
        EXPECT_EQ(amiss(game.readBack.out, user.string()), readBackSays) << game.readBack.out;
        EXPECT_EQ(game.readBack.stack, expected.readBack.stack) << "the suspend file read back";
        EXPECT_EQ(shapeOf(user), files);
        // Nothing is written beside the folder, on the way down to it.
        const std::map<std::string, std::string> around = shapeOf(base);
        for (const auto& [path, kind] : around) {
            const std::string whole = (base / path).string();
            EXPECT_TRUE(user.string().rfind(whole, 0) == 0 || whole.rfind(user.string() + "/", 0) == 0)
                << "made outside the folder: " << whole;
        }
    }
    removeTree(fs::path(dir.path()) / "deep");
    EXPECT_GE(taken, 1) << "a folder of 4,000 bytes is played";
}

} // namespace
} // namespace UserFolderDepthTests
