// The built game, headless, started with recordings in CustomSounds/ that it
// never made (put there by hand or by an older build): sounds that decode to
// far more than they weigh, a link, a folder, a FIFO and a damaged file in a
// recording's place. It reaches the main menu and plays a level within the
// memory of a start without them, names each refused file, and keeps every
// file of the folder, the player's own recording among them.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Platform/AudioTestFiles.h"
#include "support/FifoWatch.h"
#include "support/ScriptedGame.h"
#include "support/TempFolder.h"

namespace CustomSoundStartTests {
namespace {

namespace fs = std::filesystem;

const std::string kExecutable = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// A run is ended when its memory grows past this much over the start without
// the recordings (each of the sounds below would take 512 MB decoded), or
// when it has not ended after the guard.
constexpr long kMemoryLimitKb = 512 * 1024;
constexpr int kGuardSeconds = 600;

struct GameRun {
    int exitCode = -1;  // -1 when the game did not exit by itself
    long peakKb = 0;    // the most resident memory it had
    bool stopped = false;  // ended by the memory limit or the hang guard
    std::vector<std::string> held;  // what a FIFO held in open()
    std::string out;
    std::string stack;
};

class CustomSoundStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kExecutable)) << kExecutable;
        TestSupport::useHeadlessGameEnvironment();
    }

    // Runs the game on a script, ended when its resident memory passes
    // limitKb (0: no limit), with the FIFOs below the user folder watched.
    GameRun run(const std::string& script, const std::vector<std::string>& args, long limitKb,
                const std::vector<std::string>& fifos = {})
    {
        const TestSupport::ScriptedRunFiles files(dir.path());
        GameRun result;
        const pid_t pid = files.start(kExecutable, script, user.string(), args);
        EXPECT_GT(pid, 0);
        if (pid <= 0) return result;

        std::vector<std::string> fifoPaths;
        for (const std::string& relative : fifos) fifoPaths.push_back((user / relative).string());
        TestSupport::FifoWatch watch(fifoPaths, pid);
        // The child's memory, read while it runs; the child is reaped only
        // once the watch has ended, so that its id cannot be another's.
        std::atomic<bool> ended{false};
        std::atomic<bool> stopped{false};
        std::thread limit([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
            while (!ended) {
                if ((limitKb > 0 && residentKb(pid) > limitKb) || std::chrono::steady_clock::now() > deadline) {
                    stopped = true;
                    ::kill(pid, SIGKILL);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        ended = true;
        limit.join();
        result.held = watch.stop();
        int status = 0;
        struct rusage usage {};
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.peakKb = usage.ru_maxrss;
        result.stopped = stopped;
        result.out = files.printed();
        result.stack = files.dumped();
        return result;
    }

    // VmRSS of a running process in kB; 0 when it cannot be read.
    static long residentKb(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        }
        return 0;
    }

    std::string sounds(const std::string& name) const { return (user / "CustomSounds" / name).string(); }

    TestSupport::TempFolder dir;
    fs::path user = fs::path(dir.path()) / "u";
};

TEST_F(CustomSoundStart, RecordingsThatDecodeToFarMoreThanTheyWeighLeaveTheStartAndPlayAsTheyWere)
{
    // A first launch shows the story tour; the menu's Play starts the first
    // level from the second launch on.
    const GameRun first = run("", {"--frames", "5"}, 0);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::string script = "120 dump\n130 touch-down 0 240 142\n132 touch-up 0 240 142\n600 dump\n";
    const std::string stack = "frame 120: [0]\nframe 600: [3]\nexit: [3]\n";
    const GameRun usual = run(script, {"--frames", "610"}, 0);
    ASSERT_EQ(usual.exitCode, 0) << usual.out;
    ASSERT_EQ(usual.stack, stack) << usual.out;
    // The next start begins at the menu again, not in the level quit.
    for (const char* suspended : {"restore.bin", "restore_replay.bin"}) fs::remove(user / suspended);

    // 12 minutes of eight silent channels: 270 kB of FLAC, 512 MB decoded.
    const std::string bomb = (fs::path(dir.path()) / "bomb.flac").string();
    ASSERT_TRUE(AudioTest::writeSilence(bomb, 44100, 8, 1 << 25));
    // Six minutes of stereo at 48 kHz written as a stream, whose header does
    // not know its length: 64 MB decoded.
    const std::string stream = (fs::path(dir.path()) / "stream.flac").string();
    ASSERT_TRUE(AudioTest::writeSilence(stream, 48000, 2, 1 << 24, true));
    // The player's own recording, as the recorder makes it.
    AudioTest::writeWav(sounds("custom_hit0.wav"), 22050, 1, 16,
                        AudioTest::makeSamples(3 * 22050, [](int i) { return (i * 37) % 60000 - 30000; }));
    fs::create_symlink(bomb, sounds("custom_hit1.wav"));
    fs::create_directory(sounds("custom_hit2.wav"));
    ASSERT_TRUE(TestSupport::FifoWatch::make(sounds("custom_hit3.wav")));
    std::ofstream(sounds("custom_hit4.wav")) << "RIFF, then nothing of a sound";
    fs::copy_file(stream, sounds("custom_win0.wav"));
    for (const char* name : {"custom_lose0.wav", "custom_inflate0.wav", "custom_deflate0.wav",
                             "custom_balloon_inflate0.wav", "custom_balloon_deflate0.wav", "custom_get_pickup0.wav",
                             "custom_sproing0.wav"}) {
        fs::copy_file(bomb, sounds(name));
    }
    const std::string mine = TestSupport::readFileBytes(sounds("custom_hit0.wav"));
    const std::string bombBytes = TestSupport::readFileBytes(bomb);

    const GameRun start =
        run(script, {"--frames", "610"}, usual.peakKb + kMemoryLimitKb, {"CustomSounds/custom_hit3.wav"});
    ASSERT_FALSE(start.stopped) << "ended at " << start.peakKb / 1024 << " MB, or by the hang guard\n" << start.out;
    EXPECT_EQ(start.exitCode, 0) << start.out;
    EXPECT_EQ(start.held, std::vector<std::string>()) << start.out;
    EXPECT_EQ(start.stack, stack) << "the main menu, then the level" << start.out;
    EXPECT_LT(start.peakKb, usual.peakKb + 64 * 1024)
        << "kB at the peak, against " << usual.peakKb << " kB without the recordings";

    // Each refused one is named; the player's own is loaded.
    for (const char* name :
         {"custom_hit1.wav", "custom_hit2.wav", "custom_hit3.wav", "custom_hit4.wav", "custom_win0.wav",
          "custom_lose0.wav", "custom_inflate0.wav", "custom_deflate0.wav", "custom_balloon_inflate0.wav",
          "custom_balloon_deflate0.wav", "custom_get_pickup0.wav", "custom_sproing0.wav"}) {
        EXPECT_NE(start.out.find("loading sound {" + sounds(name) + "} -- ["), std::string::npos) << name;
    }
    EXPECT_EQ(start.out.find("loading sound {" + sounds("custom_hit0.wav") + "}"), std::string::npos) << start.out;
    EXPECT_NE(start.out.find("no recording of SPROING could be used; the game's own sound plays instead"),
              std::string::npos)
        << start.out;
    EXPECT_EQ(start.out.find("no recording of HIT"), std::string::npos) << start.out;

    // Nothing of the folder was moved, deleted or changed (compared whole,
    // not printed: the bytes run to hundreds of kB).
    EXPECT_TRUE(TestSupport::readFileBytes(sounds("custom_hit0.wav")) == mine) << "the player's recording";
    EXPECT_TRUE(fs::is_symlink(sounds("custom_hit1.wav")));
    EXPECT_TRUE(fs::is_directory(sounds("custom_hit2.wav")));
    EXPECT_TRUE(fs::is_fifo(sounds("custom_hit3.wav")));
    EXPECT_TRUE(TestSupport::readFileBytes(sounds("custom_hit4.wav")) == "RIFF, then nothing of a sound");
    EXPECT_TRUE(TestSupport::readFileBytes(sounds("custom_win0.wav")) == TestSupport::readFileBytes(stream));
    for (const char* name : {"custom_lose0.wav", "custom_inflate0.wav", "custom_deflate0.wav",
                             "custom_balloon_inflate0.wav", "custom_balloon_deflate0.wav", "custom_get_pickup0.wav",
                             "custom_sproing0.wav"}) {
        EXPECT_TRUE(TestSupport::readFileBytes(sounds(name)) == bombBytes) << name;
    }
}

} // namespace
} // namespace CustomSoundStartTests
