// The keep-alive traffic on a fake clock, its threads against the loopback
// peer, and the counts the backend calls report to it.
#include <thread>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "Platform/FakeClock.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/TimerQueue.h"
#include "Vexo/Network/VexoDownloadHelper.h"

namespace DownloadHelperTests {

using BackendTestSupport::BackendFixture;
using BackendTestSupport::pumpUntil;

namespace {

// Runs a helper on a fake clock, with its timers, main queue, permission and network status
// supplied from here. The helper's callbacks hold `this` and its environment points at members, so
// a helper must not outlive the fixture; the tests keep it as a local variable.
class KeepAlive : public BackendFixture {
protected:
    std::unique_ptr<VexoDownloadHelper> makeHelper(const std::string& trafficHost = std::string())
    {
        VexoDownloadHelper::Environment e;
        e.timers = &timers;
        e.mainQueue = &queue;
        // Read through the fixture at each call, so a later change of `allowed` or `networkStatus`
        // is seen by a helper that already exists.
        e.allowed = [this] { return allowed; };
        e.networkStatus = [this] { return networkStatus; };
        e.trafficHost = trafficHost;
        return std::make_unique<VexoDownloadHelper>(e);
    }

    // The main loop's order: queued work, then due timers.
    void runMainLoop()
    {
        queue.drain();
        timers.runDue();
        // Drained again so that work queued by a timer runs in this step and not half a second
        // later in simulate().
        queue.drain();
    }

    // Transfers as (start, end) seconds; the helper's state every half second.
    std::vector<std::pair<double, VexoDownloadHelper::State>> simulate(VexoDownloadHelper& helper,
        const std::vector<std::pair<double, double>>& transfers, double until)
    {
        std::vector<std::pair<double, VexoDownloadHelper::State>> states;
        // Halves are exact in binary, so the == comparisons below are reliable, but a transfer
        // time that isn't a multiple of 0.5 would never match and its count would not change.
        for (double t = 0.0; t <= until; t += 0.5) {
            clock.set(clock.fromSeconds(t));
            for (const auto& [start, end] : transfers) {
                if (start == t) helper.incrementDownloadCount();
                if (end == t) helper.decrementDownloadCount();
            }
            // The loop runs after the counts have changed and before the state is noted, so the
            // entry for t already shows the effect of a start or end at t.
            runMainLoop();
            states.emplace_back(t, helper.helperState());
        }
        return states;
    }

    // Gives the first time strictly later than `after`, or -1 if the state doesn't occur. The
    // default of -1 lets t = 0 count.
    static double firstTimeIn(const std::vector<std::pair<double, VexoDownloadHelper::State>>& states,
                              VexoDownloadHelper::State state, double after = -1.0)
    {
        for (const auto& [t, s] : states) {
            if (t > after && s == state) return t;
        }
        return -1.0;
    }

