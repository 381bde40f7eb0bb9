// The built game, headless, on a user folder whose files and folders a
// player keeps as symbolic links. A link that leads where the name's file or
// folder can be written is kept and written through; one that leads nowhere
// it ever can be (a loop, a folder where a file belongs or a file where a
// folder does) is kept aside as the link it is, what it leads to untouched,
// and the file or folder made in its place, so that saves go on. (One into a
// place that is not there now is the player's, left as it is:
// UserFolderReachTests.) The suspend file, read and used up at each start,
// keeps its link too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>


#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/UserDefaults.h"
#include "support/PlayerRights.h"
#include "support/ScriptedGame.h"
#include "support/TempFolder.h"

namespace UserFolderLinkTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// Goes to the background (the suspend file and the settings written) and
// back, then quits (written again).
const char* const kSuspendAndQuit = "6 background\n9 foreground\n12 quit\n";

const std::vector<std::string> kLinkedFiles = {"settings.bin", "ango.bin", "restore.bin", "Zq3.db"};
const std::vector<std::string> kLinkedFolders = {"Replays", "GhostReplays"};

bool isFolderName(const std::string& name)
{
    return std::find(kLinkedFolders.begin(), kLinkedFolders.end(), name) != kLinkedFolders.end();
}

// A regular file's bytes (through links); "" for anything else.
std::string bytesOf(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many rows the level table of a database has, read by SQLite itself
// beside the game; -1 when it cannot be read.
int levelRows(const fs::path& database)
{
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM LevelInfo", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            rows = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Whether the settings file's digest matches under the key.
bool settingsDigestMatches(const fs::path& user)
{
    return TestSupport::settingsFields(user).find("\ndigest_matches=1\n") != std::string::npos;
}

class UserFolderLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
    }

    // Runs the game on a script until it exits (with that status); what it
    // printed. The game given, through the launcher given (a copy run as a
    // player), or the built one.
    std::string run(const std::string& script, const std::vector<std::string>& args = {}, int exitStatus = 0,
                    const std::string& game = kGame, const std::vector<std::string>& launcher = {})
    {
        const TestSupport::ScriptedRunFiles::Ended ended =
            TestSupport::ScriptedRunFiles(dir.path()).run(game, script, user.string(), args, launcher);
        EXPECT_TRUE(ended.started);
        EXPECT_EQ(ended.exitStatus, exitStatus) << ended.printed;
        return ended.printed;
    }

    // A user folder the game has made and saved in once, and an empty folder outside it.
    void startAfresh()
    {
        fs::remove_all(user);
        fs::remove_all(outside);
        ASSERT_NE(run(kSuspendAndQuit), "");
        fs::create_directories(outside);
    }

    // What stands at a name of the user folder kept aside (name.backup-...).
    std::vector<fs::path> keptAside(const std::string& name) const
    {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(user)) {
            if (entry.path().filename().string().rfind(name + ".backup-", 0) == 0) kept.push_back(entry.path());
        }
        return kept;
    }

    TestSupport::TempFolder dir;
    fs::path user = fs::path(dir.path()) / "u";
    fs::path outside = fs::path(dir.path()) / "outside";
};

