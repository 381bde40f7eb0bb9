// The real game, headless, played from the keyboard and from a game
// controller by script: the first level from the main menu to the next one
// on keys alone, Escape, P and Return pausing and resuming a level, a key
// held while the window loses the keyboard, and a controller of SDL's own
// plugged in, pressed, unplugged and plugged in again. What the game did is
// read back from the screen stack it dumps.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"

namespace KeyboardAndControllerTests {
namespace {

namespace fs = std::filesystem;

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();

// Screen ids as the stack dump writes them: the main menu, a level, its
// pause or end card, the countdown, the star card.
// The first level: Return on the main menu plays it, and its countdown comes.
const char* const kPlayByKeys = "120 dump\n130 key-down Return\n131 key-up Return\n132 await 13\n132 dump\n";

class KeyboardAndController : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
        TestSupport::useHeadlessGameEnvironment();
        // A first launch tours the story with input off: the menu's paths are taken from the second on.
        std::string out;
        ASSERT_EQ(run("", 5, out), 0) << out;
    }

    // The game on the script for that many frames, from the main menu (not
    // the stack the last run left): its exit code, its output in out.
    int run(const std::string& script, int frames, std::string& out)
    {
        fs::remove(stack);
        fs::remove(user + "/restore.bin");
        std::ofstream(folder.path() + "/script.txt") << script;
        return TestSupport::ShellCommand::run("'" + kExecutable + "' --fixed-dt 0.016666667 --frames " +
                                                  std::to_string(frames) + " --script '" + folder.path() +
                                                  "/script.txt' --dump-stack '" + stack + "' --user-folder '" +
                                                  user + "' 2>&1",
                                              out);
    }
    std::string dumped() const
    {
        std::ifstream in(stack);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TestSupport::TempFolder folder;
    const std::string user = folder.path() + "/user";
    const std::string stack = folder.path() + "/stack.txt";
};

} // namespace

TEST_F(KeyboardAndController, TheFirstLevelIsPlayedOnTheKeysAloneUpToTheNextOne)
{
    // Return plays; Up skips the countdown and, held, drives to the flag;
    // Return counts the stars and closes their card; Return on the finish
    // card goes on to the next level, under its countdown.
    const std::string script = std::string(kPlayByKeys) +
                               "133 key-down Up\n"
                               "134 await 15\n135 dump\n136 key-up Up\n"
                               "150 key-down Return\n151 key-up Return\n160 key-down Return\n161 key-up Return\n"
                               "200 dump\n210 key-down Return\n211 key-up Return\n212 await 13\n213 dump\n";
    std::string out;
    ASSERT_EQ(run(script, 220, out), 0) << out;
    EXPECT_EQ(dumped(), "frame 120: [0]\nframe 132: [3 13]\nframe 135: [3 8 15]\nframe 200: [3 8]\n"
                        "frame 213: [3 13]\nexit: [3 13]\n")
        << out;
    EXPECT_EQ(out.find("never came on top"), std::string::npos) << "every screen awaited came\n" << out;
}

TEST_F(KeyboardAndController, EscapeAndPPauseALevelAndEscapeAndReturnResumeIt)
{
    // The countdown over (the level on top), Escape pauses and resumes; P
    // pauses, Return resumes.
    const std::string script = std::string(kPlayByKeys) +
                               "133 await 3\n140 key-down Escape\n141 key-up Escape\n150 dump\n"
                               "160 key-down Escape\n161 key-up Escape\n170 dump\n"
                               "180 key-down P\n181 key-up P\n190 dump\n200 key-down Return\n201 key-up Return\n210 dump\n";
    std::string out;
    ASSERT_EQ(run(script, 215, out), 0) << out;
    EXPECT_EQ(dumped(), "frame 120: [0]\nframe 132: [3 13]\nframe 150: [3 8]\nframe 170: [3]\nframe 190: [3 8]\n"
                        "frame 210: [3]\nexit: [3]\n")
        << out;
}

TEST_F(KeyboardAndController, AKeyHeldWhileTheWindowLosesTheKeyboardIsLetGo)
{
    // Up held from the countdown's end drives the car to the flag; with the
    // window losing the keyboard half a second in (Up's release goes to
    // another window), the car rolls to a stop well short of it.
    const std::string drive = std::string(kPlayByKeys) + "133 await 3\n134 key-down Up\n";
    const std::string end = "1500 dump\n";
    std::string out;
    ASSERT_EQ(run(drive + end, 1505, out), 0) << out;
    EXPECT_NE(dumped().find("frame 1500: [3 8 15]\n"), std::string::npos) << "held, Up reaches the flag\n"
                                                                          << dumped() << out;
    ASSERT_EQ(run(drive + "164 focus-out\n" + end, 1505, out), 0) << out;
    EXPECT_NE(dumped().find("frame 1500: [3]\n"), std::string::npos) << "let go with the focus\n" << dumped() << out;
}

TEST_F(KeyboardAndController, AControllerPlugsInPlaysPausesAndGoesAwayWithWhatItHeld)
{
    // Plugged in while the game runs: A plays, A held skips the countdown and
    // drives, Start pauses, B resumes (A still held, driving on); unplugged
    // with A held, the car no longer drives and rolls to a stop short of the
    // flag (held, A would have reached it long before frame 1100); plugged in
    // again, the right trigger drives it there.
    const std::string script =
        "10 pad-plug\n120 dump\n130 pad-down a\n131 pad-up a\n132 await 13\n132 dump\n"
        "133 pad-down a\n134 await 3\n135 dump\n"
        "150 pad-down start\n151 pad-up start\n160 dump\n170 pad-down b\n171 pad-up b\n180 dump\n"
        "200 pad-unplug\n1100 dump\n1110 pad-plug\n1120 pad-axis righttrigger 30000\n1121 await 15\n1122 dump\n";
    std::string out;
    ASSERT_EQ(run(script, 1125, out), 0) << out;
    EXPECT_EQ(dumped(), "frame 120: [0]\nframe 132: [3 13]\nframe 135: [3]\nframe 160: [3 8]\nframe 180: [3]\n"
                        "frame 1100: [3]\nframe 1122: [3 8 15]\nexit: [3 8 15]\n")
        << out;
    EXPECT_NE(out.find("game controller in"), std::string::npos) << out;
    EXPECT_NE(out.find("game controller out"), std::string::npos) << out;
}

} // namespace KeyboardAndControllerTests
