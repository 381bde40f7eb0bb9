// The built game, headless, on a user folder whose files the game cannot
// reach or read at one start, for a cause outside them; the next start, the
// cause gone, plays on with everything as it was.
// - Links a player keeps into another place (a sync folder, a second disk)
//   that is not there: the disk not mounted yet, the network folder offline,
//   or a FIFO or file in the folder's place. The start leaves each such link
//   as it is, makes nothing in its place nor where it leads, tells the
//   player which link leads where, and plays on without saving that file.
// - Links into the empty mount point of a disk not mounted yet: the links'
//   folder is there, only their files are not.
// - Another user's files (a backup restored by root), the game run as the
//   player: each is left as it is, named, and not saved that run.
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

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>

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

// What stands where the sync folder was while it is away.
enum class InItsPlace { Nothing, Fifo, File };

// How the disk comes to its mount point at the third start: a bind mount
// of the disk's folder (as root; the files the game made in the empty mount
// point are hidden beneath it, as on a player's machine), or the disk's
// folder put in the mount point's place, those files moved away with it.
enum class DiskBack { BindMount, FolderInPlace };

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

    // The game installed where the player may run it, the test's folder
    // open to the player; "" when it could not be.
    std::string installedForThePlayer()
    {
        const std::string installed = (fs::path(dir.path()) / "installed").string();
        if (!TestSupport::PlayerRights::give(dir.path(), 0755) ||
            !TestSupport::PlayerRights::playableCopy(fs::path(kGame).parent_path().string(), installed)) {
            return "";
        }
        return installed + "/plonko3";
    }

    // A folder the game has made, with progress (the first level finished, a
    // best-time ghost), a named replay and a record in the settings, and what
    // it holds, read by other means.
    struct Made {
        bool whole = false;  // made without a failure
        fs::path folder;
        std::string replayId;
        std::string queue;       // the settings' line of the ghost queued for upload
        std::string firstLevel;  // the first level's record, up to the count of all finishes
        std::map<std::string, std::string> ghost;  // each ghost file's bytes, by its ending
    };
    // Made once for the program's tests, which only copy it: its runs are long.
    const Made& madeWithProgress()
    {
        static const TestSupport::TempFolder kept;
        static Made made;
        if (made.folder.empty()) {
            made.folder = fs::path(kept.path()) / "made";
            make(made);
        }
        return made;
    }
    void make(Made& made)
    {
        const fs::path& folder = made.folder;
        EXPECT_NE(play(folder, kFirstStart), "");
        const std::string saved = play(folder, kFinishAndSaveReplay);
        EXPECT_EQ(TestSupport::sqlValue((folder / "Zq3.db").string(), "SELECT Name FROM SavedReplaysInfo"),
                  "REPLAY_TE")
            << saved;
        made.replayId = TestSupport::sqlValue((folder / "Zq3.db").string(), "SELECT ID FROM SavedReplaysInfo");
        EXPECT_TRUE(fs::is_regular_file(folder / "Replays" / (made.replayId + ".replay"))) << saved;
        EXPECT_EQ(TestSupport::settingsFields(folder, std::string("--set wheelie=") + kWheelie), "");
        // The best-time ghost waits in the upload queue (there is no backend).
        const std::string settings = TestSupport::settingsFields(folder);
        const std::string::size_type queued = settings.find("\nqueue0=intro_first_roll.scene|");
        EXPECT_NE(queued, std::string::npos) << settings;
        if (queued != std::string::npos) {
            made.queue = settings.substr(queued, settings.find('\n', queued + 1) - queued + 1);
        }
        const std::string record = levelRecord(folder / "Zq3.db");
        EXPECT_EQ(record.rfind("1/", 0), 0u) << record;
        EXPECT_EQ(record.substr(record.size() - 7), ", all 1") << record;
        made.firstLevel = record.substr(0, record.size() - 1);
        for (const char* member : {".ghostset", ".carreplay", ".carinfo"}) {
            const fs::path path = folder / "GhostReplays" / (std::string("intro_first_roll") + member);
            made.ghost[member] = bytesOf(path);
            EXPECT_FALSE(made.ghost[member].empty()) << path;
        }
        fs::remove(folder / "restore.bin");
        made.whole = !HasFailure();
    }

    // The folder's progress, replay, ghost and settings as made, read by other means.
    void expectAsMade(const fs::path& user, const Made& made, int finishes, const std::string& out)
    {
        EXPECT_EQ(levelRecord(user / "Zq3.db"), made.firstLevel + std::to_string(finishes)) << out;
        EXPECT_EQ(TestSupport::sqlValue((user / "Zq3.db").string(),
                                        "SELECT Name || '/' || LevelName FROM SavedReplaysInfo WHERE ID = '" +
                                            made.replayId + "'"),
                  std::string("REPLAY_TE/") + kLevel)
            << out;
        EXPECT_TRUE(fs::is_regular_file(user / "Replays" / (made.replayId + ".replay"))) << out;
        for (const auto& [member, bytes] : made.ghost) {
            EXPECT_TRUE(bytesOf(user / "GhostReplays" / (std::string("intro_first_roll") + member)) == bytes)
                << member << " of the ghost as it was\n" << out;
        }
        const std::string settings = TestSupport::settingsFields(user);
        EXPECT_NE(settings.find(std::string("\nwheelie=") + kWheelie + "\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("\ndigest_matches=1\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find(made.queue), std::string::npos) << "the ghost still queued: " << settings;
    }

    void awayAndBack(const Made& made, InItsPlace standIn, const std::vector<std::string>& names);
    void diskLateForTwoStarts(DiskBack back);

    TestSupport::TempFolder dir;
};