// Each file and folder of the player's, kept as each kind of link: after one
// start that suspends and quits, the files are written (the settings match
// their digest, the database holds the levels) and the folders are folders.
// A file's link to nothing yet, in a folder that is there, gets the file made
// where it leads.
TEST_F(UserFolderLinks, ALinkThatLeadsNowhereAFileOrFolderCanBeWrittenIsKeptAsideAndSavesGoOn)
{
    enum class Target { Loop, OtherKind, MissingInFolderThere };
    struct Case {
        const char* what;
        Target target;
    };
    const Case cases[] = {
        {"a link that loops", Target::Loop},
        {"a link to a folder for a file, to a file for a folder", Target::OtherKind},
        {"a link to nothing yet, in a folder that is there", Target::MissingInFolderThere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder's link to nothing is to a folder not there (UserFolderReachTests).
        std::vector<std::string> names = kLinkedFiles;
        if (c.target != Target::MissingInFolderThere) {
            names.insert(names.end(), kLinkedFolders.begin(), kLinkedFolders.end());
        }
        ASSERT_NO_FATAL_FAILURE(startAfresh());

        // Where each name's link leads, and what stands there (or nothing).
        std::map<std::string, fs::path> targets;
        for (const std::string& name : names) {
            fs::remove_all(user / name);
            const bool isFolder = isFolderName(name);
            fs::path target;
            switch (c.target) {
            case Target::Loop:
                target = name;
                break;
            case Target::OtherKind:
                target = outside / name;
                if (isFolder) {
                    std::ofstream(target) << "theirs";
                } else {
                    fs::create_directories(target);
                    std::ofstream(target / "inside") << "theirs";
                }
                break;
            case Target::MissingInFolderThere:
                target = outside / name;
                break;
            }
            fs::create_symlink(target, user / name);
            targets[name] = target;
        }
        const std::map<std::string, std::string> outsideBefore = TestSupport::folderEntries(outside.string());

        const std::string out = run(kSuspendAndQuit);

        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const bool isFolder = isFolderName(name);
            const std::vector<fs::path> kept = keptAside(name);
            if (c.target == Target::MissingInFolderThere && !isFolder) {
                // Written through the link, which stays: the file is made where it leads.
                EXPECT_TRUE(fs::is_symlink(user / name));
                EXPECT_TRUE(fs::is_regular_file(targets[name])) << out;
                EXPECT_EQ(kept.size(), 0u);
                continue;
            }
            if (kept.size() != 1u) {
                ADD_FAILURE() << kept.size() << " kept aside";
                continue;
            }
            EXPECT_TRUE(fs::is_symlink(kept[0]));
            EXPECT_EQ(fs::read_symlink(kept[0]), targets[name]);
            // Told in the log; a digest file goes with its settings file,
            // whose line tells of the pair.
            if (c.target != Target::OtherKind || name != "ango.bin") {
                EXPECT_NE(out.find("kept as {" + kept[0].string() + "}"), std::string::npos) << out;
            }
            const fs::file_status status = fs::symlink_status(user / name);
            EXPECT_EQ(status.type(), isFolder ? fs::file_type::directory : fs::file_type::regular) << out;
        }
        if (c.target != Target::MissingInFolderThere) {
            EXPECT_EQ(TestSupport::folderEntries(outside.string()), outsideBefore)
                << "nothing is made or changed where the links lead";
        }
        EXPECT_TRUE(settingsDigestMatches(user)) << out;
        EXPECT_GT(levelRows(user / "Zq3.db"), 10) << out;
        EXPECT_NE(bytesOf(user / "restore.bin").find("ZQFUKUSEI"), std::string::npos) << out;
        EXPECT_EQ(out.find("cannot be saved"), std::string::npos) << out;
        EXPECT_EQ(out.find("could not create directory"), std::string::npos) << out;
        EXPECT_EQ(out.find("could not write"), std::string::npos) << out;
    }
}

// The suspend file kept as a link: the start reads it and removes the file it
// leads to, keeping the link, and the quit's suspend is written through the
// link, so the file there holds the newest suspend, never an older one.
TEST_F(UserFolderLinks, ASuspendFileKeptAsALinkStaysALinkAndTheNextSuspendGoesThroughIt)
{
    // The splash, on top at the first suspend, is not kept; the main menu,
    // on top at the second start's end, is.
    ASSERT_NE(run(kSuspendAndQuit), "");
    const fs::path dotfiles = fs::path(dir.path()) / "dotfiles";
    fs::create_directories(dotfiles);
    fs::rename(user / "restore.bin", dotfiles / "restore.bin");
    fs::create_symlink("../dotfiles/restore.bin", user / "restore.bin");
    const std::string older = bytesOf(dotfiles / "restore.bin");
    ASSERT_NE(older.find("ZQFUKUSEI"), std::string::npos);

    // Play starts once the splash has had its 1.5 s (90 frames): the suspend
    // file is read then, and written again at the end.
    const std::string out = run("", {"--frames", "100"});
    EXPECT_EQ(out.find("the suspend file is broken"), std::string::npos) << out;
    ASSERT_TRUE(fs::is_symlink(user / "restore.bin")) << out;
    EXPECT_EQ(fs::read_symlink(user / "restore.bin"), fs::path("../dotfiles/restore.bin"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dotfiles / "restore.bin"))) << out;
    const std::string newer = bytesOf(dotfiles / "restore.bin");
    EXPECT_NE(newer.find("ZQFUKUSEI"), std::string::npos);
    EXPECT_NE(newer, older) << "the file the link leads to holds the newest suspend";
    EXPECT_TRUE(keptAside("restore.bin").empty()) << out;
}

