// The real game, headless, driven by scripts: start-up, suspend by going to
// the background, quit, relaunch with the saved stack, and links handed in
// from outside.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Vexo/Network/BackendPeer.h"
#include "support/ScriptedGame.h"
#include "support/ContentMirror.h"
#include "support/HeldDatabase.h"
#include "support/PixelCounts.h"
#include "support/ScopedEnv.h"
#include "support/ShellCommand.h"
#include "support/SmallDisk.h"
#include "support/WaitFor.h"

extern char** environ;

namespace ScriptedRunTests {

namespace fs = std::filesystem;

namespace {

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScriptedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
        dir = fs::temp_directory_path() / ("p3e2e_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        user = dir / "u";
        TestSupport::useHeadlessGameEnvironment();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game on a script; its exit code, with its output in out.
    int run(const std::string& script, const std::string& extra, std::string& out)
    {
        const fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        const std::string command = "'" + executable + "' --fixed-dt 0.016666667 --script '" + scriptFile.string() +
                                    "' --dump-stack '" + (dir / "stack.txt").string() + "' --user-folder '" +
                                    user.string() + "' " + extra + " 2>&1";
        return TestSupport::ShellCommand::run(command, out);
    }

    // A first launch shows the story tour, with touches off; the menu's
    // other paths are taken from the second launch on.
    void launchOnce()
    {
        std::string out;
        ASSERT_EQ(run("", "--frames 5", out), 0) << out;
        fs::remove(dir / "stack.txt");
    }

    fs::path dir;
    fs::path user;
    // The game run: the built one, or a copy beside content of a test's own.
    std::string executable = kExecutable;
};

// The colour of each point of a PNG, as "R G B" lines, decoded by Python.
std::vector<std::string> pngColours(const fs::path& png, const std::string& points)
{
    const fs::path script = fs::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "Platform" / "png_pixels.py";
    FILE* pipe = popen(("python3 '" + script.string() + "' '" + png.string() + "' " + points).c_str(), "r");
    std::vector<std::string> lines;
    if (pipe == nullptr) return lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    // Past "W H" and "distinct N".
    if (lines.size() >= 2) lines.erase(lines.begin(), lines.begin() + 2);
    return lines;
}

// A suspend file written byte by byte (archive header, selections, the stack
// of one paint editor painting a new skin) as a suspended game leaves it.
std::string paintEditorSuspendFile()
{
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto str = [&](const std::string& v) {
        u32(static_cast<std::uint32_t>(v.size()));
        out += v;
    };
    str("serialization::archive");
    out += std::string("\x07\x00\x04\x04\x04\x08", 6); // version 7, sizes
    u32(1);
    str("ZQFUKUSEI");
    out += '\x02'; // suspend file version
    str("");        // level, its name
    str("");
    u32(0); // launched from, game mode
    u32(0);
    str(""); // pack, its name
    str("");
    for (int i = 0; i < 6; ++i) u32(0); // block menu camera and root (floats 0)
    out += std::string("\xc8\x3c\x3c", 3); // root colour
    out += std::string("\x00\x00", 2);      // no replay playing, not all
    u32(1); // one screen: the paint editor
    u32(5);
    out += '\x01'; // its block: a new drawing, no skin name
    str("");
    // The file ends with the CRC-32 of every byte before it (bit by bit, as zlib's).
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : out) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    u32(~crc);
    return out;
}

TEST_F(ScriptedRun, SuspendQuitAndRelaunchRebuildsFromTheSuspendFile)
{
    std::string out;
    ASSERT_EQ(run("5 dump\n6 background\n7 dump\n9 foreground\n12 quit\n", "", out), 0) << out;
    const fs::path restore = user / "restore.bin";
    ASSERT_TRUE(fs::exists(restore)) << "going to the background and quitting write the suspend file";
    const std::string bytes = readAll(restore);
    EXPECT_NE(bytes.find("serialization::archive"), std::string::npos);
    EXPECT_NE(bytes.find("ZQFUKUSEI"), std::string::npos);
    EXPECT_FALSE(fs::exists(user / "restore.bin.tmp"));
    for (const char* folder : {"Replays", "GhostReplays", "Materials", "Scenes", "CustomSounds", "ReferenceGhosts",
                               "Scripts", "Cars"})
        EXPECT_TRUE(fs::is_directory(user / folder)) << folder;
    EXPECT_TRUE(fs::exists(user / "Zq3.db")) << "the seed database is installed";
    const std::string defaults = readAll(user / "defaults.plist");
    EXPECT_NE(defaults.find("<key>app_version_number</key>"), std::string::npos) << defaults;

    // The relaunch reads the file once, at the start of play, and deletes it.
    fs::remove(dir / "stack.txt");
    // Play starts once the splash has had its 1.5 s (90 frames).
    ASSERT_EQ(run("98 dump\n", "--frames 100", out), 0) << out;
    EXPECT_NE(out.find("starting a new game..."), std::string::npos)
        << "no screens were saved, so the rebuild is a fresh game";
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 98: [0]\nexit: [0]\n");
    EXPECT_TRUE(fs::exists(restore)) << "written again at the end";

    // A broken suspend file is a fresh game, and is not read again.
    std::ofstream(restore, std::ios::trunc) << "broken";
    ASSERT_EQ(run("", "--frames 100", out), 0) << out;
    EXPECT_NE(out.find("the suspend file is broken"), std::string::npos) << out;
}

// How many starts the settings file counts; -1 when it cannot be read.
int launchesCounted(const fs::path& user)
{
    const std::string fields = TestSupport::settingsFields(user);
    const std::string::size_type at = fields.find("\nlaunches=");
    if (at == std::string::npos || fields.find("\ndigest_matches=1\n") == std::string::npos) return -1;
    return std::atoi(fields.c_str() + at + 10);
}

// A level in progress is suspended by a quit. The next start is minimised or
// closed in its first second or so, before it has read the suspend file back
// (the splash), or while the level is loading back from it: the level stays
// for the start that follows (the minimised one goes on to it itself), and
// the settings are saved all the same.
TEST_F(ScriptedRun, MinimisingOrClosingAStartBeforeItsLevelIsBackKeepsTheLevel)
{
    launchOnce();
    std::string out;
    ASSERT_EQ(run("130 touch-down 0 240 142\n132 touch-up 0 240 142\n600 quit\n", "", out), 0) << out;
    const std::string level = readAll(user / "restore.bin");
    ASSERT_NE(level.find("intro_first_roll.scene"), std::string::npos) << out;

    struct Case {
        const char* what;
        const char* script;
        const char* extra;
    };
    // The loading screen (18) comes on top once the file has been read.
    const Case cases[] = {
        {"minimised on the splash", "30 background\n33 foreground\n", "--frames 200"},
        {"closed on the splash", "60 quit\n", ""},
        {"closed while the level loads back", "1 await 18\n2 quit\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(user / "restore.bin", std::ios::binary | std::ios::trunc) << level;
        const int launches = launchesCounted(user);
        ASSERT_GT(launches, 0);
        ASSERT_EQ(run(c.script, c.extra, out), 0) << out;
        EXPECT_EQ(launchesCounted(user), launches + 1) << "the settings are saved: " << out;

        fs::remove(dir / "stack.txt");
        ASSERT_EQ(run("150 dump\n", "--frames 160", out), 0) << out;
        EXPECT_EQ(readAll(dir / "stack.txt"), "frame 150: [3 8]\nexit: [3 8]\n")
            << "the level is back, paused: " << out;
    }
}

// A player's settings (a car and a painted skin chosen, the rate prompt
// answered, ghost uploads waiting, some starts behind them). The window is
// minimised or closed as it appears, before the start has read them: they
// stay the player's. A minimised start goes on to read them and counts
// itself; a closed one leaves the file as it was, byte for byte.
TEST_F(ScriptedRun, MinimisingOrClosingTheFirstFramesOfAStartKeepsThePlayersSettings)
{
    launchOnce();
    const std::string players = TestSupport::settingsFields(
        user, "--set car=3.car --set skin=painted_1.png --set skin_builtin=0 --set skin_editable=1 "
              "--set launches=7 --set prompt=0 --queue 'a.scene|3.car|h1|h2|61000' "
              "--queue 'b.scene|3.car|h3|h4|72000' --queue 'c.scene|8.car|h5|h6|83000'");
    ASSERT_EQ(players, "");
    const std::string before = TestSupport::settingsFields(user);
    ASSERT_NE(before.find("\nlaunches=7\n"), std::string::npos) << before;
    ASSERT_NE(before.find("\nqueue2=c.scene|8.car|h5|h6|83000\n"), std::string::npos) << before;
    const std::string bytes = readAll(user / "settings.bin");
    const std::string digest = readAll(user / "ango.bin");

    struct Case {
        const char* what;
        const char* script;
        bool counted;
    };
    const Case cases[] = {
        {"minimised at the first frame", "1 background\n2 foreground\n", true},
        {"closed at the first frame", "1 quit\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(user / "settings.bin", std::ios::binary | std::ios::trunc) << bytes;
        std::ofstream(user / "ango.bin", std::ios::binary | std::ios::trunc) << digest;
        std::string out;
        ASSERT_EQ(run(c.script, "--frames 10", out), 0) << out;
        std::string expected = before;
        if (c.counted) expected.replace(expected.find("\nlaunches=7\n"), 12, "\nlaunches=8\n");
        EXPECT_EQ(TestSupport::settingsFields(user), expected) << out;
        if (!c.counted) {
            EXPECT_EQ(readAll(user / "settings.bin"), bytes) << out;
        }
    }
}

TEST_F(ScriptedRun, ALinkGivenAtLaunchIsHandledOnceStartUpHasFinished)
{
    std::string out;
    ASSERT_EQ(run("96 link plonko3://playlevel?levelfile=..%2Fx\n", "--frames 100 --open-url plonko3://MyCars", out), 0)
        << out;
    const std::size_t launch = out.find("handleQueuedURL! plonko3://MyCars");
    ASSERT_NE(launch, std::string::npos) << out;
    EXPECT_NE(out.find("a play link names no plain level file", launch), std::string::npos) << out;
}

TEST_F(ScriptedRun, ALinkAtLaunchThatShowsNothingStillLeadsPastTheSplash)
{
    launchOnce();
    std::string out;
    ASSERT_EQ(run("", "--frames 200 --open-url plonko3://playlevel?levelfile=missing.scene", out), 0) << out;
    ASSERT_NE(out.find("handleQueuedURL! plonko3://playlevel"), std::string::npos) << out;
    const std::string stack = readAll(dir / "stack.txt");
    EXPECT_NE(stack.find("exit: [0]"), std::string::npos) << "the main menu, not the splash: " << stack;
}

// Starts the game on the user folder, hands it a link with a second start,
// and ends it.
void openURLHandsTheLinkToTheRunningGame(const fs::path& dir, const fs::path& user)
{
    fs::create_directories(user);
    const fs::path log = dir / "game.log";
    const std::string script = (dir / "long.txt").string();
    std::ofstream(script) << "100000000 quit\n";
    const std::string userArg = user.string();
    const std::string logArg = log.string();
    std::vector<const char*> argv = {kExecutable.c_str(), "--script", script.c_str(), "--user-folder",
                                     userArg.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logArg.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kExecutable.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);

    const fs::path socket = user / "links.sock";
    // The game ends however this test ends, so no failure leaves it running.
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } ender{pid};
    ASSERT_TRUE(TestSupport::waitFor([&] { return fs::exists(socket); }, "the game's link socket"));
    EXPECT_EQ(fs::status(socket).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << "only its user reaches the game";

    const std::string send = "'" + kExecutable + "' --user-folder '" + userArg + "' --open-url 'plonko3://achievements'";
    EXPECT_EQ(std::system(send.c_str()), 0);
    EXPECT_TRUE(TestSupport::waitFor(
        [&] { return readAll(log).find("handleQueuedURL! plonko3://achievements") != std::string::npos; },
        "the handed link in the running game"))
        << readAll(log);

    // A link too long to hand over is refused; no second game starts on the folder.
    const std::string tooLong = "'" + kExecutable + "' --frames 5 --user-folder '" + userArg +
                                "' --open-url 'plonko3://mycars?x=" + std::string(5000, 'A') + "' 2>/dev/null";
    const int refused = std::system(tooLong.c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 2) << refused;

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(TestSupport::waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                     "the game's end after its termination"));
    ender.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(user / "restore.bin")) << "a termination saves first";
    EXPECT_FALSE(fs::exists(socket)) << "the socket goes with the game";
}

// A link handed to the running game through its socket in the user folder,
// at a short path and at one longer than a socket's address holds.
TEST_F(ScriptedRun, OpenURLHandsTheLinkToTheRunningGame)
{
    std::string deep = (dir / "deep").string();
    while (deep.size() <= 200) deep += "/a-folder-with-a-long-name";
    for (const fs::path& folder : {user, fs::path(deep)}) {
        SCOPED_TRACE(folder.string());
        openURLHandsTheLinkToTheRunningGame(dir, folder);
    }
}

// Script lines that drag the main menu one column to the left from frame 130,
// slowly and holding still before letting go so it does not coast on, then
// tap the first pack's block (Introduction) once the menu has settled.
// Returns the frame the drag's finger lifts.
int intoFirstPack(std::ostream& script)
{
    script << "130 touch-down 0 400 200\n";
    int frame = 131;
    int x = 400;
    while (x > 100) {
        x -= 10;
        script << frame++ << " touch-move 0 " << x << " 200\n";
    }
    for (int i = 0; i < 8; ++i) script << frame++ << " touch-move 0 " << x << " 200\n";
    script << frame << " touch-up 0 " << x << " 200\n";
    script << frame + 70 << " touch-down 0 240 142\n" << frame + 72 << " touch-up 0 240 142\n";
    return frame;
}

// Script lines that drag the main menu one column (step -10: to the left,
// the next column; +10: back), slowly and holding still before letting go.
// Returns the frame the finger lifts.
int dragColumn(std::ostream& script, int frame, int step)
{
    int x = step < 0 ? 400 : 100;
    script << frame++ << " touch-down 0 " << x << " 200\n";
    for (int i = 0; i < 30; ++i) script << frame++ << " touch-move 0 " << (x += step) << " 200\n";
    for (int i = 0; i < 8; ++i) script << frame++ << " touch-move 0 " << x << " 200\n";
    script << frame << " touch-up 0 " << x << " 200\n";
    return frame;
}

void tapAt(std::ostream& script, int frame, int x, int y)
{
    script << frame << " touch-down 0 " << x << " " << y << "\n" << frame + 2 << " touch-up 0 " << x << " " << y << "\n";
}

// Pixels of a box of the picture counted by an independent PNG decoder:
// first those far more blue than red and green, then those far more red
// than green and blue.
std::pair<int, int> blueAndRedPixels(const fs::path& png, int x0, int y0, int x1, int y1)
{
    return TestSupport::PixelCounts::count(png, x0, y0, x1, y1, "b > r + 50 and b > g + 10",
                                           "r > g + 60 and r > b + 60");
}

} // namespace

