// The queue of lines for the desktop helper, over a socket pair whose other
// end the test reads (or does not): lines arrive whole and in order however
// the socket cuts them, a keyed line replaces the one still waiting, the byte
// bound holds, and a reader that takes nothing is noticed after the stall time.
#include <cerrno>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/HelperOutbox.h"

namespace platform {
namespace HelperOutboxTests {
namespace {

using Platform::HelperOutbox;
using Clock = HelperOutbox::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const Clock::time_point t0 = Clock::time_point() + seconds(1000);

// A socket pair with a small send buffer, so that big lines go out in pieces.
class Channel {
public:
    Channel()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, mFds), 0);
        const int size = 4096;
        EXPECT_EQ(setsockopt(mFds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size), 0);
    }
    ~Channel()
    {
        closeReader();
        close(mFds[0]);
    }
    int writer() const { return mFds[0]; }
    void closeReader()
    {
        if (mFds[1] >= 0) close(mFds[1]);
        mFds[1] = -1;
    }
    // What the other end can read now.
    std::string take()
    {
        std::string got;
        char buffer[65536];
        while (true) {
            const ssize_t n = recv(mFds[1], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int mFds[2] = {-1, -1};
};

// Flushes and reads until nothing waits; what arrived.
std::string drain(HelperOutbox& outbox, Channel& channel)
{
    std::string got;
    for (int i = 0; i < 100000 && !outbox.empty(); ++i) {
        EXPECT_TRUE(outbox.flush(channel.writer(), t0));
        got += channel.take();
    }
    EXPECT_TRUE(outbox.empty());
    return got + channel.take();
}

TEST(HelperOutbox, LinesArriveWholeAndInOrderThroughPartialWrites)
{
    Channel channel;
    HelperOutbox outbox(1u << 20, seconds(3));
    const std::vector<std::string> lines = {std::string(100000, 'a') + "\n", "small\n",
                                            std::string(50000, 'b') + "\n", "last\n"};
    std::string all;
    for (const std::string& line : lines) {
        ASSERT_TRUE(outbox.push(line, t0));
        all += line;
    }
    EXPECT_EQ(outbox.bytes(), all.size());
    ASSERT_TRUE(outbox.flush(channel.writer(), t0));
    ASSERT_FALSE(outbox.empty()) << "the socket took only part";
    EXPECT_LT(outbox.bytes(), all.size()) << "but something";
    const std::size_t waiting = outbox.bytes();
    // Nothing read: the next flush takes nothing and says so without failing.
    ASSERT_TRUE(outbox.flush(channel.writer(), t0));
    std::string got = channel.take();
    EXPECT_EQ(got.size(), all.size() - waiting);
    got += drain(outbox, channel);
    EXPECT_EQ(got, all);
    EXPECT_EQ(outbox.bytes(), 0u);
}

TEST(HelperOutbox, AKeyedLineReplacesTheWaitingOneButNotOneHalfWritten)
{
    const std::string bigWindow = "window " + std::string(60000, '1') + "\n";
    struct Step {
        const char* key;  // nullptr: a flush and a read
        std::string line;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"replaced where it waited", {{"window", "window 1\n"}, {"", "open\n"}, {"window", "window 2\n"}},
         "window 2\nopen\n"},
        {"many moves, one line", {{"window", "window 1\n"}, {"window", "window 2\n"}, {"window", "window 3\n"}},
         "window 3\n"},
        {"unkeyed lines all go", {{"", "close\n"}, {"", "close\n"}}, "close\nclose\n"},
        {"other keys stay", {{"a", "a 1\n"}, {"b", "b 1\n"}, {"a", "a 2\n"}}, "a 2\nb 1\n"},
        {"half written: the next one follows it", {{"window", bigWindow}, {nullptr, ""}, {"window", "window 2\n"}},
         bigWindow + "window 2\n"},
        {"written: the next one is sent", {{"window", "window 1\n"}, {nullptr, ""}, {"window", "window 2\n"}},
         "window 1\nwindow 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        HelperOutbox outbox(1u << 20, seconds(3));
        std::string got;
        for (const Step& step : c.steps) {
            if (step.key == nullptr) {
                ASSERT_TRUE(outbox.flush(channel.writer(), t0));
                got += channel.take();
            } else {
                ASSERT_TRUE(outbox.push(step.line, t0, step.key));
            }
        }
        got += drain(outbox, channel);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(HelperOutbox, TheByteBoundRefusesALineAndKeepsWhatWaits)
{
    Channel channel;
    HelperOutbox outbox(100, seconds(3));
    EXPECT_TRUE(outbox.push(std::string(60, 'a'), t0));
    EXPECT_FALSE(outbox.push(std::string(50, 'b'), t0));
    EXPECT_EQ(outbox.bytes(), 60u);
    EXPECT_TRUE(outbox.push(std::string(30, 'w'), t0, "window"));
    EXPECT_FALSE(outbox.push(std::string(45, 'x'), t0, "window")) << "a replacement counts too";
    EXPECT_EQ(outbox.bytes(), 90u);
    EXPECT_TRUE(outbox.push(std::string(40, 'y'), t0, "window"));
    EXPECT_EQ(outbox.bytes(), 100u);
    EXPECT_FALSE(outbox.push("z", t0));
    EXPECT_EQ(drain(outbox, channel), std::string(60, 'a') + std::string(40, 'y'));
}

TEST(HelperOutbox, LinesWaitingWithNothingTakenStallAfterTheStallTime)
{
    Channel channel;
    const auto stall = seconds(3);
    HelperOutbox outbox(1u << 20, stall);
    EXPECT_FALSE(outbox.stalled(t0 + seconds(100))) << "nothing waits";

    // More than the socket holds, and nobody reads.
    ASSERT_TRUE(outbox.push(std::string(200000, 'a') + "\n", t0));
    ASSERT_TRUE(outbox.flush(channel.writer(), t0));
    ASSERT_FALSE(outbox.empty());
    ASSERT_TRUE(outbox.flush(channel.writer(), t0 + seconds(2)));
    EXPECT_FALSE(outbox.stalled(t0 + stall - milliseconds(1)));
    EXPECT_EQ(outbox.untilStall(t0 + seconds(1)), stall - seconds(1));
    EXPECT_TRUE(outbox.stalled(t0 + stall)) << "no byte went out since the first flush";
    EXPECT_EQ(outbox.untilStall(t0 + stall + seconds(1)), Clock::duration::zero());

    // The reader takes some: the wait starts again from that flush.
    const Clock::time_point t1 = t0 + seconds(5);
    EXPECT_FALSE(channel.take().empty());
    ASSERT_TRUE(outbox.flush(channel.writer(), t1));
    EXPECT_FALSE(outbox.stalled(t1 + stall - milliseconds(1)));
    EXPECT_TRUE(outbox.stalled(t1 + stall));

    // Emptied, then a line long after: its wait starts when it is queued.
    drain(outbox, channel);
    const Clock::time_point t2 = t1 + seconds(60);
    EXPECT_FALSE(outbox.stalled(t2));
    ASSERT_TRUE(outbox.push("late\n", t2));
    EXPECT_FALSE(outbox.stalled(t2 + stall - milliseconds(1)));
    EXPECT_TRUE(outbox.stalled(t2 + stall));
}

TEST(HelperOutbox, AReaderThatIsGoneFailsTheFlushWithoutASignal)
{
    Channel channel;
    HelperOutbox outbox(1u << 20, seconds(3));
    channel.closeReader();
    ASSERT_TRUE(outbox.push("window 1 2 3 4 5\n", t0));
    // A SIGPIPE would end this test program here.
    EXPECT_FALSE(outbox.flush(channel.writer(), t0));
    EXPECT_FALSE(outbox.empty());
}

} // namespace
} // namespace HelperOutboxTests
} // namespace platform