// The suspend file kept as a link to a file that is no suspend file: the
// player's notes outside the user folder (a few megabytes, or more than the
// start reads at all) or the game's own settings beside it. The start
// refuses it and leaves that file as it is, the link is kept aside, and the
// quit's suspend is written in the user folder. So too when a fresh game is
// asked for and the file is not read at all.
TEST_F(UserFolderLinks, ASuspendFileLinkedToAnythingButASuspendFileLeavesThatFileAsItIs)
{
    struct Case {
        const char* what;
        std::string target;  // what the link holds, from the user folder
        std::size_t size;    // of the notes written there; 0: the settings file
        bool freshGame;
    };
    const std::string notes = (outside / "notes.txt").string();
    const Case cases[] = {
        {"3 MB of notes", notes, 3u << 20, false},
        {"20 MB of notes, over what the start reads", notes, 20u << 20, false},
        {"the settings file", "settings.bin", 0, false},
        {"3 MB of notes, a fresh game asked for", notes, 3u << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        if (c.size > 0) {
            std::string text;
            for (std::size_t i = 0; text.size() < c.size; ++i) text += "note " + std::to_string(i) + "\n";
            std::ofstream(c.target, std::ios::binary) << text;
        }
        fs::remove(user / "restore.bin");
        fs::create_symlink(c.target, user / "restore.bin");
        const std::string before = bytesOf(user / "restore.bin");
        ASSERT_FALSE(before.empty());
        if (c.freshGame) {
            Platform::UserDefaults defaults((user / "defaults.plist").string());
            defaults.load();
            defaults.setBool("force_fresh_load", true);
            ASSERT_TRUE(defaults.synchronize());
        }

        // Play starts once the splash has had its 1.5 s (90 frames); the quit follows.
        const std::string out = run("", {"--frames", "100"});

        if (c.size > 0) {
            EXPECT_TRUE(bytesOf(c.target) == before) << "the notes keep their bytes: " << out;
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / "settings.bin"))) << out;
            EXPECT_TRUE(settingsDigestMatches(user)) << out;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / "restore.bin"))) << out;
        EXPECT_NE(bytesOf(user / "restore.bin").find("ZQFUKUSEI"), std::string::npos) << out;
        const std::vector<fs::path> kept = keptAside("restore.bin");
        if (kept.size() != 1u) {
            ADD_FAILURE() << kept.size() << " kept aside";
            continue;
        }
        EXPECT_TRUE(fs::is_symlink(kept[0]));
        EXPECT_EQ(fs::read_symlink(kept[0]), fs::path(c.target));
        EXPECT_NE(out.find("kept as {" + kept[0].string() + "}"), std::string::npos) << out;
    }
}