TEST_F(ScriptedRun, TheGarageChangesCarAndSkinAndTheNextLevelDrivesThem)
{
    // Two columns to the garage block, into the chooser; next car twice (the
    // third, bulldog.car), the second skin (car_sky.jpg, the blue one); back
    // to the menu, two columns back and Play: the level's car is blue.
    launchOnce();
    std::ostringstream script;
    int frame = dragColumn(script, 130, -10);
    frame = dragColumn(script, frame + 60, -10);
    tapAt(script, frame + 70, 240, 142);
    script << frame + 130 << " dump\n";
    const int chooser = frame + 190;
    tapAt(script, chooser, 288, 134);
    tapAt(script, chooser + 30, 288, 134);
    tapAt(script, chooser + 60, 428, 61);
    tapAt(script, chooser + 160, 34, 27);
    script << chooser + 220 << " dump\n";
    frame = dragColumn(script, chooser + 240, 10);
    frame = dragColumn(script, frame + 60, 10);
    tapAt(script, frame + 70, 240, 142);
    const int level = frame + 420;
    script << level << " dump\n";
    std::string out;
    const fs::path png = dir / "level.png";
    ASSERT_EQ(run(script.str(), "--frames " + std::to_string(level + 5) + " --png '" + png.string() +
                                    "' --png-frame " + std::to_string(level),
                  out),
              0)
        << out;
    const std::string expected = "frame " + std::to_string(chooser - 60) + ": [4]\nframe " +
                                 std::to_string(chooser + 220) + ": [0]\nframe " + std::to_string(level) +
                                 ": [3]\nexit: [3]\n";
    EXPECT_EQ(readAll(dir / "stack.txt"), expected) << out;
    // The settings file names the chosen car and skin.
    const std::string settings = readAll(user / "settings.bin");
    EXPECT_NE(settings.find("bulldog.car"), std::string::npos);
    EXPECT_NE(settings.find("car_sky.jpg"), std::string::npos);
    // The car stands where the level's camera puts it at the start, just
    // right of the middle of the 960 x 640 picture: blue paint, not the
    // classic red (which shows some 440 red pixels there and hardly a blue
    // one: its window is pale glass).
    const auto [blue, red] = blueAndRedPixels(png, 420, 285, 545, 350);
    EXPECT_GT(blue, 100) << out;
    EXPECT_LT(red, 60);
}

