/*
 * Checks how command line arguments become the settings of a run, and which ones are refused. The
 * tests pass only the switches to a small helper, which completes the argument list and calls the
 * real parser; they then read the public fields, or the error text after a refusal. Nearly every
 * parse gets a fresh options object, so values from one command line cannot hide a fault in the
 * next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/LaunchOptions.h"

namespace LaunchOptionsTests {

using Platform::LaunchOptions;

namespace {

bool parse(std::vector<const char*> args, LaunchOptions& options, std::string& error)
{
    // The parser expects the program's name first, as in main, so even an empty list gives a count
    // of 1. args is a copy, which leaves the caller's list unchanged.
    args.insert(args.begin(), "plonko3");
    return options.parse(static_cast<int>(args.size()), args.data(), error);
}

} // namespace

TEST(LaunchOptions, DefaultsRunInAWindowAtTwicePointSize)
{
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error)) << error;
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.pngFrame, 0);
    EXPECT_TRUE(o.pngPath.empty());
    EXPECT_TRUE(o.userFolder.empty());
    EXPECT_EQ(o.scale, 2.0f);
    EXPECT_FALSE(o.scaleGiven) << "the window left at the last start opens";
    EXPECT_FALSE(o.help);
}

TEST(LaunchOptions, ReadsEverySwitch)
{
    LaunchOptions o;
    std::string error;
    // --help does not cut the parse short: the values given before it are still stored and the
    // call succeeds.
    ASSERT_TRUE(parse({"--frames", "12", "--step", "0.02", "--png", "out.png", "--png-frame", "3", "--user-folder",
                       "/tmp/u", "--scale", "1.5", "--help"},
                      o, error))
        << error;
    EXPECT_EQ(o.frames, 12);
    EXPECT_DOUBLE_EQ(o.step, 0.02);
    EXPECT_EQ(o.pngPath, "out.png");
    EXPECT_EQ(o.pngFrame, 3);
    EXPECT_EQ(o.userFolder, "/tmp/u");
    EXPECT_EQ(o.scale, 1.5f);
    EXPECT_TRUE(o.scaleGiven);
    EXPECT_TRUE(o.help);
    EXPECT_NE(LaunchOptions::usage("plonko3").find("--png-frame"), std::string::npos);
}

TEST(LaunchOptions, PictureFrameDefaultsToTheLastFrame)
{
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--frames", "7", "--png", "p.png"}, o, error)) << error;
    EXPECT_EQ(o.pngFrame, 7);
    LaunchOptions windowed;
    ASSERT_TRUE(parse({"--png", "p.png"}, windowed, error)) << error;
    // Without --frames there is no last frame to take, so the picture comes from frame 1.
    EXPECT_EQ(windowed.pngFrame, 1);
}

TEST(LaunchOptions, RefusesBadSwitches)
{
    // Some values are bad only in company: picture frame 6 is past the 5 frames of its run, and a
    // step of 0.1 needs --frames. nan has its own case because every ordered comparison with it is
    // false, so simple tests for too small or too large would let it through.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-3"},
        {"--frames", "12x"},
        {"--frames", "99999999999"},
        {"--step", "0.1"},  // without --frames
        {"--frames", "5", "--step", "0"},
        {"--frames", "5", "--step", "nan"},
        {"--frames", "5", "--step", "2"},
        {"--png-frame", "2"},  // without --png
        {"--frames", "5", "--png", "p.png", "--png-frame", "6"},
        {"--png", ""},
        {"--user-folder", ""},
        {"--scale", "0"},
        {"--scale", "0.25"},
        {"--scale", "5"},
        {"--scale", "inf"},
    };
    for (const std::vector<const char*>& args : bad) {
        LaunchOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args.front() << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

TEST(LaunchOptions, ScriptedRunSwitchesMakeAFixedStepWithoutAFrameLimit)
{
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--fixed-dt", "0.02", "--script", "s.txt", "--dump-stack", "d.txt", "--open-url",
                       "plonko3://mycars", "--pick-image", "pics"},
                      o, error))
        << error;
    // --fixed-dt alone makes the step fixed while frames stays 0, unlike --step, which is refused
    // without --frames.
    EXPECT_TRUE(o.isFixedStep());
    EXPECT_EQ(o.frames, 0);
    EXPECT_DOUBLE_EQ(o.getStep(), 0.02);
    EXPECT_EQ(o.scriptPath, "s.txt");
    EXPECT_EQ(o.dumpStackPath, "d.txt");
    EXPECT_EQ(o.openURL, "plonko3://mycars");
    EXPECT_EQ(o.pickImage, "pics");
    for (const char* bad : {"0", "-1", "2", "x"}) {
        LaunchOptions b;
        EXPECT_FALSE(parse({"--fixed-dt", bad}, b, error)) << bad;
    }
    LaunchOptions windowed;
    ASSERT_TRUE(parse({}, windowed, error));
    EXPECT_FALSE(windowed.isFixedStep());
}

} // namespace LaunchOptionsTests
