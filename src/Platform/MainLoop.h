#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Platform {

class Clock;
class DisplayLink;
class EventHandler;
class MainThreadQueue;
class TimerQueue;

// The main thread's loop. Each pass: window-system events to the handlers,
// then due timers, then the main-thread queue, then every display link whose
// frame is due. Paced, it sleeps until the next frame or timer (the offscreen
// driver has no vertical sync, so the loop keeps the 60 Hz itself); unpaced,
// every link ticks on every pass (fixed-step runs). A quit event ends run().
class MainLoop {
public:
    static constexpr double kRefreshRate = 60.0;  // display refreshes per second

    MainLoop(const Clock& clock, TimerQueue& timers, MainThreadQueue& queue);
    ~MainLoop();

    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    void addEventHandler(EventHandler* handler);
    void removeEventHandler(EventHandler* handler);

    // Passes until stop() or a quit event.
    void run();
    // One pass; waits for the next due work only when paced and allowed to.
    // Returns the number of display-link ticks it ran.
    int runOnce(bool mayWait);
    void stop() { mQuit = true; }
    bool isRunning() const { return !mQuit; }

    void setPaced(bool paced) { mPaced = paced; }
    bool isPaced() const { return mPaced; }
    // Called after every display-link tick with the number of ticks so far.
    void setAfterFrame(std::function<void(std::uint64_t)> afterFrame) { mAfterFrame = std::move(afterFrame); }
    std::uint64_t getFrameCount() const { return mFrameCount; }

    const Clock& getClock() const { return mClock; }
    TimerQueue& getTimerQueue() { return mTimers; }
    // The work queue it drains each pass.
    MainThreadQueue& getQueue() { return mQueue; }

    // Called by DisplayLink.
    void addDisplayLink(DisplayLink* link);
    void removeDisplayLink(DisplayLink* link);
    std::size_t getDisplayLinkCount() const { return mLinks.size(); }

private:
    void _pumpEvents();
    int _fireDueLinks();
    void _waitForWork();

    const Clock& mClock;
    TimerQueue& mTimers;
    MainThreadQueue& mQueue;
    std::vector<EventHandler*> mHandlers;
    std::vector<DisplayLink*> mLinks;
    std::function<void(std::uint64_t)> mAfterFrame;
    std::uint64_t mFrameCount = 0;
    std::uint32_t mWakeEventType = 0;
    bool mPaced = true;
    bool mQuit = false;
};

} // namespace Platform