// Each of the game's names kept as a link into a sync folder: at a start
// with that folder away (nothing in its place, or a FIFO or file, which the
// link cannot lead through either), and at the next with it back.
void UserFolderReach::awayAndBack(const Made& made, InItsPlace standIn, const std::vector<std::string>& names)
{
    // With the folder away, a finish, whose progress still counts but for a
    // database kept there; with something in its place, a minimise and a close.
    const bool finish = standIn == InItsPlace::Nothing;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const bool savesProgress = finish && name != "Zq3.db";
        const fs::path user = fs::path(dir.path()) / "u";
        const fs::path sync = fs::path(dir.path()) / "sync";
        const fs::path away = fs::path(dir.path()) / "sync-away";
        fs::remove_all(user);
        fs::remove_all(sync);
        fs::remove_all(away);
        fs::copy(made.folder, user, fs::copy_options::recursive);
        fs::create_directories(sync);
        if (name == "restore.bin") {
            // A suspend file of the player's, kept in the sync folder.
            play(user, "200 background\n203 quit\n");
        } else if (name == "Cookies.txt") {
            // The pages' cookies, which the desktop helper keeps.
            std::ofstream(user / name) << "# HTTP Cookie File\n";
        }
        fs::rename(user / name, sync / name);
        fs::create_symlink(sync / name, user / name);
        const std::map<std::string, std::string> theirs = TestSupport::folderEntries(sync.string());
        fs::rename(sync, away);
        std::string standsIn;
        if (standIn == InItsPlace::Fifo) {
            ASSERT_EQ(::mkfifo(sync.c_str(), 0600), 0);
        } else if (standIn == InItsPlace::File) {
            std::ofstream(sync) << "a placeholder of the sync tool's\n";
            standsIn = bytesOf(sync);
        }

        // Away: the link is left as it is, nothing is made in its place or
        // where it leads, and the start says which link leads where.
        const std::string awayOut = play(user, finish ? kFinish : "200 background\n203 quit\n");
        EXPECT_EQ(linkAt(user / name), sync / name) << awayOut;
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << awayOut;
        const fs::file_status inPlace = fs::symlink_status(sync);
        switch (standIn) {
        case InItsPlace::Nothing: EXPECT_FALSE(fs::exists(inPlace)) << "made where the link leads: " << awayOut; break;
        case InItsPlace::Fifo: EXPECT_TRUE(fs::is_fifo(inPlace)) << awayOut; break;
        case InItsPlace::File:
            EXPECT_TRUE(fs::is_regular_file(inPlace) && bytesOf(sync) == standsIn) << awayOut;
            break;
        }
        EXPECT_EQ(TestSupport::folderEntries(away.string()), theirs);
        const char* why = standIn == InItsPlace::Nothing ? "(No such file or directory)" : "(Not a directory)";
        EXPECT_EQ(linesWith(awayOut, {"cannot be reached", user.string(),
                                      name + ", a link to " + (sync / name).string() + " " + why})
                      .size(),
                  1u)
            << "told once, naming the link and where it leads: " << awayOut;
        EXPECT_EQ(awayOut.find("the player is told"), std::string::npos) << "no failed save told again: " << awayOut;
        if (savesProgress) {
            EXPECT_EQ(levelRecord(user / "Zq3.db"), made.firstLevel + "2") << awayOut;
        }

        // Back: everything as it was, nothing told.
        fs::remove(sync);
        fs::rename(away, sync);
        const std::string backOut = play(user, kReadBack);
        EXPECT_EQ(backOut.find("cannot be reached"), std::string::npos) << backOut;
        expectAsMade(user, made, savesProgress ? 2 : 1, awayOut + backOut);
        EXPECT_EQ(linkAt(user / name), sync / name);
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << backOut;
        EXPECT_EQ(keptAside(sync), std::vector<std::string>()) << backOut;
    }
}