// The files a finish and a minimise only write, never read first, kept as
// links: the new best time's ghost package and its metadata (queued for
// upload) and the level's recording beside the suspend file. A link to a
// file that is no file of that kind (the player's notes, another of the
// game's files) is kept aside, that file keeps its bytes, and the game's
// file is written in the user folder. A link to an earlier file of the
// game's of that kind stays, and that file is replaced through it.
TEST_F(UserFolderLinks, AWrittenFileKeptAsALinkToAnotherFileLeavesThatFileAsItIs)
{
    // The first level played to its flag, a new best time; then a minimise
    // over the level end, and a close.
    const char* const finish = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                               "600 touch-down 0 360 305\n1300 touch-up 0 360 305\n"
                               "1400 background\n1410 foreground\n1420 quit\n";
    enum class Target { Notes, PlayersZip, OtherGameFile, EarlierOfItsKind };
    struct Case {
        const char* name;
        std::string mark;      // found in every such file the game writes
        Target target;
        const char* otherKind; // for OtherGameFile: the game's file it leads to
    };
    const std::string zip("PK\x03\x04", 4);
    const Case cases[] = {
        {"ghost.bin", zip, Target::Notes, nullptr},
        {"ghost.metadata", "OBAKEDEETA", Target::Notes, nullptr},
        {"restore_replay.bin", "PLKREC02", Target::Notes, nullptr},
        {"ghost.bin", zip, Target::PlayersZip, nullptr},
        {"ghost.bin", zip, Target::OtherGameFile, "restore_replay.bin"},
        {"ghost.metadata", "OBAKEDEETA", Target::OtherGameFile, "ghost.bin"},
        {"restore_replay.bin", "PLKREC02", Target::OtherGameFile, "ghost.metadata"},
        {"ghost.bin", zip, Target::EarlierOfItsKind, nullptr},
        {"ghost.metadata", "OBAKEDEETA", Target::EarlierOfItsKind, nullptr},
        {"restore_replay.bin", "PLKREC02", Target::EarlierOfItsKind, nullptr},
    };

    // The game's own files of an earlier finish, to link to.
    const fs::path earlier = fs::path(dir.path()) / "earlier";
    ASSERT_NO_FATAL_FAILURE(startAfresh());
    run(finish);
    fs::create_directories(earlier);
    for (const char* name : {"ghost.bin", "ghost.metadata", "restore_replay.bin"}) {
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(user / name))) << name;
        fs::copy_file(user / name, earlier / name);
    }

    // One finish for each kind of target, every name linked. Each file a
    // link leads to is held under a second name while the game runs, so that
    // its inode cannot be given to a file made after it: a file the link
    // leads to afterwards that is the held one was written in place.
    const fs::path held = fs::path(dir.path()) / "held";
    for (const Target kind : {Target::Notes, Target::PlayersZip, Target::OtherGameFile, Target::EarlierOfItsKind}) {
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        fs::remove_all(held);
        fs::create_directories(held);
        std::map<std::string, std::string> before;
        for (const Case& c : cases) {
            if (c.target != kind) continue;
            const fs::path target = outside / (std::string("linked-") + c.name);
            if (kind == Target::Notes) {
                std::ofstream notes(target, std::ios::binary);
                for (int i = 0; i < 200; ++i) notes << "note " << i << ": the player's own\n";
            } else if (kind == Target::PlayersZip) {
                // A zip as the ghost package is, of the player's own.
                ASSERT_EQ(std::system(("python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w')"
                                       ".writestr('notes.txt', 'the player\\'s own')\" '" +
                                       target.string() + "'")
                                          .c_str()),
                          0);
            } else {
                fs::copy_file(earlier / (kind == Target::OtherGameFile ? c.otherKind : c.name), target);
            }
            fs::remove(user / c.name);
            fs::create_symlink(target, user / c.name);
            fs::create_hard_link(target, held / c.name);
            before[c.name] = bytesOf(target);
        }
        const std::map<std::string, std::string> outsideBefore = TestSupport::folderEntries(outside.string());

        const std::string out = run(finish);

        if (kind != Target::EarlierOfItsKind) {
            EXPECT_EQ(TestSupport::folderEntries(outside.string()), outsideBefore)
                << "nothing is made or changed where the links lead: " << out;
        }
        for (const Case& c : cases) {
            if (c.target != kind) continue;
            SCOPED_TRACE(std::string(c.name) + (kind == Target::Notes           ? ", to the player's notes"
                                                : kind == Target::PlayersZip    ? ", to the player's zip"
                                                : kind == Target::OtherGameFile ? std::string(", to ") + c.otherKind
                                                                                : ", to an earlier one"));
            const fs::path target = outside / (std::string("linked-") + c.name);
            const std::vector<fs::path> kept = keptAside(c.name);
            if (kind == Target::EarlierOfItsKind) {
                // Written through the link, which stays.
                EXPECT_TRUE(fs::is_symlink(user / c.name)) << out;
                EXPECT_EQ(fs::read_symlink(user / c.name), target);
                EXPECT_EQ(kept.size(), 0u) << out;
                EXPECT_FALSE(fs::equivalent(target, held / c.name))
                    << "the file the link leads to is replaced: " << out;
                EXPECT_EQ(bytesOf(held / c.name), before[c.name]) << "the file it led to was written in place";
                EXPECT_NE(bytesOf(target).find(c.mark), std::string::npos) << out;
                continue;
            }
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / c.name))) << out;
            EXPECT_NE(bytesOf(user / c.name).find(c.mark), std::string::npos) << "the game's file is written: " << out;
            if (kept.size() != 1u) {
                ADD_FAILURE() << kept.size() << " kept aside: " << out;
                continue;
            }
            EXPECT_TRUE(fs::is_symlink(kept[0]));
            EXPECT_EQ(fs::read_symlink(kept[0]), target);
            EXPECT_NE(out.find("kept as {" + kept[0].string() + "}"), std::string::npos) << out;
        }
    }
}

