/*
 * Drives the main loop with a fake clock, so that frame pacing, stalls and shutdown are checked
 * without real waiting. The fixture joins one loop to a clock, a timer queue and a work queue,
 * while SDL's real event queue feeds it input. Tests attach display links, step the loop pass by
 * pass or let it run until a quit event, then compare tick counts or the order of entries in a
 * shared log.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/DisplayLink.h"
#include "Platform/FakeClock.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/TimerQueue.h"
#include "SdlEvents.h"

namespace MainLoopTests {

using Platform::DisplayLink;
using Platform::FakeClock;
using Platform::MainLoop;
using Platform::MainThreadQueue;
using Platform::TimerQueue;

namespace {

class Recorder : public Platform::EventHandler {
public:
    explicit Recorder(std::vector<std::string>& log) : mLog(log) {}
    void handleEvent(const SDL_Event& e) override { mLog.push_back("event" + std::to_string(e.type)); }
    std::vector<std::string>& mLog;
};

class MainLoopTest : public sdl_events::Queue {
protected:
    // The order of these members matters: the timers are built on the clock, and the loop on the
    // clock, timers and queue, so each must be constructed before its users and destroyed after
    // them.
    FakeClock clock{1000000000};
    TimerQueue timers{clock};
    MainThreadQueue queue;
    MainLoop loop{clock, timers, queue};
    std::vector<std::string> log;
};

} // namespace

TEST_F(MainLoopTest, PacedLinksTickAtTheRefreshRateTimesTheirInterval)
{
    int every = 0;
    int second = 0;
    DisplayLink a([&]() { ++every; });
    DisplayLink b([&]() { ++second; });
    b.setFrameInterval(2);
    b.setFrameInterval(0);  // ignored
    a.addToRunLoop(loop);
    b.addToRunLoop(loop);

    // The first tick comes at 0 ms and the rest at multiples of 1/60 s, so the last one inside the
    // second is due at 59/60 s, about 983 ms: 60 ticks. Interval 2 halves that to 30.
    for (int ms = 0; ms < 1000; ++ms) {
        loop.runOnce(false);
        clock.advance(0.001);
    }
    EXPECT_EQ(every, 60);
    EXPECT_EQ(second, 30);
    // The count rises for each link that ticks, not for each pass: 60 + 30.
    EXPECT_EQ(loop.getFrameCount(), 90u);
}

TEST_F(MainLoopTest, AStallGivesOneFrameAndThenTheNormalRate)
{
    int frames = 0;
    DisplayLink link([&]() { ++frames; });
    link.addToRunLoop(loop);
    loop.runOnce(false);
    EXPECT_EQ(frames, 1);

    // Two seconds cover 120 frame periods, yet only the first of the two passes at this instant
    // may tick.
    clock.advance(2.0);
    loop.runOnce(false);
    loop.runOnce(false);
    EXPECT_EQ(frames, 2) << "missed frames are dropped, not run back to back";
    clock.advance(1.0 / 60.0);
    loop.runOnce(false);
    EXPECT_EQ(frames, 3);
}

TEST_F(MainLoopTest, UnpacedLinksTickOnEveryPass)
{
    int frames = 0;
    DisplayLink link([&]() { ++frames; });
    link.setFrameInterval(2);
    link.addToRunLoop(loop);
    loop.setPaced(false);
    // The clock stands still and the interval is 2, but with pacing off neither holds a tick back.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loop.runOnce(true), 1);
    EXPECT_EQ(frames, 5);
}

TEST_F(MainLoopTest, OnePassRunsEventsThenTimersThenQueuedWorkThenTheFrame)
{
    Recorder recorder(log);
    loop.addEventHandler(&recorder);
    // The link is added first and the key event pushed last, so the expected order can only come
    // from the pass itself.
    DisplayLink link([&]() { log.push_back("frame"); });
    link.addToRunLoop(loop);
    timers.schedule(0.0, [&]() { log.push_back("timer"); });
    queue.post([&]() { log.push_back("work"); });
    sdl_events::push(sdl_events::key(SDL_KEYDOWN, SDLK_a));

    loop.runOnce(false);
    EXPECT_EQ(log, (std::vector<std::string>{"event" + std::to_string(SDL_KEYDOWN), "timer", "work", "frame"}))
        << "the wake-up event of the posted work is not handed on";
}

TEST_F(MainLoopTest, AQuitEventEndsTheLoopBeforeAnotherFrame)
{
    Recorder recorder(log);
    loop.addEventHandler(&recorder);
    int frames = 0;
    DisplayLink link([&]() { ++frames; });
    link.addToRunLoop(loop);
    loop.setAfterFrame([&](std::uint64_t n) {
        if (n == 3) {
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        // Moves time on by one period per frame; with a clock that stands still the paced link
        // would not come due again and frame 3 would not be reached.
        clock.advance(1.0 / 60.0);
    });
    loop.run();
    EXPECT_FALSE(loop.isRunning());
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"event" + std::to_string(SDL_QUIT)})) << "handlers see the quit too";
}

TEST_F(MainLoopTest, ALinkMayDeleteItselfFromItsOwnTick)
{
    int frames = 0;
    // The callback captures this variable by reference and resets it, so the variable has to exist
    // first; a link without a callback holds the place.
    auto link = std::make_unique<DisplayLink>(nullptr);
    DisplayLink other([&]() { ++frames; });
    link = std::make_unique<DisplayLink>([&]() {
        ++frames;
        // Destroys the link in the middle of its own tick, so the callback must not touch its
        // captures after this.
        link.reset();
    });
    link->addToRunLoop(loop);
    other.addToRunLoop(loop);
    loop.setPaced(false);
    // Both links tick in the first pass although one removes itself during it; the second pass has
    // one left, giving 2 + 1 = 3 frames.
    EXPECT_EQ(loop.runOnce(false), 2);
    EXPECT_EQ(loop.runOnce(false), 1);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(loop.getDisplayLinkCount(), 1u);
}

TEST_F(MainLoopTest, LinksLeaveALoopThatGoesFirst)
{
    DisplayLink link([]() {});
    {
        // These three die at the end of the scope, the loop first, while the link lives on and has
        // to learn that its loop is gone.
        FakeClock c;
        TimerQueue t(c);
        MainLoop shortLived(c, t, queue);
        link.addToRunLoop(shortLived);
        EXPECT_TRUE(link.isValid());
    }
    EXPECT_FALSE(link.isValid());
}

} // namespace MainLoopTests
