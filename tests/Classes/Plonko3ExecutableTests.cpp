// Runs the built game headless (offscreen driver) and reads its picture back
// with an independent PNG decoder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/WaitFor.h"

extern char** environ;

namespace Plonko3ExecutableTests {

namespace fs = std::filesystem;

namespace {

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();

std::vector<std::string> readLines(FILE* pipe)
{
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "W H", "distinct N", then "R G B" for each point.
std::vector<std::string> decodePng(const fs::path& png, const std::string& points)
{
    const fs::path script = fs::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "Platform" / "png_pixels.py";
    FILE* pipe = popen(("python3 '" + script.string() + "' '" + png.string() + "' " + points).c_str(), "r");
    if (pipe == nullptr) return {};
    std::vector<std::string> lines = readLines(pipe);
    pclose(pipe);
    return lines;
}

class Plonko3Executable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable << " is built with the tests";
        dir = fs::temp_directory_path() /
              ("plonko3_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Mesa's driver leaks at exit in ways the leak checker of a sanitised build reports.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exit code of the run; its output in lines.
    int run(const std::string& switches, std::vector<std::string>& lines)
    {
        FILE* pipe = popen(("'" + kExecutable + "' " + switches + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return -1;
        lines = readLines(pipe);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
};

} // namespace

TEST_F(Plonko3Executable, FixedStepRunWritesAPictureOfTheWindowSize)
{
    struct Case {
        const char* scale;
        int width;
        int height;
    };
    for (const Case& c : {Case{"", 960, 640}, Case{"--scale 1", 480, 320}}) {
        const fs::path png = dir / "frame.png";
        const fs::path user = dir / "user" / "nested";
        std::vector<std::string> out;
        ASSERT_EQ(run("--frames 5 --png-frame 4 --png '" + png.string() + "' --user-folder '" + user.string() + "' " +
                          c.scale,
                      out),
                  0)
            << ::testing::PrintToString(out);
        EXPECT_TRUE(fs::is_directory(user));

        const std::string last = std::to_string(c.width - 1) + "," + std::to_string(c.height - 1);
        const std::vector<std::string> decoded = decodePng(png, "0,0 " + last);
        ASSERT_EQ(decoded.size(), 4u) << ::testing::PrintToString(decoded);
        EXPECT_EQ(decoded[0], std::to_string(c.width) + " " + std::to_string(c.height));
        EXPECT_NE(decoded[1], "distinct 1") << "the splash is drawn over the white of the first tick";
        EXPECT_EQ(decoded[2], "244 239 226") << "the splash picture's paper, upright: its top left corner";
        fs::remove(png);
    }
}

// A window resized while the game runs (as a player or the window manager
// resizes it) is drawn at its own pixels: its picture, between bars where
// its shape is not the game's, is the very picture of a window opened at
// that picture's size, pixel for pixel, not the first size's stretched.
TEST_F(Plonko3Executable, AResizedWindowDrawsThePictureOfAWindowOpenedAtItsSize)
{
    struct Case {
        const char* resizedTo;
        const char* openedScale;  // the scale that opens a window of the picture's size
        int width;
        int height;
    };
    for (const Case& c : {Case{"1200 800", "2.5", 1200, 800}, Case{"1000 900", "2.083333", 1000, 667},
                          Case{"700 1000", "1.458333", 700, 467}}) {
        SCOPED_TRACE(c.resizedTo);
        const fs::path script = dir / "resize.txt";
        std::FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "1 window %s\n", c.resizedTo);
        std::fclose(file);
        const fs::path resized = dir / "resized.png";
        const fs::path opened = dir / "opened.png";
        std::vector<std::string> out;
        ASSERT_EQ(run("--frames 30 --png '" + resized.string() + "' --script '" + script.string() +
                          "' --user-folder '" + (dir / "resized").string() + "'",
                      out),
                  0)
            << ::testing::PrintToString(out);
        ASSERT_EQ(run("--frames 30 --png '" + opened.string() + "' --scale " + c.openedScale + " --user-folder '" +
                          (dir / "opened").string() + "'",
                      out),
                  0)
            << ::testing::PrintToString(out);

        const std::vector<std::string> size = decodePng(resized, "");
        ASSERT_FALSE(size.empty());
        EXPECT_EQ(size[0], std::to_string(c.width) + " " + std::to_string(c.height));
        const std::string support = (fs::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "support").string();
        std::vector<std::string> differing;
        FILE* pipe = popen(("python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from pngdecode import decode; "
                            "a, b = decode(sys.argv[2]), decode(sys.argv[3]); "
                            "print(\"differ\" if a != b else \"same\")' '" +
                            support + "' '" + resized.string() + "' '" + opened.string() + "'")
                               .c_str(),
                           "r");
        ASSERT_NE(pipe, nullptr);
        differing = readLines(pipe);
        pclose(pipe);
        EXPECT_EQ(differing, std::vector<std::string>{"same"});
    }
}

TEST_F(Plonko3Executable, HelpListsTheSwitchesAndBadSwitchesAreRefused)
{
    std::vector<std::string> out;
    ASSERT_EQ(run("--help", out), 0);
    std::string all;
    for (const std::string& l : out) all += l + "\n";
    for (const char* s : {"--frames", "--step", "--png", "--png-frame", "--user-folder", "--scale"}) {
        EXPECT_NE(all.find(s), std::string::npos) << s;
    }
    EXPECT_EQ(run("--frames many", out), 2);
    EXPECT_EQ(run("--png-frame 3", out), 2);
    EXPECT_EQ(run("--frames 2 --png '" + (dir / "no" / "such" / "folder.png").string() + "' --user-folder '" +
                      dir.string() + "'",
                  out),
              1)
        << "a picture that cannot be written is a failure";
}

TEST_F(Plonko3Executable, ClosingTheWindowEndsTheGameCleanly)
{
    // The window system turns a termination request into the same quit event
    // as closing the window.
    const fs::path png = dir / "first.png";
    const std::string pngArg = png.string();
    const std::string userArg = (dir / "user").string();
    std::vector<const char*> argv = {kExecutable.c_str(), "--png", pngArg.c_str(), "--user-folder", userArg.c_str(),
                                     nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kExecutable.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);

    // Running its frame loop once the first frame's picture is there.
    EXPECT_TRUE(TestSupport::waitFor([&] { return fs::exists(png); }, "the first frame's picture"));
    kill(pid, SIGTERM);

    int status = 0;
    if (!TestSupport::waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the game's end")) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not end after the quit request";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a first start tells when the machine lacks something: one plain line
// each, and it stops only where going on makes no sense.
TEST_F(Plonko3Executable, AMissingDisplayOrSoundDeviceIsNamedOnce)
{
    struct Case {
        const char* environment; // set for this run only
        const char* switches;
        int exitCode;
        const char* said;
    };
    const std::string user = " --user-folder '" + (dir / "user").string() + "'";
    const Case cases[] = {
        // No screen and nothing asked of the offscreen driver: no window nobody sees.
        // (A machine whose console SDL can drive would open a window: the timeout ends that run.)
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 300", "", 1, "no display was found"},
        // No sound device: the game carries on without sound.
        {"env PLONKO_LOG_LEVEL=warning SDL_AUDIODRIVER=no-such-driver", "--frames 30", 0,
         "no sound: the SDL audio device did not open"},
    };
    for (const Case& c : cases) {
        const std::string command = std::string(c.environment) + " '" + kExecutable + "' " + c.switches + user;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        const std::vector<std::string> out = readLines(pipe);
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << c.said;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << ::testing::PrintToString(out);
        int said = 0;
        for (const std::string& line : out) {
            said += line.find(c.said) != std::string::npos;
            EXPECT_EQ(line.find("FMOD"), std::string::npos) << line;
            EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << line;
        }
        EXPECT_EQ(said, 1) << ::testing::PrintToString(out);
    }
}

} // namespace Plonko3ExecutableTests