// The suspend file kept as a link into a folder the player cannot write,
// with no file there yet: no minimise or close can keep where the player
// stops. The player is told once a run, as play begins (a close alone, the
// way most players leave, cannot tell it), in the game's words; the link
// stays as it is, nothing is made where it leads, and the player's other
// files are saved as ever. The game runs as a player (root writes past any
// mode).
TEST_F(UserFolderLinks, ASuspendFileLinkedIntoAFolderThePlayerCannotWriteIsToldOfOnceARun)
{
    using TestSupport::PlayerRights;
    ASSERT_NO_FATAL_FAILURE(startAfresh());
    ASSERT_TRUE(PlayerRights::give(dir.path(), 0755));
    const std::string installed = (fs::path(dir.path()) / "installed").string();
    ASSERT_TRUE(PlayerRights::playableCopy(fs::path(kGame).parent_path().string(), installed));
    const fs::path locked = outside / "locked";
    fs::create_directories(locked);
    fs::remove(user / "restore.bin");
    fs::create_symlink(locked / "restore.bin", user / "restore.bin");
    // The player's own folders, the locked one too.
    for (const fs::path& folder : {user, outside}) {
        ASSERT_TRUE(PlayerRights::give(folder.string(), 0755));
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            ASSERT_TRUE(PlayerRights::give(entry.path().string(), entry.is_directory() ? 0755 : 0644));
        }
    }
    ASSERT_TRUE(PlayerRights::give(locked.string(), 0555));
    // The notice is read from the log.
    unsetenv("PLONKO_LOG_LEVEL");

    struct Run {
        const char* what;
        std::string script;
        std::string stacks;
    };
    // Play begins on the main menu (0); the notice (14) comes over it, and
    // its OK (240, 170) closes it.
    const Run runs[] = {
        {"a minimise, then a close",
         "95 await 14\n100 dump\n110 touch-down 0 240 170\n112 touch-up 0 240 170\n120 dump\n"
         "130 background\n133 foreground\n140 dump\n150 quit\n",
         "frame 100: [0 14]\nframe 120: [0]\nframe 140: [0]\nexit: [0]\n"},
        {"a close alone", "95 await 14\n100 dump\n110 quit\n", "frame 100: [0 14]\nexit: [0 14]\n"},
    };
    const std::string told = "Where you stop cannot be kept. The game cannot write its file restore.bin.";
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        const std::string out = run(r.script, {}, 0, installed + "/plonko3", PlayerRights::launcher());
        EXPECT_EQ(bytesOf(fs::path(dir.path()) / "stack.txt"), r.stacks) << out;
        std::size_t notices = 0;
        for (std::size_t at = out.find(told); at != std::string::npos; at = out.find(told, at + 1)) ++notices;
        EXPECT_EQ(notices, 1u) << "told once a run, in the game's words: " << out;
        EXPECT_NE(out.find("cannot write the suspend file " + (user / "restore.bin").string()), std::string::npos)
            << out;

        EXPECT_EQ(fs::read_symlink(user / "restore.bin"), locked / "restore.bin") << "the link stays as it is";
        EXPECT_TRUE(fs::is_empty(locked)) << "nothing is made where it leads";
        EXPECT_TRUE(keptAside("restore.bin").empty()) << out;
        EXPECT_TRUE(settingsDigestMatches(user)) << out;
        EXPECT_GT(levelRows(user / "Zq3.db"), 10) << out;
        EXPECT_EQ(out.find("could not write"), std::string::npos) << "the player's other files are saved: " << out;
    }
}

// The user folder itself a link that leads to no folder (here into a folder
// that is not there): the start stops with a failure and says why, and
// nothing is made where the link leads.
TEST_F(UserFolderLinks, AUserFolderLinkThatLeadsToNoFolderStopsTheStartSayingWhy)
{
    const fs::path links = fs::path(dir.path()) / "links";
    fs::create_directories(links);
    user = links / "u";
    fs::create_symlink(links / "missing" / "u", user);

    const std::string out = run("", {"--frames", "5"}, 1);

    EXPECT_NE(out.find("no user folder " + user.string() + ": a link that leads to no folder"), std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(links / "missing")) << out;
}

} // namespace
} // namespace UserFolderLinkTests
