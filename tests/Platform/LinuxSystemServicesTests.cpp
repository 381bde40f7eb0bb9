// The desktop's programs as the game starts them (xdg-open, xdg-email): a
// stand-in on a PATH of the test's own writes down what it was given and
// what it holds, then ends as the case says. The game never waits for it:
// its end reaches the main thread through the queue, and its output the log.
// And the desktop's pictures folder, read from user-dirs.dirs as the picture
// chooser reads it.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ChildProcess.h"
#include "Platform/DesktopFolders.h"
#include "Platform/LinuxSystemServices.h"
#include "Platform/MainThreadQueue.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace LinuxSystemServicesTests {
namespace {

using Platform::ProgramFailure;
using Kind = Platform::ProgramFailure::Kind;

// Only a hang reaches it.
constexpr std::chrono::seconds kHangGuard{120};

using TestSupport::ScopedEnv;

// What descriptor fd refers to in a listing of ls -l /proc/PID/fd/.
std::string targetOf(const std::string& listing, int fd)
{
    const std::string key = " " + std::to_string(fd) + " -> ";
    const std::size_t at = listing.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return listing.substr(from, listing.find('\n', from) - from);
}

std::string ownTarget(int fd)
{
    char target[512];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

class Programs : public ::testing::Test {
protected:
    // A stand-in that lists its descriptors, then runs the shell's rest.
    void install(const std::string& name, const std::string& rest)
    {
        const std::string path =
            bin.write(name, "#!/bin/sh\n/bin/ls -l /proc/$$/fd/ > '" + bin.file(name + ".fds") + "'\n" + rest + "\n");
        chmod(path.c_str(), 0755);
    }
    // Drains the queue as the main loop does until the condition holds.
    bool drainUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kHangGuard;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            queue.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    Platform::ProgramFailed recordInto(std::vector<ProgramFailure>& failures)
    {
        return [&failures](const ProgramFailure& f) { failures.push_back(f); };
    }

    TestSupport::TempFolder bin;
    ScopedEnv path{"PATH", bin.path()};
    Platform::MainThreadQueue queue;
    TestSupport::LogCapture log;
};

TEST_F(Programs, TheEndIsToldOnTheMainThreadTheOutputLoggedAndNoDescriptorOfTheGamesHeld)
{
    // A descriptor of the game's that is not closed on exec, as a library's may be.
    const std::string marker = bin.write("held-by-the-game", "");
    const int leaky = open(marker.c_str(), O_RDONLY);
    ASSERT_GE(leaky, 3);
    struct Case {
        const char* name;
        const char* rest;
        std::optional<Kind> kind;  // none: no failure
        int number;
    };
    const Case cases[] = {
        {"succeeds", "exit 0", std::nullopt, 0},
        {"fails", "exit 4", Kind::Failed, 4},
        {"is killed", "kill -TERM $$", Kind::Killed, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        install("xdg-open", std::string("echo 'to standard output'\necho 'to standard error' >&2\n") +
                                "printf 'a bell \\007 in a line'\n" + c.rest);
        Platform::LinuxSystemServices services(queue);
        std::vector<ProgramFailure> failures;
        const std::thread::id mainThread = std::this_thread::get_id();
        bool toldOnMain = true;
        ASSERT_TRUE(services.openURL("https://example.org/", [&](const ProgramFailure& f) {
            toldOnMain = std::this_thread::get_id() == mainThread;
            failures.push_back(f);
        }));
        ASSERT_TRUE(drainUntil([&] { return !failures.empty() || log.has("xdg-open finished"); }))
            << "the program's end never came\n"
            << log.text();
        if (c.kind) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].kind, *c.kind);
            EXPECT_EQ(failures[0].number, c.number);
            EXPECT_EQ(failures[0].program, "xdg-open");
            EXPECT_TRUE(toldOnMain);
        } else {
            EXPECT_TRUE(failures.empty());
        }
        // The last line has no newline and comes once the pipe ends, which may be after the end is told.
        ASSERT_TRUE(drainUntil([&] { return log.has("xdg-open: a bell ? in a line"); })) << log.text();
        EXPECT_TRUE(log.has("INFO xdg-open: to standard output\n")) << log.text();
        EXPECT_TRUE(log.has("INFO xdg-open: to standard error\n")) << log.text();

        const std::string held = TestSupport::readFileBytes(bin.file("xdg-open.fds"));
        EXPECT_NE(held.find("xdg-open"), std::string::npos) << "the shell's own script: " << held;
        EXPECT_EQ(held.find("held-by-the-game"), std::string::npos) << held;
        // Its errors go to the game's pipe, not to the game's own standard error.
        EXPECT_EQ(targetOf(held, 2).rfind("pipe:", 0), 0u) << held;
        EXPECT_NE(targetOf(held, 2), ownTarget(2)) << held;
    }
    close(leaky);
}