// Each of the game's names.
const std::vector<std::string> kLinkedNames = {"Zq3.db",       "settings.bin", "ango.bin",    "digest.key",
                                               "Replays",      "GhostReplays", "restore.bin", "Cookies.txt"};

TEST_F(UserFolderReach, ALinkIntoAFolderAwayAtOneStartIsLeftAndUsedAgainAtTheNext)
{
    const Made& made = madeWithProgress();
    ASSERT_TRUE(made.whole);
    awayAndBack(made, InItsPlace::Nothing, kLinkedNames);
}

// A FIFO or a file where the link's folder should be (a sync tool's
// placeholder of a folder it has not fetched) is as far out of reach: a
// FIFO at each name, a file at the database, the key and the folders.
TEST_F(UserFolderReach, AFifoOrFileWhereALinksFolderShouldBeIsAsFarOutOfReach)
{
    const Made& made = madeWithProgress();
    ASSERT_TRUE(made.whole);
    {
        SCOPED_TRACE("a FIFO");
        awayAndBack(made, InItsPlace::Fifo, kLinkedNames);
    }
    SCOPED_TRACE("a file");
    awayAndBack(made, InItsPlace::File, {"Zq3.db", "digest.key", "Replays", "GhostReplays"});
}

// The progress database, the settings and the digest key kept on another
// disk as links into its mount point (the digest of the settings beside them
// in the user folder), across three starts: two with the disk not mounted
// yet, when the mount point is an empty folder (the links' folder is there,
// only their files are not), and one with it back. No link is replaced and
// nothing is kept aside; the settings, their digest and key are left as they
// are while the disk is away (a new key or settings made in the mount point
// would never match the digest, nor the key and settings the disk brings
// back), and named; once it is back, the settings and the database are as
// they were.
void UserFolderReach::diskLateForTwoStarts(DiskBack back)
{
    const Made& made = madeWithProgress();
    ASSERT_TRUE(made.whole);
    const fs::path user = fs::path(dir.path()) / "u";
    const fs::path disk = fs::path(dir.path()) / "disk";
    const fs::path mountPoint = fs::path(dir.path()) / "mnt";
    fs::copy(made.folder, user, fs::copy_options::recursive);
    fs::create_directories(disk);
    fs::create_directories(mountPoint);
    const std::vector<std::string> onTheDisk = {"Zq3.db", "settings.bin", "digest.key"};
    for (const std::string& name : onTheDisk) {
        fs::rename(user / name, disk / name);
        fs::create_symlink(mountPoint / name, user / name);
    }
    const std::map<std::string, std::string> diskHeld = TestSupport::folderEntries(disk.string());

    for (const char* script : {kFinish, kReadBack}) {
        SCOPED_TRACE(script == kFinish ? "a finish with the disk away" : "a start with the disk still away");
        const std::string out = play(user, script);
        for (const std::string& name : onTheDisk) EXPECT_EQ(linkAt(user / name), mountPoint / name) << out;
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << out;
        // The database is written through its link, as one not there yet is.
        const std::map<std::string, std::string> there = TestSupport::folderEntries(mountPoint.string());
        EXPECT_EQ(there.count("settings.bin") + there.count("digest.key"), 0u)
            << "settings or a key made in the empty mount point: " << out;
        for (const char* name : {"settings.bin", "digest.key"}) {
            EXPECT_EQ(linesWith(out, {"cannot be reached", std::string(name) + ", a link to " +
                                                               (mountPoint / name).string() +
                                                               " (No such file or directory)"})
                          .size(),
                      1u)
                << "told once: " << out;
        }
        EXPECT_EQ(out.find("the player is told"), std::string::npos) << "no failed save told again: " << out;
        EXPECT_EQ(TestSupport::folderEntries(disk.string()), diskHeld);
    }

    struct Unmount {
        fs::path at;
        ~Unmount()
        {
            if (!at.empty()) ::umount2(at.c_str(), MNT_DETACH);
        }
    } unmount;
    if (back == DiskBack::BindMount) {
        if (::mount(disk.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "no bind mount here (" << std::strerror(errno) << "); the disk's folder in its place "
                         << "stands in for it in the next test";
        }
        unmount.at = mountPoint;
    } else {
        fs::rename(mountPoint, fs::path(dir.path()) / "beneath-the-mount");
        fs::rename(disk, mountPoint);
    }
    const std::string backOut = play(user, kReadBack);
    EXPECT_EQ(backOut.find("cannot be reached"), std::string::npos) << backOut;
    expectAsMade(user, made, 1, backOut);
    for (const std::string& name : onTheDisk) EXPECT_EQ(linkAt(user / name), mountPoint / name) << backOut;
    EXPECT_EQ(keptAside(user), std::vector<std::string>()) << backOut;
    EXPECT_EQ(keptAside(mountPoint), std::vector<std::string>()) << backOut;
}

TEST_F(UserFolderReach, LinksIntoTheEmptyMountPointOfADiskMountedLateReplaceNothing)
{
    diskLateForTwoStarts(DiskBack::BindMount);
}

TEST_F(UserFolderReach, LinksIntoAnEmptyFolderFilledLateReplaceNothing)
{
    diskLateForTwoStarts(DiskBack::FolderInPlace);
}

// A backup restored by root leaves root's files in the player's folder, and
// the game runs as the player: each file of the game's that the player may
// not read, or may read but not write, is left as it is (neither kept aside,
// removed nor written over), named with the system's reason once, and not
// saved that run; once it is the player's again, the next start plays on
// with it. The progress database has its own words for this.
TEST_F(UserFolderReach, AnotherUsersFileAtEachNameIsLeftNamedAndUsedOnceItIsThePlayers)
{
    using TestSupport::PlayerRights;
    const std::string game = installedForThePlayer();
    ASSERT_NE(game, "");
    const Made& made = madeWithProgress();
    ASSERT_TRUE(made.whole);
    // The main menu's Play goes on to the next level, which gets the ghost,
    // so that its files are looked at; then a minimise, which saves every
    // file of the player's, and a close.
    const char* const kPlayAndSuspend = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n250 background\n253 quit\n";
    const char* const kNextLevel = "intro_little_hill";
    const std::string ghost = std::string("GhostReplays/") + kNextLevel;

    struct Case {
        std::string name;
        mode_t mode;
        const char* script;
    };
    const Case cases[] = {
        {"settings.bin", 0600, kPlayAndSuspend},  {"settings.bin", 0644, kPlayAndSuspend},
        {"ango.bin", 0600, kPlayAndSuspend},      {"digest.key", 0600, kPlayAndSuspend},
        {"digest.key", 0644, kPlayAndSuspend},    {"restore.bin", 0600, kReadBack},
        {"restore.bin", 0644, kReadBack},         {"defaults.plist", 0600, kPlayAndSuspend},
        {"defaults.plist", 0644, kPlayAndSuspend}, {ghost + ".carreplay", 0600, kPlayAndSuspend},
        {ghost + ".ghostset", 0600, kPlayAndSuspend}, {ghost + ".carinfo", 0644, kPlayAndSuspend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.mode == 0600 ? ", mode 600" : ", mode 644"));
        const fs::path user = fs::path(dir.path()) / "u";
        fs::remove_all(user);
        fs::copy(made.folder, user, fs::copy_options::recursive);
        for (const auto& [member, bytes] : made.ghost) {
            fs::rename(user / (std::string("GhostReplays/intro_first_roll") + member), user / (ghost + member));
        }
        for (const fs::path& path : {user, user / "GhostReplays"}) ASSERT_TRUE(PlayerRights::give(path, 0755));
        for (const auto& entry : fs::recursive_directory_iterator(user)) {
            ASSERT_TRUE(PlayerRights::give(entry.path().string(), entry.is_directory() ? 0755 : 0600));
        }
        const fs::path file = user / c.name;
        if (c.name == "restore.bin") {
            // A level suspended by the player.
            play(user, kPlayAndSuspend, game, PlayerRights::launcher());
        }
        ASSERT_TRUE(fs::is_regular_file(file));
        ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const std::string rootsBytes = bytesOf(file);

        const std::string out = play(user, c.script, game, PlayerRights::launcher());
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            ADD_FAILURE() << "root's file is gone: " << out;
            continue;
        }
        EXPECT_TRUE(st.st_uid == 0 && (st.st_mode & 0777) == c.mode && bytesOf(file) == rootsBytes)
            << "root's file as it was: " << out;
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << out;
        EXPECT_EQ(keptAside(user / "GhostReplays"), std::vector<std::string>()) << out;
        EXPECT_EQ(linesWith(out, {"cannot be read or written by you", c.name + " (Permission denied)"}).size(), 1u)
            << "told once, with the system's reason: " << out;
        EXPECT_EQ(out.find("the player is told"), std::string::npos) << "no failed save told again: " << out;
        EXPECT_EQ(out.find("damaged"), std::string::npos) << out;

        // The player's again: the next start plays on with it.
        ASSERT_TRUE(PlayerRights::give(file.string(), 0600));
        const TestSupport::ScriptedRunFiles::Ended again =
            TestSupport::ScriptedRunFiles(dir.path()).run(game, c.script, user.string(), {}, PlayerRights::launcher());
        EXPECT_EQ(again.exitStatus, 0) << again.printed;
        EXPECT_EQ(again.printed.find("cannot be read or written"), std::string::npos) << again.printed;
        EXPECT_EQ(keptAside(user), std::vector<std::string>()) << again.printed;
        EXPECT_EQ(keptAside(user / "GhostReplays"), std::vector<std::string>()) << again.printed;
        const std::string settings = TestSupport::settingsFields(user);
        EXPECT_NE(settings.find(std::string("\nwheelie=") + kWheelie + "\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("\ndigest_matches=1\n"), std::string::npos) << settings;
        if (c.name == "restore.bin") {
            EXPECT_NE(again.dumped.find("exit: [3"), std::string::npos) << "the level suspended comes back: " << again.dumped;
        }
        if (c.name.rfind("GhostReplays/", 0) == 0) {
            for (const auto& [member, bytes] : made.ghost) {
                EXPECT_TRUE(bytesOf(user / (ghost + member)) == bytes) << member << " of the ghost as it was";
            }
            EXPECT_EQ(again.printed.find("ABORTING THIS GHOST CAR"), std::string::npos) << "it races: " << again.printed;
        }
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
    const std::string game = installedForThePlayer();
    ASSERT_NE(game, "");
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