    // Must stay above `timers`, which is constructed from it: members are built in the order of
    // their declaration.
    Platform::FakeClock clock{0, Platform::Clock::TimeBase{1, 1}};
    Platform::TimerQueue timers{clock};
    Platform::MainThreadQueue queue;
    bool allowed = true;
    // 2 stands for Wi-Fi; the cases below use 1 for a mobile network and 0 for none.
    int networkStatus = 2;
};

} // namespace

TEST_F(KeepAlive, TrafficStartsFiveSecondsAfterTheLastStartAndStopsWithTheLastEnd)
{
    auto helper = makeHelper();
    // Each start sets the five seconds going anew: the starts at 0, 2 and 4 give 4 + 5 = 9, not 5.
    // The ends at 20 and 22 leave transfers open, so the traffic goes on until the last one ends
    // at 24.
    const auto states = simulate(*helper, {{0.0, 20.0}, {2.0, 22.0}, {4.0, 24.0}}, 26.0);
    EXPECT_EQ(firstTimeIn(states, VexoDownloadHelper::Armed), 0.0);
    EXPECT_EQ(firstTimeIn(states, VexoDownloadHelper::Running), 9.0);
    EXPECT_EQ(firstTimeIn(states, VexoDownloadHelper::Idle, 9.0), 24.0);
    EXPECT_EQ(helper->threadCount(), 0u);
    EXPECT_EQ(helper->downloadCount(), 0);
}

TEST_F(KeepAlive, NothingStartsWhenNotAllowedNotOnWifiOrForShortTransfers)
{
    struct Case {
        const char* name;
        bool allowed;
        int networkStatus;
        std::vector<std::pair<double, double>> transfers;
    };
    // The first three transfers last 20 seconds, so only the permission or the network can hold
    // the traffic back. In the last row the start at 2 moves the time to 7, and both transfers are
    // over at 6.5.
    const Case cases[] = {
        {"the user default is not set", false, 2, {{0.0, 20.0}}},
        {"on a mobile network", true, 1, {{0.0, 20.0}}},
        {"no network", true, 0, {{0.0, 20.0}}},
        {"a call within 5 seconds", true, 2, {{0.0, 4.5}}},
        {"calls that overlap but end in time", true, 2, {{0.0, 3.0}, {2.0, 6.5}}},
    };
    for (const Case& c : cases) {
        allowed = c.allowed;
        networkStatus = c.networkStatus;
        auto helper = makeHelper();
        const auto states = simulate(*helper, c.transfers, 30.0);
        EXPECT_EQ(firstTimeIn(states, VexoDownloadHelper::Running), -1.0) << c.name;
        EXPECT_EQ(states.back().second, VexoDownloadHelper::Idle) << c.name;
        // An armed timer has to be taken out when the last transfer ends, not merely ignored when
        // it falls due.
        EXPECT_EQ(timers.size(), 0u) << c.name;
    }
}

TEST_F(KeepAlive, TheCountNeverGoesBelowZero)
{
    auto helper = makeHelper();
    // An end without a start is dropped. Were it kept as -1, the next start would bring the count
    // to 0 and the transfer would go unnoticed.
    helper->decrementDownloadCount();
    EXPECT_EQ(helper->downloadCount(), 0);
    helper->incrementDownloadCount();
    EXPECT_EQ(helper->downloadCount(), 1);
}

TEST_F(KeepAlive, TrafficThreadsSendAtMostTwoHeadRequestsASecondUntilStopped)
{
    auto helper = makeHelper(peer->webHost());
    helper->incrementDownloadCount();
    // Run once before the clock moves, so that a timer set from queued work counts its five
    // seconds from 0.
    runMainLoop();
    clock.advance(5.0);
    runMainLoop();
    ASSERT_EQ(helper->helperState(), VexoDownloadHelper::Running);
    EXPECT_EQ(helper->threadCount(), 2u);
    const auto started = std::chrono::steady_clock::now();
    // Both threads' first rounds go at once; a loaded machine may take a while
    // to run them, so they are waited for, not assumed.
    const auto guard = started + std::chrono::seconds(120);
    while (helper->pingsSent() < 2 && std::chrono::steady_clock::now() < guard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(helper->pingsSent(), 2u) << "the threads' first rounds never came";
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    helper->decrementDownloadCount();
    runMainLoop();
    // Taken after the stop, so it covers the whole time in which the threads could send. The upper
    // bound below grows with it and holds on a slow machine too.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(helper->helperState(), VexoDownloadHelper::Idle);
    EXPECT_EQ(helper->threadCount(), 0u);

    // Every thread has ended: nothing more is sent.
    const std::uint64_t sent = helper->pingsSent();
    // Longer than the half second between rounds, so a thread still alive would send again and
    // change the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(helper->pingsSent(), sent);
    EXPECT_GE(sent, 2u);
    // Two threads, a round each half second, the first round at once.
    EXPECT_LE(static_cast<double>(sent), 2.0 * (2.0 * seconds + 1.0));

    const auto log = peer->log();
    EXPECT_GE(log.size(), 1u);
    // A request can be counted and yet be cut off before the peer notes it, so the log may be
    // shorter than the count but not longer.
    EXPECT_LE(log.size(), sent);
    for (const auto& r : log) {
        EXPECT_EQ(r.method, "HEAD");
        EXPECT_EQ(r.path.compare(0, 9, "/network/"), 0) << r.path;
        // "/network/" has 9 characters, and stoi stops at the dot: "/network/7.gif" gives 7.
        const int n = std::stoi(r.path.substr(9));
        EXPECT_TRUE(n >= 1 && n <= 10) << r.path;
        EXPECT_EQ(r.path.substr(r.path.size() - 4), ".gif");
    }
}

TEST_F(KeepAlive, BackendCallsAreCountedAndACancelGivesItsShareBack)
{
    auto helper = makeHelper();
    // The backend calls report to the shared helper, here a bare pointer to a local object.
    VexoDownloadHelper::setShared(helper.get());
    auto c = VexoBackendConnectionManager::sharedBackendConnectionManager().defaultConnection();
    // The delay holds the call open long enough for its count of 1 to be seen.
    peer->answer("api", "delay=0.3");
    auto call = c->callRemoteMethod("a");
    call->ignoreReturn();
    EXPECT_EQ(helper->downloadCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return call->hasResponse(); }));
    EXPECT_EQ(helper->downloadCount(), 0);

    peer->answer("api", "delay=0.5");
    auto cancelled = c->callRemoteMethod("b");
    // Each ignoreReturn() sends the call, so two of them count twice. The single cancel() below
    // must give back both shares, not just one.
    cancelled->ignoreReturn();
    cancelled->ignoreReturn();
    EXPECT_EQ(helper->downloadCount(), 2);
    EXPECT_EQ(VexoBackendResponse::inFlightCount(), 2);
    cancelled->cancel();
    EXPECT_EQ(helper->downloadCount(), 0);
    EXPECT_EQ(VexoBackendResponse::inFlightCount(), 0);

    call->fetchResponseSyncronously();
    EXPECT_EQ(helper->downloadCount(), 0);
    // Cleared before `helper` is destroyed at the end of the test, or later calls would report to
    // a dead object.
    VexoDownloadHelper::setShared(nullptr);
}

} // namespace DownloadHelperTests