TEST_F(ScriptedRun, StartsOnTheSplashReachesTheMainMenuAndGoesIntoALevelPackAndBack)
{
    // Into the first pack, then the level list's back button.
    launchOnce();
    std::ostringstream script;
    script << "20 dump\n120 dump\n";
    const int frame = intoFirstPack(script);
    script << frame + 100 << " dump\n";
    script << frame + 130 << " touch-down 0 34 27\n" << frame + 132 << " touch-up 0 34 27\n";
    script << frame + 160 << " dump\n";
    std::string out;
    ASSERT_EQ(run(script.str(), "--frames " + std::to_string(frame + 170), out), 0) << out;
    const std::string expected = "frame 20: [16]\nframe 120: [0]\nframe " + std::to_string(frame + 100) +
                                 ": [1]\nframe " + std::to_string(frame + 160) + ": [0]\nexit: [0]\n";
    EXPECT_EQ(readAll(dir / "stack.txt"), expected) << out;
}

TEST_F(ScriptedRun, PlayOnTheMainMenuStartsALevelUnderItsCountdown)
{
    // Tap the main menu's Play block: the first level loads with the
    // countdown over it, which goes once it has counted down.
    const std::string script = "120 dump\n130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                               "200 dump\n600 dump\n";
    launchOnce();
    std::string out;
    ASSERT_EQ(run(script, "--frames 610", out), 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 120: [0]\nframe 200: [3 13]\nframe 600: [3]\nexit: [3]\n")
        << out;
    EXPECT_EQ(out.find("No maker for screen"), std::string::npos) << out;
}

TEST_F(ScriptedRun, ADamagedSavedReplayFromTheLevelListIsToldAndTheListComesBack)
{
    // A first start makes the user folder and its database; two saved
    // replays of the first level are added, both damaged: all their files are
    // there (a row without them is left out at the next start), but none reads.
    std::string out;
    ASSERT_EQ(run("", "--frames 30", out), 0) << out;
    fs::remove(dir / "stack.txt");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((user / "Zq3.db").string().c_str(), &db), SQLITE_OK);
    const char* rows[2][3] = {{"Bob's run", "1", "2026-01-01 10:00:00"}, {"Second go", "2", "2026-01-01 11:00:00"}};
    for (const auto& row : rows) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO SavedReplaysInfo (Name, ID, LevelName, CreationDate) "
                                     "VALUES (?, ?, 'intro_first_roll.scene', ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        for (int i = 0; i < 3; ++i) sqlite3_bind_text(st, i + 1, row[i], -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    fs::create_directories(user / "Replays");
    const char* const files[] = {"1.replay", "1.carreplay", "1.carinfo", "2.replay", "2.carreplay", "2.carinfo"};
    for (const char* name : files) std::ofstream(user / "Replays" / name) << "damaged";

    // Into the first pack (as above), its first level's camera button, the
    // newest replay's block, then the notice's button.
    std::ostringstream script;
    intoFirstPack(script);
    script << "290 touch-down 0 390 150\n292 touch-up 0 390 150\n380 dump\n";
    script << "400 touch-down 0 215 142\n402 touch-up 0 215 142\n480 dump\n";
    script << "500 touch-down 0 240 170\n502 touch-up 0 240 170\n560 dump\n";
    ASSERT_EQ(run(script.str(), "--frames 570", out), 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 380: [2]\nframe 480: [3 9 14]\nframe 560: [2]\nexit: [2]\n")
        << out;
    EXPECT_NE(out.find("The replay cannot be shown"), std::string::npos) << out;
    for (const char* name : files) EXPECT_TRUE(fs::exists(user / "Replays" / name)) << name;
}

// Runs SQL on a database file beside the game; the first value of its last
// row ("" for none).
std::string sqlOn(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    EXPECT_EQ(sqlite3_open(database.string().c_str(), &db), SQLITE_OK) << database;
    char* error = nullptr;
    const auto first = [](void* out, int columns, char** values, char**) {
        *static_cast<std::string*>(out) = columns > 0 && values[0] != nullptr ? values[0] : "";
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), first, &value, &error), SQLITE_OK) << (error != nullptr ? error : "") << sql;
    sqlite3_free(error);
    sqlite3_close(db);
    return value;
}

// A car record as the game writes it beside a replay (archive header, car,
// skin, built in) and, unless from before records named them, the level and
// the replay's name.
std::string carRecord(bool namesLevel)
{
    std::string out;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto str = [&](const std::string& v) {
        u32(static_cast<std::uint32_t>(v.size()));
        out += v;
    };
    str("serialization::archive");
    out += std::string("\x07\x00\x04\x04\x04\x08", 6);
    u32(1);
    str("8.car");
    str("car_classic.jpg");
    out += '\x01';
    if (namesLevel) {
        str("intro_first_roll.scene");
        str("mine");
    }
    return out;
}

