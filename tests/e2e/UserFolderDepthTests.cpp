// The built game, headless, on user folders whose paths come close to the
// system's limit on a path (4095 bytes). Each folder either stops the start,
// which says so, with nothing made or left in it, or is played as a short
// folder is: after a game killed while it runs (which leaves its link socket
// behind), a start that finishes a level, minimises and quits, and a start
// that reads it all back, the folder holds the same files as a short one and
// the game says nothing amiss that it did not say there.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/ContentMirror.h"
#include "support/ScriptedGame.h"
#include "support/SqlValue.h"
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
// notice told to the player), the user folder's path written as "<user>"
// (and the path it was given as, through a link, too).
std::set<std::string> amiss(const std::string& out, const std::string& user, const std::string& given = "")
{
    std::set<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WARNING ", 0) != 0 && line.rfind("ERROR ", 0) != 0 &&
            line.find("the player is told") == std::string::npos)
            continue;
        for (const std::string& path : {user, given}) {
            if (path.empty()) continue;
            for (std::size_t at = line.find(path); at != std::string::npos; at = line.find(path, at))
                line.replace(at, path.size(), "<user>");
        }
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
        const pid_t pid = files.start(executable, text, user.string(), {});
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
    // The game played: the built one unless a test installs one of its own.
    std::string executable = kGame;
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

    struct Depth {
        std::size_t length;
        bool throughLink = false;  // the game given a short link to the folder
        int refused = -1;          // 1 or 0 where the game's own room says, -1 where it may be either
    };
    std::vector<Depth> lengths = {{4000}, {4052}, {4060}, {4080}, {4088}, {kLongestPath}};
    // The deepest folder the game says it takes, and one a byte deeper, and
    // both again through a short link: the files land where it really lies.
    {
        const fs::path deepest = folderOfLength(dir.path() + "/probe", kLongestPath);
        fs::create_directories(deepest);
        const GameRun probe = play(deepest, "5 quit\n");
        std::smatch more;
        if (std::regex_search(probe.out, more, std::regex("they take up to ([0-9]+) bytes more"))) {
            const std::size_t below = std::stoul(more[1]);
            for (const bool throughLink : {false, true}) {
                lengths.push_back({kLongestPath - below, throughLink, 0});
                lengths.push_back({kLongestPath - below + 1, throughLink, 1});
            }
        } else {
            ADD_FAILURE() << "a folder of 4,095 bytes, where no file fits, is not refused for its depth: " << probe.out;
        }
        removeTree(dir.path() + "/probe");
    }

    int taken = 0;
    for (const auto& [length, throughLink, refused] : lengths) {
        SCOPED_TRACE("a user folder of " + std::to_string(length) + " bytes" + (throughLink ? ", through a link" : ""));
        const fs::path base = fs::path(dir.path()) / "deep";
        removeTree(base);
        const fs::path user = folderOfLength(base.string(), length);
        ASSERT_EQ(user.string().size(), length);
        fs::create_directories(user);
        const fs::path given = throughLink ? fs::path(dir.path()) / "link" : user;
        fs::remove(fs::path(dir.path()) / "link");
        if (throughLink) fs::create_symlink(user, given);
        const Game game = playThrough(given);

        if (refused != -1) {
            EXPECT_EQ(game.first.status != 0, refused == 1) << game.first.out;
        }
        if (game.first.status != 0) {
            // Refused at the start, before anything was made, saying where the folder lies.
            EXPECT_EQ(game.first.status, 1) << game.first.out;
            const std::string said = throughLink ? given.string() + ": a path that leads to a folder too deep for the "
                                                                     "game's files in it (" + user.string() + ";"
                                                 : user.string() + ": ";
            EXPECT_NE(game.first.out.find("no user folder " + said), std::string::npos) << game.first.out;
            EXPECT_TRUE(shapeOf(user).empty()) << "made in a folder refused: " << game.first.out;
            continue;
        }
        ++taken;
        EXPECT_FALSE(game.killed.exited) << game.killed.out;
        EXPECT_EQ(game.finish.status, 0) << game.finish.out;
        EXPECT_EQ(amiss(game.finish.out, user.string(), given.string()), finishSays) << game.finish.out;
        EXPECT_EQ(game.readBack.status, 0) << game.readBack.out;
        EXPECT_EQ(amiss(game.readBack.out, user.string(), given.string()), readBackSays) << game.readBack.out;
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

// The exact edge of the room the game counts for its files, which the
// longest name it makes sets: a flipbook of the longest name a player types
// (twenty characters of four bytes, and "(99)" when that name is taken), or
// a level's best-time ghost's staged replay whose temporary name held a
// folder of the player's, kept aside under a stamped name. Each of the two
// in turn is the longer: the first level under its own name (the picture
// book's name longer than every level's), and the first level installed
// under a name that makes that ghost name a byte longer than the picture
// book's. The game's own room must be the longer, so that leaving out
// either part of it fails here. The deepest folder the game takes is played
// and a byte deeper is refused; where the level's name is the longest, its
// first finish in the deepest folder finds the player's folder at the
// temporary name, keeps it aside and tells that the ghost was not saved,
// and the next best time saves it.
TEST_F(UserFolderDepth, TheDeepestFolderTakenHoldsTheLongestNamesTheGameMakes)
{
    const std::size_t flipbook = std::string("/Documents/").size() + 20 * 4 + std::string("(99).pdf").size();
    const std::string keptStaged = ".carreplay.next.tmp.backup-20240101-000000-99";
    const std::string stem = "intro_first_roll";
    const std::size_t ghostPast = std::string("/GhostReplays/").size() + keptStaged.size();
    const struct {
        const char* what;
        std::string level;
    } cases[] = {
        {"the picture book's name the longest", stem},
        {"a level's kept-aside ghost name the longest", stem + "_" + std::string(flipbook + 1 - ghostPast - stem.size() - 1, 'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& level = c.level;
        const std::size_t room = std::max(flipbook, ghostPast + level.size());
        const bool levelLongest = ghostPast + level.size() > flipbook;

        // The game beside a copy of its content with the first level under that name.
        const fs::path bundle = fs::path(dir.path()) / "bundle";
        fs::remove_all(bundle);
        fs::create_directories(bundle);
        fs::copy_file(kGame, bundle / "plonko3");
        const fs::path content = bundle / "Content";
        const fs::path source = PLONKO_TEST_CONTENT_DIR;
        ASSERT_TRUE(TestSupport::mirrorContentWithout(source, content,
                                                      {"Data/Zq3.db", "ScenesCompiled/intro_first_roll.scene",
                                                       "ReferenceGhosts/intro_first_roll.carreplay",
                                                       "ReferenceGhosts/intro_first_roll.carinfo"}));
        fs::create_symlink(source / "ScenesCompiled/intro_first_roll.scene",
                           content / "ScenesCompiled" / (level + ".scene"));
        for (const char* extension : {".carreplay", ".carinfo"}) {
            fs::create_symlink(source / "ReferenceGhosts" / (std::string("intro_first_roll") + extension),
                               content / "ReferenceGhosts" / (level + extension));
        }
        fs::copy_file(source / "Data/Zq3.db", content / "Data/Zq3.db");
        ASSERT_EQ(TestSupport::sqlValue(content / "Data/Zq3.db", "UPDATE LevelInfo SET Filename = '" + level +
                                                        ".scene' WHERE Filename = 'intro_first_roll.scene' RETURNING 1"),
                  "1");
        executable = (bundle / "plonko3").string();

        // The room the game says its files take.
        const fs::path probe = folderOfLength(dir.path() + "/probe", kLongestPath);
        fs::create_directories(probe);
        const GameRun refused = play(probe, "5 quit\n");
        std::smatch more;
        ASSERT_TRUE(std::regex_search(refused.out, more, std::regex("they take up to ([0-9]+) bytes more")))
            << refused.out;
        EXPECT_EQ(std::stoul(more[1]), room) << "the longest name the game makes";
        removeTree(dir.path() + "/probe");
        const std::size_t deepest = kLongestPath - room;

        const fs::path base = fs::path(dir.path()) / "deep";
        const fs::path user = folderOfLength(base.string(), deepest);
        fs::create_directories(user);
        ASSERT_EQ(play(user, kFirstStart).status, 0);
        if (levelLongest) {
            const std::string ghost = "GhostReplays/" + level;
            ASSERT_TRUE(fs::create_directory(user / (ghost + ".carreplay.next.tmp")));
            const GameRun first = play(user, kFinish);
            EXPECT_EQ(first.status, 0) << first.out;
            std::map<std::string, std::string> kept;
            for (const auto& [path, kind] : shapeOf(user)) {
                if (path.rfind(ghost + ".carreplay.next.tmp.backup-", 0) == 0) kept[path] = kind;
            }
            ASSERT_EQ(kept.size(), 1u) << "the player's folder kept aside: " << first.out;
            EXPECT_EQ(kept.begin()->second, "folder");
            // The first kept aside of its name in its second: no count after the stamp.
            EXPECT_EQ((user / kept.begin()->first).string().size(), kLongestPath - std::string("-99").size());
            // The level unplayed again, for the next finish to play it and save a
            // ghost (the database changed at a short path: SQLite's own file layer
            // takes none longer).
            const fs::path shortCopy = fs::path(dir.path()) / "progress.db";
            fs::remove(shortCopy);
            fs::copy_file(user / "Zq3.db", shortCopy);
            ASSERT_EQ(TestSupport::sqlValue(shortCopy, "UPDATE LevelInfo SET BestTime = 0, TimesFinished = 0 "
                                                       "WHERE Filename = '" + level + ".scene' RETURNING 1"),
                      "1");
            fs::copy_file(shortCopy, user / "Zq3.db", fs::copy_options::overwrite_existing);
            // From the main menu again, not the level end the first finish was minimised over.
            fs::remove(user / "restore.bin");
            const GameRun second = play(user, kFinish);
            EXPECT_EQ(second.status, 0) << second.out;
            EXPECT_NE((first.out + second.out).find("the player is told: Your best-time ghost could not be saved."),
                      std::string::npos)
                << first.out << second.out;
            for (const char* member : {".ghostset", ".carreplay", ".carinfo"}) {
                EXPECT_EQ(shapeOf(user)[ghost + member], "file") << member << "\n" << second.out;
            }
        }

        // A byte deeper.
        removeTree(base);
        const fs::path deeper = folderOfLength(base.string(), deepest + 1);
        fs::create_directories(deeper);
        const GameRun tooDeep = play(deeper, kFirstStart);
        EXPECT_EQ(tooDeep.status, 1) << tooDeep.out;
        EXPECT_NE(tooDeep.out.find("no user folder " + deeper.string() + ": "), std::string::npos) << tooDeep.out;
        EXPECT_TRUE(shapeOf(deeper).empty());
        removeTree(base);
    }
}

// The progress database kept as a link (a short user folder, its Zq3.db
// leading to a copy deep on another disk) is held to the folder's rule where
// it really lies: every file the game keeps beside it (SQLite's journal kept
// aside, stamped: the longest) fits in what the system takes a path. A copy
// just deep enough is played, and the player's notes at its journal's name
// are kept aside there; one a byte deeper, and one as deep as a player met
// it (4,089 bytes), are left as they are, nothing made beside them, and the
// start says where the copy lies and that it is too deep, not that a file is
// missing.
TEST_F(UserFolderDepth, ADatabaseLinkedToACopyTooDeepIsLeftAndToldForItsDepth)
{
    const std::size_t room = std::string("-journal").size() + std::string(".backup-20240101-000000-99").size();
    const fs::path user = fs::path(dir.path()) / "u";
    ASSERT_EQ(play(user, kFirstStart).status, 0);
    const fs::path shortCopy = fs::path(dir.path()) / "progress.db";
    fs::copy_file(user / "Zq3.db", shortCopy);
    ASSERT_EQ(TestSupport::sqlValue(shortCopy, "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 4 WHERE "
                                               "Filename = 'intro_grow_tall.scene' RETURNING 1"),
              "1");
    const std::string notes = "the player's own notes\n";

    struct Depth {
        const char* what;
        std::size_t length; // of the copy's path
        bool taken;
    };
    const Depth depths[] = {
        {"just deep enough", kLongestPath - room, true},
        {"a byte deeper", kLongestPath - room + 1, false},
        {"as deep as a player met it", 4089, false},
    };
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.what);
        const fs::path base = fs::path(dir.path()) / "deep";
        removeTree(base);
        const fs::path copy = folderOfLength(base.string(), d.length - std::string("/Zq3.db").size()) / "Zq3.db";
        ASSERT_EQ(copy.string().size(), d.length);
        fs::create_directories(copy.parent_path());
        fs::copy_file(shortCopy, copy);
        // Where the journal's name itself fits.
        const bool journalFits = d.length + std::string("-journal").size() <= kLongestPath;
        if (journalFits) std::ofstream(copy.string() + "-journal") << notes;
        fs::remove(user / "Zq3.db");
        fs::create_symlink(copy, user / "Zq3.db");
        fs::remove(user / "restore.bin");

        const GameRun run = play(user, kFinish);
        EXPECT_EQ(run.status, 0) << run.out;
        fs::copy_file(copy, fs::path(dir.path()) / "read.db", fs::copy_options::overwrite_existing);
        const std::string record = TestSupport::sqlValue(fs::path(dir.path()) / "read.db",
                                                         "SELECT sum(TimesFinished) FROM LevelInfo");
        std::map<std::string, std::string> beside = shapeOf(copy.parent_path());
        EXPECT_EQ(fs::read_symlink(user / "Zq3.db"), copy);
        if (d.taken) {
            EXPECT_EQ(record, "5") << "the finish is kept: " << run.out;
            ASSERT_EQ(beside.size(), 2u) << run.out;
            EXPECT_EQ(beside.begin()->first, "Zq3.db");
            const std::string kept = std::next(beside.begin())->first;
            EXPECT_EQ(kept.rfind("Zq3.db-journal.backup-", 0), 0u) << kept;
            EXPECT_EQ(TestSupport::readFileBytes((copy.parent_path() / kept).string()), notes) << "kept whole";
            EXPECT_EQ(run.out.find("Your progress cannot be saved"), std::string::npos) << run.out;
            continue;
        }
        EXPECT_EQ(record, "4") << run.out;
        std::map<std::string, std::string> stood = {{"Zq3.db", "file"}};
        if (journalFits) stood["Zq3.db-journal"] = "file";
        EXPECT_EQ(beside, stood) << "nothing made beside it: " << run.out;
        if (journalFits) {
            EXPECT_EQ(TestSupport::readFileBytes(copy.string() + "-journal"), notes);
        }
        EXPECT_NE(run.out.find("Your progress cannot be saved: the progress database " + (user / "Zq3.db").string() +
                               " cannot be opened (it leads to a file too deep for the game's files beside it (" +
                               copy.string() + "; they take up to " + std::to_string(room) + " bytes more"),
                  std::string::npos)
            << run.out;
        for (const auto& [path, kind] : shapeOf(user)) {
            EXPECT_EQ(path.find(".backup-"), std::string::npos) << path << "\n" << run.out;
        }
    }
    removeTree(fs::path(dir.path()) / "deep");
}

} // namespace
} // namespace UserFolderDepthTests