TEST_F(Programs, NothingStartedIsToldAtOnce)
{
    // Executable but no program: the kernel refuses to run it.
    const std::string noProgram = bin.write("xdg-email", "no interpreter line\n");
    chmod(noProgram.c_str(), 0755);
    // Not executable: not taken for the program.
    bin.write("xdg-open", "#!/bin/sh\nexit 0\n");
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        Kind kind;
    };
    const Case cases[] = {
        {"not on PATH", {"no-such-program-of-ours"}, Kind::Missing},
        {"not executable", {"xdg-open", "https://example.org/"}, Kind::Missing},
        {"no program", {"xdg-email", "--subject", "s"}, Kind::NotStarted},
    };
    Platform::LinuxSystemServices services(queue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProgramFailure> failures;
        EXPECT_FALSE(services.spawn(c.argv, recordInto(failures)));
        ASSERT_EQ(failures.size(), 1u) << "told before the return";
        EXPECT_EQ(failures[0].kind, c.kind);
        EXPECT_EQ(failures[0].program, c.argv.front());
    }
    std::vector<ProgramFailure> failures;
    EXPECT_FALSE(services.openURL("file:///etc/passwd", recordInto(failures)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, Kind::Refused);
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(Programs, AProgramIsNeverWaitedForAndItsLaterFailureIsStillTold)
{
    // As xdg-open trying one browser after another: it ends, failing, only
    // when the test lets it.
    const std::string release = bin.file("release");
    install("xdg-open",
            "while [ ! -e '" + release + "' ]; do /bin/sleep 0.05; done\necho 'no browser found' >&2\nexit 3");
    Platform::LinuxSystemServices services(queue);
    std::vector<ProgramFailure> failures;
    ASSERT_TRUE(services.openURL("https://example.org/", recordInto(failures)));
    // The call came back while the program waits for its release.
    ASSERT_TRUE(drainUntil([&] { return std::filesystem::exists(bin.file("xdg-open.fds")); })) << "it never ran";
    queue.drain();
    EXPECT_TRUE(failures.empty());

    bin.write("release", "");
    ASSERT_TRUE(drainUntil([&] { return !failures.empty(); })) << "the failure after the release was never told";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, Kind::Failed);
    EXPECT_EQ(failures[0].number, 3);
    ASSERT_TRUE(drainUntil([&] { return log.has("INFO xdg-open: no browser found\n"); })) << log.text();
}

TEST_F(Programs, OutputIsLoggedInBoundedLinesAndUpToABoundedCount)
{
    // A line too long for the log, then more lines than it takes of one program.
    install("xdg-open",
            "i=0\nline=x\nwhile [ $i -lt 11 ]; do line=$line$line; i=$((i + 1)); done\necho \"long $line\"\n"
            "i=0\nwhile [ $i -lt 300 ]; do echo \"line $i\"; i=$((i + 1)); done");
    Platform::LinuxSystemServices services(queue);
    ASSERT_TRUE(services.openURL("https://example.org/", {}));
    ASSERT_TRUE(drainUntil([&] { return log.has("more lines left out"); })) << log.text();
    const std::string text = log.text();
    EXPECT_EQ(text.find("long x"), std::string::npos) << "a line of 2 kB is left out";
    std::size_t logged = 0;
    const std::string line = "xdg-open: line ";
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++logged;
    EXPECT_EQ(logged, Platform::ChildProcess::kMaxLoggedLines);
    EXPECT_TRUE(log.has("xdg-open: " + std::to_string(300 - Platform::ChildProcess::kMaxLoggedLines + 1) +
                        " more lines left out"))
        << text;
}

// --- The pictures folder ------------------------------------------------------------

TEST(DesktopFolders, TheUserDirsFileIsReadAsTheDesktopReadsIt)
{
    const std::string home = "/home/ann";
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"under home", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n", "/home/ann/Photos"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pictures/ann\"\n", "/srv/pictures/ann"},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann"},
        {"spaces in the name", "XDG_PICTURES_DIR=\"$HOME/My Photos\"", "/home/ann/My Photos"},
        {"blanks around", "  XDG_PICTURES_DIR =\t\"$HOME/Bilder/\"\n", "/home/ann/Bilder"},
        {"among the others",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Photos\"\n"
         "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         "/home/ann/Photos"},
        {"the last one counts", "XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n", "/home/ann/New"},
        {"relative refused", "XDG_PICTURES_DIR=\"Photos\"\n", std::nullopt},
        {"unquoted refused", "XDG_PICTURES_DIR=$HOME/Photos\n", std::nullopt},
        {"another variable than HOME", "XDG_PICTURES_DIR=\"$HOMEPAGE/x\"\n", std::nullopt},
        {"a longer name", "XDG_PICTURES_DIRS=\"$HOME/Photos\"\n", std::nullopt},
        {"commented out", "# XDG_PICTURES_DIR=\"$HOME/Photos\"\n", std::nullopt},
        {"missing", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::DesktopFolders::parse(c.text, "PICTURES", home), c.folder);
    }
}

TEST(DesktopFolders, ThePicturesFolderComesFromTheConfigurationsFileElsePicturesInTheHome)
{
    TestSupport::TempFolder folder;
    const std::string home = folder.file("home");
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv configEnv("XDG_CONFIG_HOME", folder.file("config"));
    std::filesystem::create_directories(folder.file("config"));
    EXPECT_EQ(Platform::DesktopFolders::picturesFolder(), home + "/Pictures") << "no file";
    folder.write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
    EXPECT_EQ(Platform::DesktopFolders::picturesFolder(), home + "/Photos");
    {
        // A relative XDG_CONFIG_HOME is not one: ~/.config is read.
        ScopedEnv relative("XDG_CONFIG_HOME", "config");
        std::filesystem::create_directories(home + "/.config");
        folder.write("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/elsewhere\"\n");
        EXPECT_EQ(Platform::DesktopFolders::picturesFolder(), "/elsewhere");
    }
}

} // namespace
} // namespace LinuxSystemServicesTests