// A saved replay of the first level whose row is lost, the game started twice:
// its save cut after the row was written (the mark still there) and the
// database then lost, a copy of it kept; or its car record from before records
// named the level, no row in the database, and the newest kept copy naming it
// in a level it does not fit. Each time it is listed again in its own level
// under its own name, no file of it goes, and it plays from the first level's
// replays.
TEST_F(ScriptedRun, ASavedReplayWhoseRowWasLostIsListedAgainInItsOwnLevelAndPlays)
{
    launchOnce();
    // A run of the first level as the game keeps it while suspended: the
    // container a saved replay holds, after the tag of the kept recording.
    std::string out;
    ASSERT_EQ(run("130 touch-down 0 240 142\n132 touch-up 0 240 142\n300 touch-down 0 400 200\n"
                  "500 touch-up 0 400 200\n610 background\n613 foreground\n",
                  "--frames 620", out),
              0)
        << out;
    const std::string kept = readAll(user / "restore_replay.bin");
    ASSERT_EQ(kept.compare(0, 8, "PLKREC02"), 0) << out;
    const std::string replay = kept.substr(8);
    const std::string database = readAll(user / "Zq3.db");
    const fs::path live = user / "Zq3.db";
    const std::string row = "INSERT INTO SavedReplaysInfo (Name, ID, LevelName, CreationDate) VALUES ";

    const struct {
        const char* what;
        bool recordNamesLevel;
        std::function<void()> lose;
    } cases[] = {
        {"a save's mark left, the database lost and a copy of it kept", true,
         [&] {
             sqlOn(live, row + "('mine', '1', 'intro_first_roll.scene', '2026-01-01 10:00:00')");
             fs::copy_file(live, user / "Zq3.db.backup-20260101-000000");
             std::ofstream(user / "Replays" / "1.pending");
             fs::remove(live);
         }},
        {"a record naming no level, the newest kept copy naming another level", false,
         [&] {
             for (const auto& [copy, values] :
                  {std::pair{"Zq3.db.backup-20200101-000000", "('mine', '1', 'intro_first_roll.scene', '2020-01-01')"},
                   std::pair{"Zq3.db.backup-20200202-000000", "('elsewhere', '1', 'intro_little_hill.scene', '2020-02-02')"}}) {
                 fs::copy_file(live, user / copy);
                 sqlOn(user / copy, row + values);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts at the menu, not in the level or replay the last one left suspended.
        for (const char* suspend : {"restore.bin", "restore_replay.bin"}) fs::remove(user / suspend);
        for (const auto& entry : fs::directory_iterator(user)) {
            if (entry.path().filename().string().rfind("Zq3.db", 0) == 0) fs::remove(entry.path());
        }
        fs::remove_all(user / "Replays");
        fs::create_directories(user / "Replays");
        std::ofstream(live, std::ios::binary) << database;
        std::ofstream(user / "Replays" / "1.replay", std::ios::binary) << replay;
        const std::string record = carRecord(c.recordNamesLevel);
        std::ofstream(user / "Replays" / "1.carinfo", std::ios::binary) << record;
        c.lose();

        for (int start = 0; start < 2; ++start) {
            ASSERT_EQ(run("", "--frames 5", out), 0) << out;
            EXPECT_EQ(out.find("was cut short"), std::string::npos) << out;
            EXPECT_EQ(sqlOn(live, "SELECT Name || ' ' || LevelName FROM SavedReplaysInfo WHERE ID = '1'"),
                      "mine intro_first_roll.scene")
                << "start " << start << out;
            EXPECT_EQ(readAll(user / "Replays" / "1.replay"), replay) << "start " << start;
            EXPECT_EQ(readAll(user / "Replays" / "1.carinfo"), record) << "start " << start;
            EXPECT_FALSE(fs::exists(user / "Replays" / "1.pending")) << "start " << start;
        }

        // Into the first pack, its first level's camera button, the replay's block.
        fs::remove(dir / "stack.txt");
        std::ostringstream script;
        intoFirstPack(script);
        script << "290 touch-down 0 390 150\n292 touch-up 0 390 150\n380 dump\n";
        script << "400 touch-down 0 215 142\n402 touch-up 0 215 142\n480 dump\n";
        ASSERT_EQ(run(script.str(), "--frames 490", out), 0) << out;
        EXPECT_EQ(readAll(dir / "stack.txt"), "frame 380: [2]\nframe 480: [3 9]\nexit: [3 9]\n") << out;
        EXPECT_EQ(out.find("The replay cannot be shown"), std::string::npos) << out;
    }
}

// The game started while another program holds the player's progress
// database in a write (a database browser, a backup tool, a second copy of
// the game): it waits for it; a hold that outlasts the wait is told and the
// game plays without saving; never is the database taken for a damaged one,
// moved aside or written. The next start, the hold gone, has the progress.
TEST_F(ScriptedRun, AProgressDatabaseAnotherProgramHoldsIsWaitedForAndKeptAsItIs)
{
    struct Case {
        const char* what;
        const char* lock;
        bool letGoWhileWaited;
    };
    const Case cases[] = {
        {"held from reads and writes through the start", "EXCLUSIVE", false},
        {"held from writes through the start", "IMMEDIATE", false},
        {"held from reads and writes until the start waits for it", "EXCLUSIVE", true},
    };
    const fs::path live = user / "Zq3.db";
    const std::string told = "Your progress cannot be saved: the progress database " + live.string() +
                             " is in use by another program.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        launchOnce();
        sqlOn(live, "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 1 WHERE Filename = 'intro_first_roll.scene'");
        const std::string before = readAll(live);

        TestSupport::HeldDatabase other(live.string(), c.lock);
        ASSERT_TRUE(other.held());
        const TestSupport::ScriptedRunFiles files(dir);
        pid_t game = -1;
        {
            // One let go while waited for: the game waits as long as the other program may take.
            std::optional<TestSupport::ScopedEnv> longWait;
            if (c.letGoWhileWaited) longWait.emplace("PLONKO_HELD_DATABASE_WAIT", "600");
            game = files.start(executable, "", user.string(), {"--frames", "30"});
        }
        ASSERT_GT(game, 0);
        int status = 0;
        bool ended = false;
        const auto waited = [&] { return files.printed().find("is held by another program: waiting") != std::string::npos; };
        EXPECT_TRUE(TestSupport::waitFor(
            [&] { return waited() || (ended = ::waitpid(game, &status, WNOHANG) == game); }, "the game's wait"));
        EXPECT_TRUE(waited()) << files.printed();
        if (c.letGoWhileWaited) other.release();
        if (!ended) {
            ASSERT_EQ(::waitpid(game, &status, 0), game);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << files.printed();
        EXPECT_TRUE(other.end());

        std::string out = files.printed();
        EXPECT_EQ(out.find("could not be used"), std::string::npos) << out;
        EXPECT_EQ(out.find(told) != std::string::npos, !c.letGoWhileWaited) << out;
        if (!c.letGoWhileWaited) {
            EXPECT_TRUE(readAll(live) == before) << "the database is written";
        }
        EXPECT_EQ(TestSupport::progressDatabaseFiles(user), std::vector<std::string>{"Zq3.db"});

        // The next start, nobody else holding it.
        ASSERT_EQ(run("", "--frames 5", out), 0) << out;
        EXPECT_EQ(out.find(told), std::string::npos) << out;
        EXPECT_EQ(out.find("could not be used"), std::string::npos) << out;
        EXPECT_EQ(sqlOn(live, "SELECT BestTime || ' ' || TimesFinished FROM LevelInfo WHERE Filename = "
                              "'intro_first_roll.scene'"),
                  "41234 1");
        EXPECT_EQ(TestSupport::progressDatabaseFiles(user), std::vector<std::string>{"Zq3.db"});
    }
}

// Another program reads the player's progress database (a backup or sync
// tool, a database browser) while the player crosses the flag, and lets it go
// once the finish's wait for it has run out. The finish is not kept, whole;
// nothing of the run stays stuck behind it: the next level's play is kept
// once the other program is gone, and no journal stays beside the database
// while the game plays on.
TEST_F(ScriptedRun, AFinishRefusedUnderAnotherProgramsReadLeavesTheRunsLaterPlayKept)
{
    launchOnce();
    const fs::path live = user / "Zq3.db";
    const TestSupport::ScriptedRunFiles files(dir);
    // Play; hold the right of the controls until the flag (the other program
    // reads from frame 700, the level running: the game stands still there
    // until it does). Two taps close the star rewards, OK the notice of the
    // finish not kept, then Next level.
    const std::string script =
        "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
        "600 touch-down 0 360 305\n700 dump\n" + files.holdAt(700) + "1300 touch-up 0 360 305\n"
        "1420 touch-down 0 240 60\n1422 touch-up 0 240 60\n1500 touch-down 0 240 60\n1502 touch-up 0 240 60\n"
        "1530 await 14\n1540 touch-down 0 240 160\n1542 touch-up 0 240 160\n"
        "1580 touch-down 0 240 160\n1582 touch-up 0 240 160\n2100 dump\n" + files.holdAt(2100) +
        "2380 background\n";
    const pid_t game = files.start(executable, script, user.string(), {"--frames", "2400"});
    ASSERT_GT(game, 0);
    int status = 0;
    const auto dumped = [&](const char* frame) { return files.dumped().find(frame) != std::string::npos; };
    {
        EXPECT_TRUE(TestSupport::waitFor([&] { return dumped("frame 700:"); }, "the level running"));
        TestSupport::HeldDatabase other(live.string(), "DEFERRED");
        files.goOn(700);
        ASSERT_TRUE(other.held());
        EXPECT_TRUE(TestSupport::waitFor(
            [&] { return files.printed().find("is still held by another program after") != std::string::npos; },
            "the finish's wait running out"));
        EXPECT_TRUE(other.end());
    }
    EXPECT_TRUE(TestSupport::waitFor([&] { return dumped("frame 2100:"); }, "the next level running"));
    EXPECT_EQ(TestSupport::progressDatabaseFiles(user), std::vector<std::string>{"Zq3.db"})
        << "a transaction stays open behind the refused finish";
    files.goOn(2100);
    ASSERT_EQ(::waitpid(game, &status, 0), game);
    const std::string out = files.printed();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(files.dumped(), "frame 700: [3]\nframe 2100: [3]\nexit: [3]\n") << out;
    EXPECT_NE(readAll(user / "restore.bin").find("intro_little_hill.scene"), std::string::npos)
        << "the next level was not reached";

    EXPECT_EQ(sqlOn(live, "SELECT TimesPlayed || ' ' || TimesFinished FROM LevelInfo WHERE Filename = "
                          "'intro_first_roll.scene'"),
              "1 0")
        << "the finish is kept whole or not at all";
    EXPECT_EQ(sqlOn(live, "SELECT TimesPlayed FROM LevelInfo WHERE Filename = 'intro_little_hill.scene'"), "1")
        << out;
    EXPECT_EQ(TestSupport::progressDatabaseFiles(user), std::vector<std::string>{"Zq3.db"});
}

// Another program holds the player's progress database in a write (a
// database browser with an unsaved edit) while the player crosses the flag.
// Let go while the finish waits for it, the finish is stored; held past the
// wait, nothing of the finish is kept and the player is told over the level
// end, never shown the level finished with nothing said. However long the
// hold and whatever the game reads or writes meanwhile (the level end, the
// next level's start seconds later), the game stands still for one wait.
TEST_F(ScriptedRun, AFinishUnderAnotherProgramsWriteIsStoredOrToldAfterOneWait)
{
    // Play; hold the right of the controls until the flag (the other program
    // holds the database from frame 700, the level running: the game stands
    // still there until it does); the level end at frame 1450.
    const TestSupport::ScriptedRunFiles files(dir);
    const std::string finish = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                               "600 touch-down 0 360 305\n700 dump\n" + files.holdAt(700) +
                               "1300 touch-up 0 360 305\n1450 dump\n";
    // OK closes the notice, Next level starts the next level.
    const std::string nextLevel = "1500 touch-down 0 240 160\n1502 touch-up 0 240 160\n"
                                  "1600 touch-down 0 240 160\n1602 touch-up 0 240 160\n1900 dump\n";
    struct Case {
        const char* what;
        const char* lock;
        const char* letGoAt; // once the game prints it, or dumps it
        bool stored;
    };
    const Case cases[] = {
        {"held from writes, let go once the finish waits for it", "IMMEDIATE", "is held by another program: waiting",
         true},
        {"held from writes past the finish's wait", "IMMEDIATE", "is still held by another program after", false},
        {"held from reads and writes over the level end and the next level's start", "EXCLUSIVE", "frame 1900:",
         false},
    };
    const fs::path live = user / "Zq3.db";
    const std::string waiting = "is held by another program: waiting";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        launchOnce();
        pid_t game = -1;
        {
            // One let go while waited for: the game waits as long as the other program may take.
            std::optional<TestSupport::ScopedEnv> longWait;
            if (c.stored) longWait.emplace("PLONKO_HELD_DATABASE_WAIT", "600");
            game = files.start(executable, finish + (c.stored ? "" : nextLevel), user.string(), {"--frames", "2000"});
        }
        ASSERT_GT(game, 0);
        int status = 0;
        bool ended = false;
        const auto gameEnded = [&] { return ended || (ended = ::waitpid(game, &status, WNOHANG) == game); };
        {
            EXPECT_TRUE(TestSupport::waitFor(
                [&] { return files.dumped().find("frame 700:") != std::string::npos || gameEnded(); },
                "the level running"));
            TestSupport::HeldDatabase other(live.string(), c.lock);
            files.goOn(700);
            ASSERT_TRUE(other.held());
            const auto letGo = [&] {
                return files.printed().find(c.letGoAt) != std::string::npos ||
                       files.dumped().find(c.letGoAt) != std::string::npos;
            };
            EXPECT_TRUE(TestSupport::waitFor([&] { return letGo() || gameEnded(); }, c.letGoAt));
            EXPECT_TRUE(letGo()) << files.printed();
            EXPECT_TRUE(other.end());
        }
        if (!ended) {
            ASSERT_EQ(::waitpid(game, &status, 0), game);
        }
        const std::string out = files.printed();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

        // Stored: the star rewards of a new best time over the level end;
        // not: the notice over it.
        EXPECT_NE(files.dumped().find(c.stored ? "frame 1450: [3 8 15]\n" : "frame 1450: [3 8 14]\n"),
                  std::string::npos)
            << files.dumped() << out;
        EXPECT_EQ(sqlOn(live, "SELECT TimesFinished || ' ' || (BestTime > 0) FROM LevelInfo WHERE Filename = "
                              "'intro_first_roll.scene'"),
                  c.stored ? "1 1" : "0 0")
            << out;
        std::size_t waits = 0;
        for (std::size_t at = out.find(waiting); at != std::string::npos; at = out.find(waiting, at + 1)) ++waits;
        EXPECT_EQ(waits, 1u) << "one lock, one wait\n" << out;
        EXPECT_EQ(TestSupport::progressDatabaseFiles(user), std::vector<std::string>{"Zq3.db"});
    }
}

// A player's folder deep in the file system (a path of well over SQLite's
// own 512 bytes): the start opens the progress database there, a finish is
// stored in it, with its best-time ghost beside, and the next start plays on
// with it, nothing moved aside. Read back by plain SQLite from a copy at a
// short path.
TEST_F(ScriptedRun, AUserFolderAtALongPathKeepsTheFinish)
{
    std::string deep = (dir / "deep").string();
    while (deep.size() <= 1200) deep += "/a-folder-of-the-players-with-a-long-name";
    user = deep;
    launchOnce();
    std::string out;
    ASSERT_EQ(run("130 touch-down 0 240 142\n132 touch-up 0 240 142\n600 touch-down 0 360 305\n"
                  "1300 touch-up 0 360 305\n1450 dump\n",
                  "--frames 1460", out),
              0)
        << out;
    ASSERT_EQ(run("", "--frames 5", out), 0) << out;
    EXPECT_EQ(out.find("Can't open database"), std::string::npos) << out;
    EXPECT_EQ(out.find("could not be used"), std::string::npos) << out;
    EXPECT_EQ(TestSupport::progressDatabaseFiles(user.string()), std::vector<std::string>{"Zq3.db"});
    EXPECT_TRUE(fs::exists(user / "GhostReplays" / "intro_first_roll.carreplay"));
    const fs::path copy = dir / "copy.db";
    fs::copy_file(user / "Zq3.db", copy);
    EXPECT_EQ(sqlOn(copy, "SELECT TimesFinished || ' ' || (BestTime > 0) FROM LevelInfo WHERE Filename = "
                          "'intro_first_roll.scene'"),
              "1 1");
}

// The level's start is refused its write (another program holds the
// progress database in a write, or the disk is full) and the player quits
// from inside the level: the notice waits for a screen it can show on, and
// none comes before the game ends. The next start tells it, as the last
// game's, over the main menu, and only that start.
TEST_F(ScriptedRun, ARefusedLevelStartTheGameEndedBeforeTellingIsToldAtTheNextStart)
{
    struct Case {
        const char* what;
        bool fullDisk;
        const char* mark;
        const char* told;
    };
    const Case cases[] = {
        {"another program's write", false, "untold-progress-held", "Last time, another program was using it."},
        {"a full disk", true, "untold-progress-disk-full", "Last time, the disk was full."},
    };
    const fs::path live = user / "Zq3.db";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        fs::create_directories(user);
        std::optional<TestSupport::SmallDisk> disk;
        if (c.fullDisk) {
            disk.emplace(user.string());
            if (!disk->mounted()) GTEST_SKIP() << "a small disk cannot be mounted here (" << disk->whyNot() << ")";
        }
        launchOnce();
        // The main menu, held until the other program holds the database or
        // the disk is full; into the first level; a quit while it is driven.
        const TestSupport::ScriptedRunFiles files(dir);
        const pid_t game = files.start(executable,
                                       "110 dump\n" + files.holdAt(110) +
                                           "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
                                           "600 touch-down 0 360 305\n700 dump\n700 quit\n",
                                       user.string(), {"--frames", "800"});
        ASSERT_GT(game, 0);
        int status = 0;
        {
            EXPECT_TRUE(TestSupport::waitFor([&] { return files.dumped().find("frame 110:") != std::string::npos; },
                                             "the main menu"));
            std::optional<TestSupport::HeldDatabase> other;
            if (c.fullDisk) {
                EXPECT_TRUE(disk->fill());
            } else {
                other.emplace(live.string(), "IMMEDIATE");
            }
            files.goOn(110);
            if (other) {
                EXPECT_TRUE(other->held());
            }
            ASSERT_EQ(::waitpid(game, &status, 0), game);
            if (other) {
                EXPECT_TRUE(other->end());
            }
        }
        std::string out = files.printed();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        EXPECT_EQ(files.dumped(), "frame 110: [0]\nframe 700: [3]\nexit: [3]\n") << out;
        EXPECT_EQ(out.find("the player is told"), std::string::npos) << out;
        EXPECT_EQ(sqlOn(live, "SELECT TimesPlayed FROM LevelInfo WHERE Filename = 'intro_first_roll.scene'"), "0")
            << "the level's start was written";
        EXPECT_TRUE(fs::exists(user / c.mark)) << out;
        if (c.fullDisk) fs::remove(user / "filler");

        // The next start tells it, over what it shows first (the level
        // paused again, or the main menu); the one after does not.
        for (const bool first : {true, false}) {
            fs::remove(dir / "stack.txt");
            ASSERT_EQ(run("150 dump\n", "--frames 160", out), 0) << out;
            const std::string told = std::string("the player is told: Your progress could not be saved. ") + c.told;
            EXPECT_EQ(out.find(told) != std::string::npos, first) << out;
            if (first) {
                EXPECT_NE(readAll(dir / "stack.txt").find(" 14]\nexit:"), std::string::npos) << "no notice on top";
            }
            EXPECT_FALSE(fs::exists(user / c.mark)) << "the notice is told again";
        }
    }
}

// Pixels of a PNG near one colour, counted by an independent decoder, in a
// box of it (pixels) or in all of it.
int colourPixels(const fs::path& png, int r, int g, int b, int tolerance, const std::string& box = "")
{
    const fs::path script = fs::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "e2e" / "count_colour.py";
    const std::string command = "python3 '" + script.string() + "' '" + png.string() + "' " + std::to_string(r) +
                                " " + std::to_string(g) + " " + std::to_string(b) + " " + std::to_string(tolerance) +
                                " " + box;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    return pclose(pipe) == 0 && read ? std::atoi(line) : -1;
}

// The pixels of the celebration's stars in a picture of the run.
int celebrationStarPixels(const fs::path& png)
{
    return colourPixels(png, 250, 231, 166, 12);
}

TEST_F(ScriptedRun, TheFirstLevelLeadsToTheSecondAndItsOptionsAskBeforeDroppingIt)
{
    // Play, then hold the right of the controls until the flag. The first
    // finish unlocks an achievement, announced while the star rewards are up
    // (the overlay's own celebration waits for them to go). Two taps close the
    // rewards; Next level; in the second level pause, options, how to play.
    const std::string script =
        "130 touch-down 0 240 142\n132 touch-up 0 240 142\n"
        "600 touch-down 0 360 305\n1300 touch-up 0 360 305\n"
        "1420 touch-down 0 240 60\n1422 touch-up 0 240 60\n1500 touch-down 0 240 60\n1502 touch-up 0 240 60\n"
        "1560 dump\n1580 touch-down 0 240 160\n1582 touch-up 0 240 160\n1700 dump\n2100 dump\n"
        "2150 touch-down 0 29 29\n2152 touch-up 0 29 29\n2200 dump\n"
        "2220 touch-down 0 158 163\n2222 touch-up 0 158 163\n2280 dump\n"
        "2300 touch-down 0 115 256\n2302 touch-up 0 115 256\n2360 dump\n2380 background\n";
    launchOnce();
    std::string out;
    const fs::path picture = dir / "celebration.png";
    ASSERT_EQ(run(script, "--frames 2400 --png '" + picture.string() + "' --png-frame 1400", out), 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"),
              "frame 1560: [3 8]\nframe 1700: [3 13]\nframe 2100: [3]\nframe 2200: [3 8]\nframe 2280: [3 8 6]\n"
              "frame 2360: [3 8 6 14]\nexit: [3 8 6 14]\n")
        << out;
    EXPECT_GT(celebrationStarPixels(picture), 2000) << "the achievement's celebration is drawn";
    // The suspend file holds the level played when the game went away.
    const std::string saved = readAll(user / "restore.bin");
    EXPECT_NE(saved.find("intro_little_hill.scene"), std::string::npos);
    EXPECT_EQ(saved.find("intro_first_roll.scene"), std::string::npos);
}

TEST_F(ScriptedRun, AFirstLaunchToursTheStoryWithTouchesOff)
{
    // The tour starts on the first story picture and takes no touches: a
    // tap where Play hangs on later launches does nothing.
    const std::string script = "120 dump\n130 touch-down 0 240 142\n132 touch-up 0 240 142\n200 dump\n";
    std::string out;
    ASSERT_EQ(run(script, "--frames 210", out), 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 120: [0]\nframe 200: [0]\nexit: [0]\n") << out;
}

TEST_F(ScriptedRun, SavingAReplayAsksForItsNameAndKeepsTheOneGiven)
{
    // Play the first level from the main menu (hold the right side to
    // drive), close the star rewards, open the replay, press its save
    // button: the text entry comes up with the default name. Two Backspaces
    // and Return save the replay under the shortened name. The level-end
    // overlay waits for the best-time ghost's files to be written, which on
    // a busy machine takes a while of real time: the script awaits the star
    // rewards (15, on top from about frame 1260 when the disk is quick), so
    // its count has the same time to run before the tap that closes it, and
    // then the overlay (8). The closing tap is on the time card, away from the
    // stars' box: where the stars come to rest varies, and a tap on one drags it.
    //
    // The replay's and the ghost's folders may be links the player keeps that
    // never lead to a folder (a loop, a file of the player's): the start
    // keeps each aside and makes the folder in its place, and both saves go
    // into it.
    struct Case {
        const char* what;
        bool linked;
    };
    const Case cases[] = {{"the folders as the game makes them", false},
                          {"the folders kept as links that lead to no folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        launchOnce();
        const std::map<std::string, fs::path> links = {{"Replays", "Replays"},
                                                       {"GhostReplays", dir / "GhostReplays-elsewhere"}};
        if (c.linked) {
            std::ofstream(dir / "GhostReplays-elsewhere") << "the player's own";
            for (const auto& [name, target] : links) {
                fs::remove_all(user / name);
                fs::create_symlink(target, user / name);
            }
        }
        const std::string script =
            "130 touch-down 0 240 142\n132 touch-up 0 240 142\n600 touch-down 1 360 305\n1270 await 15\n"
            "1500 touch-up 1 360 305\n2300 touch-down 0 240 20\n2302 touch-up 0 240 20\n"
            "2509 await 8\n2510 touch-down 0 320 208\n2512 touch-up 0 320 208\n"
            "2650 dump\n2660 touch-down 0 440 37\n2662 touch-up 0 440 37\n"
            "2700 key-down Backspace\n2701 key-up Backspace\n2702 key-down Backspace\n2703 key-up Backspace\n"
            "2750 dump\n2800 key-down Return\n2801 key-up Return\n2860 dump\n";
        std::string out;
        ASSERT_EQ(run(script, "--frames 2870", out), 0) << out;
        EXPECT_EQ(readAll(dir / "stack.txt"),
                  "frame 2650: [3 8 9]\nframe 2750: [3 8 9 23]\nframe 2860: [3 8 9]\nexit: [3 8 9]\n")
            << out;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((user / "Zq3.db").string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Name, LevelName, ID FROM SavedReplaysInfo", -1, &st, nullptr),
                  SQLITE_OK);
        std::string id;
        if (sqlite3_step(st) == SQLITE_ROW) {
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "REPLAY_TE");
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "intro_first_roll.scene");
            id = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << "one replay saved";
        } else {
            ADD_FAILURE() << "no replay saved: " << out;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);

        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / "Replays" / (id + ".replay")))) << out;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / "GhostReplays" / "intro_first_roll.carreplay")))
            << out;
        if (c.linked) {
            EXPECT_EQ(readAll(dir / "GhostReplays-elsewhere"), "the player's own") << "the file the link led to";
        }
        for (const auto& [name, target] : links) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(user / name))) << name;
            std::vector<fs::path> kept;
            for (const auto& entry : fs::directory_iterator(user)) {
                if (entry.path().filename().string().rfind(name + ".backup-", 0) == 0) kept.push_back(entry.path());
            }
            EXPECT_EQ(kept.size(), c.linked ? 1u : 0u) << name;
            if (c.linked && kept.size() == 1u) {
                EXPECT_EQ(fs::read_symlink(kept[0]), target) << name;
            }
        }
    }
}

