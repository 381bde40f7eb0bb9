// The built game, headless, on a user folder that was moved, or restored
// elsewhere from a backup: a best-time ghost and a saved replay of a car
// painted with the player's own skin keep their paint, read from the
// pictures in the folder where it lies now, and never from the folder's old
// place, which may hold other pictures at the same names. Their car records
// may be this game's or an older game's, which named the old place.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>


#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/PixelCounts.h"
#include "support/ScriptedGame.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"

namespace UserFolderMovedTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// A first start: a minimise and a close.
const char* const kFirstStart = "6 background\n9 foreground\n12 quit\n";
// The first level from the main menu, driven to its flag from a set time
// after the countdown; the star rewards and the level end closed, the
// replay opened and saved under its default name.
const char* const kFinishAndSaveReplay =
    "130 touch-down 0 240 142\n132 touch-up 0 240 142\n380 await 3\n600 touch-down 1 360 305\n1270 await 15\n"
    "1500 touch-up 1 360 305\n2300 touch-down 0 240 20\n2302 touch-up 0 240 20\n"
    "2509 await 8\n2510 touch-down 0 320 208\n2512 touch-up 0 320 208\n"
    "2650 dump\n2660 touch-down 0 440 37\n2662 touch-up 0 440 37\n"
    "2800 key-down Return\n2801 key-up Return\n2860 dump\n2870 quit\n";
// The paint, and the other pictures at the old place's names.
const int kPaint[3] = {220, 0, 220};
const int kOtherPaint[3] = {230, 230, 0};

// Script lines into the first pack's level list (the menu dragged one
// column, its first block tapped), from frame 130 on.
std::string intoFirstPack()
{
    std::ostringstream script;
    script << "130 touch-down 0 400 200\n";
    int frame = 131;
    int x = 400;
    while (x > 100) script << frame++ << " touch-move 0 " << (x -= 10) << " 200\n";
    for (int i = 0; i < 8; ++i) script << frame++ << " touch-move 0 " << x << " 200\n";
    script << frame << " touch-up 0 " << x << " 200\n";
    script << frame + 70 << " touch-down 0 240 142\n" << frame + 72 << " touch-up 0 240 142\n";
    return script.str();
}

// A picture of one colour, as a painted skin is kept: a 256 x 256 PNG,
// written with Python's standard library beside the game.
void writePicture(const fs::path& path, const int colour[3])
{
    const std::string code =
        "import sys, zlib, struct; r, g, b = map(int, sys.argv[2:5]); "
        "raw = b''.join(b'\\x00' + bytes([r, g, b]) * 256 for _ in range(256)); "
        "chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d)); "
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 256, "
        "8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))";
    const std::string command = "python3 -c \"" + code + "\" '" + path.string() + "' " + std::to_string(colour[0]) +
                                " " + std::to_string(colour[1]) + " " + std::to_string(colour[2]);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Pixels of a 960 x 640 PNG, decoded by an independent decoder, that show
// the paint (far more red and blue than green: drawn whole, or see-through
// as a ghost is) and the other paint (far more red and green than blue), in
// the band the cars drive through, below the stars and above the buttons.
std::pair<int, int> paintPixels(const fs::path& png)
{
    return TestSupport::PixelCounts::count(png, 0, 150, 960, 380, "r > g + 60 and b > g + 60",
                                           "r > b + 100 and g > b + 100");
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A car record (a binary archive: its 36-byte header, then the car file's
// and the skin's lengths and bytes, ...) with the skin named otherwise.
std::string withSkin(const std::string& record, const std::string& skin)
{
    const auto length = [&record](std::size_t at) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(record.at(at + static_cast<std::size_t>(i)));
        return static_cast<std::size_t>(n);
    };
    const std::size_t skinAt = 36 + 4 + length(36);
    std::string named;
    for (int i = 0; i < 4; ++i) named += static_cast<char>((skin.size() >> (8 * i)) & 0xff);
    return record.substr(0, skinAt) + named + skin + record.substr(skinAt + 4 + length(skinAt));
}

class UserFolderMoved : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
    }

    // Runs the game on the folder until it exits; what it printed, and the
    // screen stack it dumped.
    std::pair<std::string, std::string> play(const fs::path& user, const std::string& script,
                                             const std::vector<std::string>& more = {})
    {
        const TestSupport::ScriptedRunFiles::Ended ended =
            TestSupport::ScriptedRunFiles(dir.path()).run(kGame, script, user.string(), more);
        EXPECT_TRUE(ended.started);
        EXPECT_EQ(ended.exitStatus, 0) << ended.printed;
        return {ended.printed, ended.dumped};
    }

    TestSupport::TempFolder dir;
};

