// The desktop's programs as the game starts them (xdg-open, xdg-email): a
// stand-in on a PATH of the test's own writes down what it was given and
// what it holds, then ends or stays.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/LinuxSystemServices.h"
#include "support/TempFolder.h"

namespace LinuxSystemServicesTests {
namespace {

class Spawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* path = std::getenv("PATH")) mPath = path;
    }
    void TearDown() override { setenv("PATH", mPath.c_str(), 1); }

    // A stand-in that lists its descriptors, then runs the shell's rest.
    void install(const std::string& name, const std::string& rest)
    {
        const std::string path =
            bin.write(name, "#!/bin/sh\n/bin/ls -l /proc/$$/fd/ > '" + bin.file(name + ".fds") + "'\n" + rest + "\n");
        chmod(path.c_str(), 0755);
        setenv("PATH", bin.path().c_str(), 1);
    }

    TestSupport::TempFolder bin;
    std::string mPath;
};

TEST_F(Spawn, TheProgramsAnswerCountsAndItGetsOnlyTheStandardStreams)
{
    // A descriptor of the game's that is not closed on exec, as a library's may be.
    const std::string marker = bin.write("held-by-the-game", "");
    const int leaky = open(marker.c_str(), O_RDONLY);
    ASSERT_GE(leaky, 3);
    struct Case {
        const char* rest;
        bool answer;
    };
    for (const Case& c : {Case{"exit 0", true}, Case{"exit 4", false}}) {
        SCOPED_TRACE(c.rest);
        install("xdg-open", c.rest);
        EXPECT_EQ(Platform::LinuxSystemServices::spawn({"xdg-open", "https://example.org/"}), c.answer);
        const std::string held = TestSupport::readFileBytes(bin.file("xdg-open.fds"));
        EXPECT_NE(held.find("xdg-open"), std::string::npos) << "the shell's own script: " << held;
        EXPECT_EQ(held.find("held-by-the-game"), std::string::npos) << held;
    }
    close(leaky);
    setenv("PATH", mPath.c_str(), 1);
    EXPECT_FALSE(Platform::LinuxSystemServices::spawn({"no-such-program-of-ours"}));
}

TEST_F(Spawn, AProgramThatStaysRunningIsTakenAsStartedWithoutHoldingTheGame)
{
    // As xdg-open running a browser itself where no desktop hands it on.
    install("xdg-open", "exec /bin/sleep 20 </dev/null >/dev/null 2>&1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Platform::LinuxSystemServices::spawn({"xdg-open", "https://example.org/"}));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, Platform::LinuxSystemServices::kSpawnAnswerTime + std::chrono::seconds(5));
}

} // namespace
} // namespace LinuxSystemServicesTests