TEST_F(ScriptedRun, ALevelWhoseSceneIsMissingIsRefusedWithANoticeOverTheMenu)
{
    // The game installed beside a content folder that lost the first level's
    // scene: Play loads it, the level is refused, the notice stands over the
    // main menu and OK leaves the menu working (Play asks again).
    const fs::path bundle = dir / "bundle";
    fs::create_directories(bundle);
    fs::copy_file(kExecutable, bundle / "plonko3");
    ASSERT_TRUE(TestSupport::mirrorContentWithout(fs::path(PLONKO_TEST_CONTENT_DIR), bundle / "Content",
                                                  {"ScenesCompiled/intro_first_roll.scene"}));
    executable = (bundle / "plonko3").string();
    unsetenv("PLONKO_LOG_LEVEL");  // the refusal's reason is read from the log
    launchOnce();
    const std::string script = "130 touch-down 0 240 142\n132 touch-up 0 240 142\n199 await 14\n200 dump\n"
                               "210 touch-down 0 240 170\n212 touch-up 0 240 170\n260 dump\n";
    std::string out;
    ASSERT_EQ(run(script, "--frames 270", out), 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 200: [0 14]\nframe 260: [0]\nexit: [0]\n") << out;
    EXPECT_NE(out.find("the scene intro_first_roll.scene is missing"), std::string::npos) << out;
    EXPECT_NE(out.find("cannot be played"), std::string::npos) << out;
}

TEST_F(ScriptedRun, APaintingSuspendedInThePaintEditorComesBackOnItsCanvas)
{
    launchOnce();
    std::ofstream(user / "restore.bin", std::ios::binary) << paintEditorSuspendFile();
    // A stroke across the canvas (points; the canvas spans 112..368 x 32..288), then quit.
    std::string out;
    ASSERT_EQ(run("150 dump\n155 touch-down 0 150 80\n156 touch-move 0 200 110\n157 touch-move 0 250 140\n"
                  "158 touch-up 0 250 140\n165 quit\n",
                  "", out),
              0)
        << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 150: [5]\nexit: [5]\n") << "rebuilt as the paint editor";
    const fs::path temp = user / "Materials" / "temp.png";
    ASSERT_TRUE(fs::exists(temp)) << "the suspended editor keeps its canvas beside the suspend file";
    // Texel (88, 78) lies under the stroke, in the brush colour (255, 68, 0)
    // less a unit or two where the edges of later stamps truncate over it;
    // (200, 230) far from it.
    const std::vector<std::string> canvas = pngColours(temp, "88,78 200,230");
    ASSERT_EQ(canvas.size(), 2u);
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(canvas[0].c_str(), "%d %d %d", &r, &g, &b), 3);
    EXPECT_TRUE(r == 255 && g > 60 && g < 75 && b == 0) << canvas[0];
    EXPECT_EQ(canvas[1], "255 255 255");

    // Relaunched, the editor shows the canvas it had (960 x 640: two pixels a point).
    fs::remove(dir / "stack.txt");
    const fs::path shot = dir / "editor.png";
    ASSERT_EQ(run("150 dump\n", "--frames 152 --png '" + shot.string() + "' --png-frame 151", out), 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 150: [5]\nexit: [5]\n");
    EXPECT_EQ(pngColours(shot, "400,220 624,524"), canvas);
}

TEST_F(ScriptedRun, MySoundsRecordsTheMicrophoneAndSavesTheRecording)
{
    // The microphone is SDL's disk capture device reading a ramp from a file.
    launchOnce();
    const fs::path input = dir / "voice.raw";
    {
        std::ofstream raw(input, std::ios::binary);
        for (int i = 0; i < 70000; ++i) {
            const int v = (i * 37) % 60000 - 30000;
            const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
            raw.write(bytes, 2);
        }
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.string().c_str(), 1);
    // The game's sound goes nowhere; a buffer every 5 ms reads the input
    // faster than real time without spinning.
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    // The link opens My Sounds; the first row's record button asks for the
    // microphone and opens the recorder; record, then save and say yes.
    const std::string script = "100 link plonko3://mysounds\n"
                               "160 touch-down 0 312 90\n162 touch-up 0 312 90\n170 dump\n"
                               "200 touch-down 0 158 262\n202 touch-up 0 158 262\n"
                               "400 touch-down 0 322 262\n402 touch-up 0 322 262\n"
                               "430 touch-down 0 144 170\n432 touch-up 0 144 170\n460 dump\n";
    std::string out;
    const int code = run(script, "--frames 470", out);
    for (const char* name : {"SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) unsetenv(name);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 170: [11 12]\nframe 460: [11]\nexit: [11]\n") << out;

    // What python's wave module reads back: the first three seconds of the input.
    const fs::path wav = user / "CustomSounds" / "custom_hit0.wav";
    ASSERT_TRUE(fs::exists(wav)) << out;
    const std::string check = "python3 -c \"import sys, wave, struct\n"
                              "w = wave.open(sys.argv[1], 'rb')\n"
                              "n = w.getnframes()\n"
                              "d = struct.unpack('<%dh' % n, w.readframes(n))\n"
                              "bad = [i for i in range(n) if d[i] != (i * 37) % 60000 - 30000]\n"
                              "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, len(bad))\" '" +
                              wav.string() + "' 2>&1";
    FILE* pipe = popen(check.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    std::string read = std::fgets(line, sizeof(line), pipe) != nullptr ? line : "";
    pclose(pipe);
    EXPECT_EQ(read, "1 2 22050 66150 0\n");
}

} // namespace ScriptedRunTests

namespace ScriptedRunTests {

// The main menu's More Games block opens the more-games screen over the menu;
// its feed and pictures come from the loopback peer, and a swipe to the left
// brings the second game to the centre.
TEST_F(ScriptedRun, MoreGamesOpensFromTheMenuAndSwipesAgainstThePeer)
{
    launchOnce();
    BackendTestSupport::BackendPeer peer;
    const std::string cover = readAll(fs::path(PLONKO_TEST_CONTENT_DIR) / "Textures" / "MoreGames" / "PuddleHop_cover.png");
    ASSERT_FALSE(cover.empty());
    std::string games;
    for (const char* name : {"a", "b"}) {
        games += std::string("<game enabled=\"true\"><language><languageCode>en</languageCode><coverTitle>") + name +
                 "</coverTitle><coverImage>" + name + ".png</coverImage></language></game>";
    }
    peer.answer("web", "format=raw body=" + BackendTestSupport::percentEncoded("<moreGames>" + games + "</moreGames>"));
    for (int i = 0; i < 4; ++i) peer.answer("web", "format=raw body=" + BackendTestSupport::percentEncoded(cover));
    setenv("PLONKO_MORE_GAMES_URL", (peer.webHost() + "/MoreGames/").c_str(), 1);
    // Along the menu to the Friends column, tap More Games, then swipe the carousel.
    const std::string script = "100 touch-down 0 400 280\n102 touch-move 0 300 280\n104 touch-move 0 200 280\n"
                               "106 touch-move 0 100 280\n108 touch-up 0 100 280\n"
                               "200 touch-down 0 235 297\n202 touch-up 0 235 297\n"
                               "400 touch-down 0 400 150\n402 touch-move 0 300 150\n404 touch-move 0 250 150\n"
                               "406 touch-up 0 250 150\n450 dump\n";
    const fs::path shot = dir / "moregames.png";
    std::string out;
    const int code = run(script, "--frames 500 --png '" + shot.string() + "'", out);
    unsetenv("PLONKO_MORE_GAMES_URL");
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 450: [0 25]\nexit: [0 25]\n") << out;
    std::vector<std::string> paths;
    for (const auto& r : peer.log()) paths.push_back(r.path);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "/MoreGames/MoreGames_Plonko3.xml");
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/MoreGames/b.png"), paths.end());

    // Centre and left: covers (teal); right of the centre: the paper, as the last game is centred.
    const std::vector<std::string> colours = pngColours(shot, "330,380 240,300 800,240");
    ASSERT_EQ(colours.size(), 3u) << out;
    auto teal = [](const std::string& c) {
        int r = 0, g = 0, b = 0;
        return std::sscanf(c.c_str(), "%d %d %d", &r, &g, &b) == 3 && g > r + 50 && b > r + 40;
    };
    EXPECT_TRUE(teal(colours[0])) << colours[0];
    EXPECT_TRUE(teal(colours[1])) << colours[1];
    EXPECT_FALSE(teal(colours[2])) << colours[2];
}

} // namespace ScriptedRunTests

namespace ScriptedRunTests {

// A level played through the real game against the loopback backend over
// https (its throwaway certificate trusted through the tls_ca_file setting):
// the finished time is posted, and the level's leaderboard, opened by a link,
// shows it as the backend keeps it.
TEST_F(ScriptedRun, APlayedLevelsTimeReachesTheBackendAndItsLeaderboardShowsIt)
{
    launchOnce();
    BackendTestSupport::BackendPeer peer(true);
    peer.command("scoreboard name=Me");
    const std::vector<std::pair<const char*, std::string>> settings = {
        {"PLONKO_BACKEND_API_HOST", peer.apiHost()},
        {"PLONKO_BACKEND_WEB_HOST", peer.webHost()},
        {"PLONKO_API_KEY", BackendTestSupport::BackendPeer::kApiKey},
        {"PLONKO_API_SECRET", BackendTestSupport::BackendPeer::kApiSecret},
        {"PLONKO_TLS_CA_FILE", peer.caFile()},
    };
    for (const auto& [name, value] : settings) setenv(name, value.c_str(), 1);
    // The desktop's browser is a stand-in that notes what it is given: the
    // first run's registration page goes there, and the game plays on.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (dir / "opened.txt").string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    // The link starts the level once the splash is done; past the countdown
    // the drive area is held to the flag; then the leaderboard's link.
    const std::string level = "intro_first_roll.scene";
    const std::string script = "500 touch-down 0 360 305\n1200 touch-up 0 360 305\n"
                               "1300 link plonko3://viewleaderboard?levelfile=" + level + "\n1500 dump\n";
    const fs::path shot = dir / "leaderboard.png";
    std::string out;
    const int code = run(script,
                         "--frames 1510 --png '" + shot.string() + "' --png-frame 1500 --open-url "
                         "'plonko3://playlevel?levelfile=" + level + "'",
                         out);
    for (const auto& setting : settings) unsetenv(setting.first);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(readAll(dir / "stack.txt"), "frame 1500: [21]\nexit: [21]\n") << out;
    const std::string opened = readAll(dir / "opened.txt");
    EXPECT_EQ(opened.rfind(peer.webHost() + "/plonko3/register/", 0), 0u) << opened;
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << "one page, one argument";

    // The game's best time, as its database keeps it, is the backend's.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((user / "Zq3.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT BestTime FROM LevelInfo WHERE Filename = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, level.c_str(), -1, SQLITE_TRANSIENT);
    const int best = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_GT(best, 0) << "the level was finished";
    const std::vector<std::string> scores = peer.command("scores");
    EXPECT_EQ(scores, std::vector<std::string>{"score level=" + BackendTestSupport::percentEncoded(level) +
                                               " name=Me score=" + std::to_string(best)});

    // Every call kept the protocol; the leaderboard was asked for after the score went.
    std::vector<std::string> methods;
    for (const auto& r : peer.log()) {
        EXPECT_EQ(r.errors, "") << r.path;
        if (r.hasField("method")) methods.push_back(r.field("method"));
    }
    const auto posted = std::find(methods.begin(), methods.end(), "scores_add");
    ASSERT_NE(posted, methods.end());
    EXPECT_NE(std::find(posted, methods.end(), "get_leaderboard"), methods.end());
    EXPECT_NE(out.find("gotLeaderboard forLevel:" + level), std::string::npos);

    // Its one row is drawn: the rank and name at the left, the time at the
    // right, dark text on the paper; the rows below stay empty.
    auto darkPixels = [&](int x0, int y0, int x1, int y1) {
        const fs::path support = fs::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "support";
        const std::string code =
            "import sys; sys.path.insert(0, sys.argv[1]); from pngdecode import decode; "
            "w, h, bpp, rows = decode(sys.argv[2]); x0, y0, x1, y1 = map(int, sys.argv[3:7]); "
            "print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(rows[y][x*bpp:x*bpp+3]) < 80))";
        FILE* pipe = popen(("python3 -c '" + code + "' '" + support.string() + "' '" + shot.string() + "' " +
                            std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                            std::to_string(y1))
                               .c_str(),
                           "r");
        int n = -1;
        if (pipe != nullptr) {
            if (std::fscanf(pipe, "%d", &n) != 1) n = -1;
            pclose(pipe);
        }
        return n;
    };
    EXPECT_GT(darkPixels(540, 160, 740, 200), 300) << "the time";
    EXPECT_GT(darkPixels(90, 160, 240, 200), 200) << "the rank and name";
    EXPECT_EQ(darkPixels(90, 250, 740, 320), 0) << "no second row";
}

} // namespace ScriptedRunTests

namespace ScriptedRunTests {

// A start against the loopback backend, as the README starts it (the
// backend's hosts, key and secret, no analytics service) and with the
// analytics service too: what the game logs of its backend is true, and an
// error only when one happened.
TEST_F(ScriptedRun, AStartAgainstTheBackendLogsNoMissingConnection)
{
    BackendTestSupport::BackendPeer peer(true);
    struct Case {
        const char* what;
        bool analytics;
        const char* said;  // the line on analytics
    };
    for (const Case& c : {Case{"without analytics", false, "INFO analytics is off: no analytics host"},
                          Case{"with analytics", true, nullptr}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        std::vector<std::pair<const char*, std::string>> settings = {
            {"PLONKO_BACKEND_API_HOST", peer.apiHost()},
            {"PLONKO_BACKEND_WEB_HOST", peer.webHost()},
            {"PLONKO_API_KEY", BackendTestSupport::BackendPeer::kApiKey},
            {"PLONKO_API_SECRET", BackendTestSupport::BackendPeer::kApiSecret},
            {"PLONKO_TLS_CA_FILE", peer.caFile()},
        };
        if (c.analytics) {
            settings.insert(settings.end(), {{"PLONKO_BACKEND_ANALYTICS_HOST", peer.analyticsHost()},
                                             {"PLONKO_ANALYTICS_KEY", BackendTestSupport::BackendPeer::kAnalyticsKey},
                                             {"PLONKO_ANALYTICS_SECRET",
                                              BackendTestSupport::BackendPeer::kAnalyticsSecret}});
        }
        for (const auto& [name, value] : settings) setenv(name, value.c_str(), 1);
        std::string out;
        const int code = run("", "--frames 60", out);
        for (const auto& setting : settings) unsetenv(setting.first);
        ASSERT_EQ(code, 0) << out;
        EXPECT_EQ(out.find("No backend connection"), std::string::npos) << out;
        EXPECT_EQ(out.find("INFO ERROR"), std::string::npos) << "an error told as information\n" << out;
        if (c.said != nullptr) {
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
        }
        else EXPECT_EQ(out.find("analytics is off"), std::string::npos) << out;
    }
}

// The first launch's swipe hint, in the game's window at both of its sizes:
// its finger shows over the story where the tour ends, and once the player
// has swiped on to the Play column it lies over none of its buttons.
TEST_F(ScriptedRun, TheFirstLaunchsSwipeHintLiesOverNoButtonAtEitherWindowSize)
{
    // Four swipes of one column each from the tour's end (column 3) to Play
    // (column 7); ten moves each, held still before letting go, so the hint
    // (which a drag of fifteen moves ends) stays on.
    std::ostringstream swipes;
    for (int frame = 1200; frame < 1200 + 4 * 70; frame += 70) {
        swipes << frame << " touch-down 0 400 200\n" << frame + 1 << " touch-move 0 70 200\n";
        for (int i = 2; i < 10; ++i) swipes << frame + i << " touch-move 0 70 200\n";
        swipes << frame + 10 << " touch-up 0 70 200\n";
    }
    struct Case {
        const char* what;
        int scale;
        bool swiped;
    };
    const int kSkin[3] = {240, 200, 160};   // the finger
    const int kBlock[3] = {245, 246, 194};  // the Play column's blocks
    for (const Case& c : {Case{"960 x 640, on the story", 2, false}, Case{"960 x 640, on Play", 2, true},
                          Case{"480 x 320, on Play", 1, true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        const fs::path shot = dir / "menu.png";
        std::string out;
        ASSERT_EQ(run(c.swiped ? swipes.str() : "",
                      "--frames 1510 --scale " + std::to_string(c.scale) + " --png '" + shot.string() + "'", out),
                  0)
            << out;
        if (!c.swiped) {
            EXPECT_GT(colourPixels(shot, kSkin[0], kSkin[1], kSkin[2], 12), 1000) << "the finger shows";
            continue;
        }
        // The Play column's buttons (Play and Progress) span 113..365 x 112..212 points.
        const std::string buttons = std::to_string(113 * c.scale) + " " + std::to_string(112 * c.scale) + " " +
                                    std::to_string(365 * c.scale) + " " + std::to_string(212 * c.scale);
        EXPECT_GT(colourPixels(shot, kBlock[0], kBlock[1], kBlock[2], 8, buttons), 8000 * c.scale * c.scale)
            << "the Play column is shown";
        EXPECT_EQ(colourPixels(shot, kSkin[0], kSkin[1], kSkin[2], 12, buttons), 0) << "no finger over its buttons";
    }
}

} // namespace ScriptedRunTests