TEST_F(UserFolderMoved, AMovedOrRestoredFolderKeepsThePaintOfItsGhostAndReplayAndReadsNoneOutsideIt)
{
    // A folder where the player, painting their car with their own skin,
    // drives the first level to a best time and saves its replay; it is
    // kept elsewhere as it was, for each case to move it from there.
    const fs::path old = fs::path(dir.path()) / "old";
    play(old, kFirstStart);
    writePicture(old / "Materials" / "mine.png", kPaint);
    ASSERT_EQ(TestSupport::sqlValue(old / "Zq3.db", "INSERT INTO CarMaterialInfo (Filename, BuiltIn, Editable) "
                                                      "VALUES ('mine.png', 0, 1) RETURNING Filename"),
              "mine.png");
    TestSupport::settingsFields(old, "--set skin=mine.png --set skin_builtin=0 --set skin_editable=1");
    ASSERT_NE(TestSupport::settingsFields(old).find("\nskin=mine.png\nskin_builtin=0\n"), std::string::npos);
    const auto [finished, stack] = play(old, kFinishAndSaveReplay);
    ASSERT_EQ(stack, "frame 2650: [3 8 9]\nframe 2860: [3 8 9]\nexit: [3 8 9]\n") << finished;
    ASSERT_EQ(TestSupport::sqlValue(old / "Zq3.db", "SELECT ID FROM SavedReplaysInfo"), "1") << finished;
    for (const char* picture : {"GhostReplays/intro_first_roll.png", "Replays/1.png"}) {
        ASSERT_EQ(readBytes(old / picture), readBytes(old / "Materials" / "mine.png")) << picture;
    }
    // From now on the player drives the classic red: the paint can only come from those pictures.
    TestSupport::settingsFields(old, "--set skin=car_classic.jpg --set skin_builtin=1 --set skin_editable=0");
    ASSERT_NE(TestSupport::settingsFields(old).find("\nskin=car_classic.jpg\nskin_builtin=1\n"), std::string::npos);
    fs::remove(old / "restore.bin");
    fs::remove(old / "restore_replay.bin");
    const fs::path kept = fs::path(dir.path()) / "kept";
    fs::rename(old, kept);

    const struct {
        const char* what;
        bool olderRecords;   // the car records as an older game wrote them, naming the old place
        bool oldPlaceThere;  // the old place holds other pictures at the same names
    } cases[] = {
        {"moved, its old place gone", false, false},
        {"restored elsewhere from an older game's backup, its old place holding other pictures", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder, as it was where its files were written, now elsewhere.
        const fs::path now = fs::path(dir.path()) / "elsewhere" / "now";
        fs::remove_all(old);
        fs::remove_all(now.parent_path());
        fs::create_directories(now.parent_path());
        fs::copy(kept, now, fs::copy_options::recursive);
        if (c.olderRecords) {
            for (const char* record : {"GhostReplays/intro_first_roll", "Replays/1"}) {
                const std::string bytes = withSkin(readBytes(now / (std::string(record) + ".carinfo")),
                                                   (old / (std::string(record) + ".png")).string());
                std::ofstream(now / (std::string(record) + ".carinfo"), std::ios::binary) << bytes;
            }
        }
        if (c.oldPlaceThere) {
            for (const char* picture : {"GhostReplays/intro_first_roll.png", "Replays/1.png"}) {
                fs::create_directories((old / picture).parent_path());
                writePicture(old / picture, kOtherPaint);
            }
        }

        // Each from the main menu, not where the last one was left.
        const auto fromTheMenu = [&now] {
            fs::remove(now / "restore.bin");
            fs::remove(now / "restore_replay.bin");
        };
        fromTheMenu();
        // The first level from its pack's list, with the best-time ghost:
        // a moment after the ghost sets off, ahead of the player's car.
        const fs::path ghost = fs::path(dir.path()) / "ghost.png";
        const auto [raced, racedStack] =
            play(now, intoFirstPack() + "280 dump\n290 touch-down 0 240 150\n292 touch-up 0 240 150\n380 await 3\n",
                 {"--frames", "650", "--png", ghost.string(), "--png-frame", "645"});
        EXPECT_EQ(racedStack, "frame 280: [1]\nexit: [3]\n") << raced;
        const auto [ghostPaint, ghostOther] = paintPixels(ghost);
        EXPECT_GT(ghostPaint, 1000) << "the ghost is drawn in its paint\n" << raced;
        EXPECT_LT(ghostOther, 50) << "a picture outside the folder was drawn\n" << raced;

        // The saved replay, from the first level's camera button.
        fromTheMenu();
        const fs::path replay = fs::path(dir.path()) / "replay.png";
        const auto [watched, watchedStack] = play(
            now,
            intoFirstPack() + "290 touch-down 0 390 150\n292 touch-up 0 390 150\n380 dump\n"
                              "400 touch-down 0 215 142\n402 touch-up 0 215 142\n480 dump\n",
            {"--frames", "705", "--png", replay.string(), "--png-frame", "700"});
        EXPECT_EQ(watchedStack, "frame 380: [2]\nframe 480: [3 9]\nexit: [3 9]\n") << watched;
        const auto [replayPaint, replayOther] = paintPixels(replay);
        EXPECT_GT(replayPaint, 1000) << "the replay's car is drawn in its paint\n" << watched;
        EXPECT_LT(replayOther, 50) << "a picture outside the folder was drawn\n" << watched;
    }
}

} // namespace
} // namespace UserFolderMovedTests
