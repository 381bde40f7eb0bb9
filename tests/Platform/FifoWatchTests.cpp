// The tests' FIFO watch itself: it names a FIFO a program was held on, and
// only that, also once its hang guard has passed on a slow machine, where a
// program may hold any of its FIFOs open without waiting on it.
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FifoWatch.h"
#include "support/TempFolder.h"

namespace FifoWatchTests {

namespace {

enum class Child { ReaderInOpen, WriterInOpen, OpenWithoutBlockingThenHang };

// What the child does with the FIFO; it says on `ready` once it has opened
// it without blocking (the other two only get that far once let go).
[[noreturn]] void runChild(Child what, const std::string& fifo, int ready)
{
    switch (what) {
    case Child::ReaderInOpen: {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char byte = 0;
        _exit(fd >= 0 && ::read(fd, &byte, 1) == 0 ? 0 : 1);
    }
    case Child::WriterInOpen: {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        _exit(fd >= 0 && ::write(fd, "bytes", 5) == 5 ? 0 : 1);
    }
    case Child::OpenWithoutBlockingThenHang: {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0 || ::write(ready, "x", 1) != 1) _exit(1);
        for (;;) ::pause();
    }
    }
    _exit(1);
}

} // namespace

TEST(FifoWatch, NamesWhatAProgramIsHeldOnAndPastItsGuardNothingItMerelyHasOpen)
{
    struct Case {
        const char* name;
        Child child;
        int guardSeconds;
        std::vector<std::string> held; // "fifo" stands for the FIFO's path
        bool killed;
    };
    const std::vector<Case> cases = {
        {"a reader held in open()", Child::ReaderInOpen, 300, {"fifo"}, false},
        {"a writer held in open()", Child::WriterInOpen, 300, {"a writer"}, false},
        // The guard passes while the program holds the FIFO without waiting
        // on it: let go and, past twice the guard, killed, but not named.
        {"a FIFO open without blocking past the guard", Child::OpenWithoutBlockingThenHang, 1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        const std::string fifo = folder.file("state.bin");
        ASSERT_TRUE(TestSupport::FifoWatch::make(fifo));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) runChild(c.child, fifo, ready[1]);
        ::close(ready[1]);
        if (c.child == Child::OpenWithoutBlockingThenHang) {
            // The FIFO is open before the watch first looks.
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        ::close(ready[0]);
        TestSupport::FifoWatch watch({fifo}, pid, c.guardSeconds);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        std::vector<std::string> expected;
        for (const std::string& name : c.held) expected.push_back(name == "fifo" ? fifo : name);
        EXPECT_EQ(watch.stop(), expected);
        if (c.killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a hang still ends";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "let go, it read or wrote";
        }
    }
}

} // namespace FifoWatchTests
