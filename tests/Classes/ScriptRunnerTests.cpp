// The scripted run's file: commands at frame numbers, refused when malformed.
#include <gtest/gtest.h>

#include "Classes/ScriptRunner.h"
#include "Orvane/IO/Log.h"

namespace ScriptRunnerTests {

// One script goes through load and is then played frame by frame. Each action is a lambda that
// appends a line to got, so the single comparison at the end checks parsing, arguments and order
// together.
TEST(ScriptRunner, RunsEachFramesCommandsInFileOrder)
{
    ScriptRunner script;
    std::string error;
    // The frame 3 tilt stands before the frame 2 touch, yet the touch is expected first: the frame
    // number decides when a command runs, and file order counts only within a frame, as for tilt
    // and link in frame 3. The comments and the blank line must load without an error.
    ASSERT_TRUE(script.load("# start\n3 tilt 0.5 -1 0\n2 touch-down 0 10 20\n3 link plonko3://mycars # a link\n"
                            "\n5 key-down Left\n6 background\n7 foreground\n8 dump\n9 quit\n"
                            "10 focus-out\n10 focus-in\n11 pad-plug\n11 pad-down start\n11 pad-axis righttrigger 20000\n"
                            "12 pad-up a\n12 pad-axis leftx -32768\n13 pad-unplug\n13 type Hello\n14 window 1920 1080\n",
                            error))
        << error;
    std::vector<std::string> got;
    ScriptRunner::Actions a;
    a.touch = [&](const std::string& k, int f, float x, float y) {
        // The casts drop the decimals that std::to_string gives a float, so 10 is noted as 10 and
        // not 10.000000. The tilt below keeps them, hence 0.500000 in the expected list.
        got.push_back(k + " " + std::to_string(f) + " " + std::to_string(static_cast<int>(x)) + " " +
                      std::to_string(static_cast<int>(y)));
    };
    a.key = [&](bool down, const std::string& k) { got.push_back((down ? "down " : "up ") + k); };
    a.type = [&](const std::string& text) { got.push_back("type " + text); };
    a.tilt = [&](float x, float y, float) { got.push_back("tilt " + std::to_string(x) + " " + std::to_string(y)); };
    a.link = [&](const std::string& u) { got.push_back("link " + u); };
    a.background = [&] { got.push_back("background"); };
    a.foreground = [&] { got.push_back("foreground"); };
    a.dump = [&] { got.push_back("dump"); };
    a.quit = [&] { got.push_back("quit"); };
    a.focus = [&](bool gained) { got.push_back(gained ? "focus in" : "focus out"); };
    a.controllerPlug = [&](bool plugged) { got.push_back(plugged ? "plug" : "unplug"); };
    a.controllerButton = [&](const std::string& b, bool down) { got.push_back((down ? "pad down " : "pad up ") + b); };
    a.controllerAxis = [&](const std::string& axis, int v) { got.push_back("pad " + axis + " " + std::to_string(v)); };
    a.windowSize = [&](int w, int h) { got.push_back("window " + std::to_string(w) + "x" + std::to_string(h)); };
    // Frames count from 1, and one without commands, such as 1 or 4, adds nothing. The result of
    // runFrame can be ignored because this script has no await to hold it.
    for (std::uint64_t f = 1; f <= script.getLastFrame(); ++f) script.runFrame(f, a);
    EXPECT_EQ(got, (std::vector<std::string>{"down 0 10 20", "tilt 0.500000 -1.000000", "link plonko3://mycars",
                                             "down Left", "background", "foreground", "dump", "quit", "focus out",
                                             "focus in", "plug", "pad down start", "pad righttrigger 20000",
                                             "pad up a", "pad leftx -32768", "unplug", "type Hello", "window 1920x1080"}));
}

TEST(ScriptRunner, RefusesMalformedLines)
{
    // The refusals cover frame numbers below 1, unknown commands, missing or surplus arguments and
    // values out of range. 3e9 does not fit a 32-bit int, 40000 is refused for an axis while the
    // test above accepts -32768, and nan is refused although C's number parsing reads it.
    for (const char* bad : {"0 quit", "-2 quit", "x quit", "3 jump", "3 tilt 1 2", "3 touch-down 0 a 1",
                            "3 quit now", "3 tilt nan 0 0", "3 touch-down 3e9 1 1", "3 touch-up -1 1 1",
                            "3 touch-move 1.5 1 1", "3 touch-down 32 1 1", "3 await x", "3 await -1",
                            "3 await 8 9", "3 await 70000", "3 hold-until", "3 hold-until a b", "3 pad-down",
                            "3 pad-down z", "3 pad-up START2", "3 pad-axis leftx", "3 pad-axis wheel 5",
                            "3 pad-axis leftx 40000", "3 pad-axis leftx 1.5", "3 pad-plug 2", "3 focus-out now",
                            "3 type", "3 type two words", "3 window 800", "3 window 0 600", "3 window 800 -1",
                            "3 window 800.5 600", "3 window 9000 600", "3 window 800 600 1"}) {
        // A new runner for each line, so that nothing left from one refused load can affect the
        // next.
        ScriptRunner script;
        std::string error;
        EXPECT_FALSE(script.load(bad, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

// An await holds the script's clock until its screen is on top: the commands
// after it keep their distance from that moment. One that never comes gives
// up after a minute of frames and the script goes on.
TEST(ScriptRunner, AwaitHoldsTheScriptUntilItsScreenIsOnTop)
{
    ScriptRunner script;
    std::string error;
    ASSERT_TRUE(script.load("1 dump\n2 await 8\n2 quit\n3 await 9\n4 dump\n", error)) << error;
    int gameFrame = 0;
    std::vector<std::string> got;
    ScriptRunner::Actions a;
    a.dump = [&] { got.push_back("dump at " + std::to_string(gameFrame)); };
    a.quit = [&] { got.push_back("quit at " + std::to_string(gameFrame)); };
    a.isOnTop = [&](unsigned int id) { return id == 8 && gameFrame >= 10; }; // 9 never comes
    std::uint64_t frame = 0;
    bool held = false;
    for (gameFrame = 1; gameFrame <= 10 + ScriptRunner::kMaxAwaitFrames + 5; ++gameFrame) {
        // A held frame is handed in again under the same number; the script's clock moves on only
        // after runFrame has returned true. The lambdas read gameFrame by reference, so they note
        // the real frame and not the script's.
        if (!held) ++frame;
        held = !script.runFrame(frame, a);
    }
    // Script frame 2 is held from game frame 2 to 10, and its quit runs in the very frame the
    // await ends. Script frame 3 starts at game frame 11 and is held for kMaxAwaitFrames frames,
    // so script frame 4 dumps at 12 + kMaxAwaitFrames.
    EXPECT_EQ(got, (std::vector<std::string>{"dump at 1", "quit at 10",
                                             "dump at " + std::to_string(11 + ScriptRunner::kMaxAwaitFrames + 1)}));
}

// A hold-until hands its path to the game, which stands still until the
// file is there, between the commands before and after it in the frame; one
// that gives up (no file) is logged and the script goes on.
TEST(ScriptRunner, HoldUntilStandsTheGameStillBetweenItsFramesCommands)
{
    ScriptRunner script;
    std::string error;
    ASSERT_TRUE(script.load("1 dump\n1 hold-until /tmp/there\n1 quit\n2 hold-until /tmp/never\n2 dump\n", error))
        << error;
    std::vector<std::string> got;
    ScriptRunner::Actions a;
    a.dump = [&] { got.push_back("dump"); };
    a.quit = [&] { got.push_back("quit"); };
    a.holdUntil = [&](const std::string& path) {
        got.push_back("hold until " + path);
        return path == "/tmp/there";
    };
    std::string log;
    const Orvane::Log::Sink old =
        Orvane::Log::setSink([&log](Orvane::LogLevel, const std::string& text) { log += text + "\n"; });
    // Unlike an await, a hold-until waits inside its callback, so runFrame returns true even for
    // frame 2, where the callback reports that no file came.
    EXPECT_TRUE(script.runFrame(1, a));
    EXPECT_TRUE(script.runFrame(2, a));
    // The sink writes to the local log by reference, so the old one goes back before log leaves
    // scope.
    Orvane::Log::setSink(old);
    EXPECT_EQ(got, (std::vector<std::string>{"dump", "hold until /tmp/there", "quit", "hold until /tmp/never",
                                             "dump"}));
    EXPECT_NE(log.find("script frame 2: no file came at /tmp/never"), std::string::npos) << log;
}

} // namespace ScriptRunnerTests
