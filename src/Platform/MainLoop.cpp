/*
 * Drives the main thread in passes, each feeding events, timers, queued work and display links in
 * that order, then sleeping if paced. Handlers and links are held as plain pointers that the loop
 * does not own, so they must be removed before they die. Both lists may change during a callback,
 * so the code walks a copy and checks the live list before each call.
 */
#include "Platform/MainLoop.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "Platform/Clock.h"
#include "Platform/DisplayLink.h"
#include "Platform/EventHandler.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/TimerQueue.h"

namespace Platform {

namespace {

// Longest sleep without any due work, so the loop never waits on a lost wake-up.
constexpr double kMaxWaitSec = 0.25;

template <typename T>
bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

MainLoop::MainLoop(const Clock& clock, TimerQueue& timers, MainThreadQueue& queue)
    : mClock(clock), mTimers(timers), mQueue(queue)
{
    // Work posted from another thread wakes a sleeping loop with an event of its own.
    const Uint32 type = SDL_RegisterEvents(1);
    // SDL returns this value when no event numbers are left. mWakeEventType then stays 0 and
    // posted work waits at most kMaxWaitSec for a sleeping loop.
    if (type != static_cast<Uint32>(-1)) {
        mWakeEventType = type;
        mQueue.setWakeHandler([type]() {
            SDL_Event wake;
            SDL_zero(wake);
            wake.type = type;
            SDL_PushEvent(&wake);
        });
    }
}

MainLoop::~MainLoop()
{
    if (mWakeEventType != 0) mQueue.setWakeHandler(nullptr);
    // A copy, because invalidate() may call removeDisplayLink(), which would change the list being
    // walked.
    const std::vector<DisplayLink*> links = mLinks;
    for (DisplayLink* link : links) link->invalidate();
}

void MainLoop::addEventHandler(EventHandler* handler)
{
    if (handler != nullptr && !contains(mHandlers, handler)) mHandlers.push_back(handler);
}

void MainLoop::removeEventHandler(EventHandler* handler)
{
    mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), handler), mHandlers.end());
}

void MainLoop::addDisplayLink(DisplayLink* link)
{
    if (link == nullptr || contains(mLinks, link)) return;
    // Due at once, so the first tick comes on the next pass.
    link->setNextDue(mClock.now());
    mLinks.push_back(link);
}

void MainLoop::removeDisplayLink(DisplayLink* link)
{
    mLinks.erase(std::remove(mLinks.begin(), mLinks.end(), link), mLinks.end());
}

void MainLoop::run()
{
    while (!mQuit) runOnce(true);
}

int MainLoop::runOnce(bool mayWait)
{
    _pumpEvents();
    if (mQuit) return 0;
    mTimers.runDue();
    mQueue.drain();
    const int frames = _fireDueLinks();
    if (mayWait && mPaced && !mQuit) _waitForWork();
    return frames;
}

void MainLoop::_pumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (mWakeEventType != 0 && event.type == mWakeEventType) continue;
        if (event.type == SDL_QUIT) mQuit = true;
        // Copied for each event, so a handler added during one event first hears the next.
        const std::vector<EventHandler*> handlers = mHandlers;
        for (EventHandler* h : handlers) {
            if (contains(mHandlers, h)) h->handleEvent(event);
        }
    }
}

int MainLoop::_fireDueLinks()
{
    const std::uint64_t refresh = mClock.fromSeconds(1.0 / kRefreshRate);
    int fired = 0;
    const std::vector<DisplayLink*> links = mLinks;
    for (DisplayLink* link : links) {
        if (mQuit) break;
        // An earlier tick may have taken this link off the loop.
        if (!contains(mLinks, link)) continue;
        const std::uint64_t now = mClock.now();
        if (mPaced && now < link->getNextDue()) continue;
        const std::uint64_t period = refresh * static_cast<std::uint64_t>(link->getFrameInterval());
        // Frames missed in a stall are dropped rather than run back to back.
        std::uint64_t next = link->getNextDue() + period;
        // With an interval of 2 the period is about 33 ms. A link due at 100 ms and reached at 110
        // is next due at 133, keeping its rhythm; reached at 150, it restarts from now and is due
        // at 183.
        if (next <= now) next = now + period;
        // Stored before the tick, as the link is not touched after fire() and a tick may remove
        // it.
        link->setNextDue(next);
        link->fire();
        ++fired;
        ++mFrameCount;
        if (mAfterFrame) mAfterFrame(mFrameCount);
    }
    return fired;
}

void MainLoop::_waitForWork()
{
    double wait = kMaxWaitSec;
    const std::uint64_t now = mClock.now();
    for (DisplayLink* link : mLinks) {
        const std::uint64_t due = link->getNextDue();
        wait = std::min(wait, due <= now ? 0.0 : mClock.toSeconds(due - now));
    }
    if (const std::optional<double> timer = mTimers.secondsUntilNext()) wait = std::min(wait, *timer);
    // Rounded down so the sleep does not overshoot: 16.7 ms becomes 16. The null event below
    // leaves whatever ends the sleep queued for the next _pumpEvents().
    const int ms = static_cast<int>(std::floor(wait * 1000.0));
    // Under a millisecond the next pass simply comes round again.
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

} // namespace Platform
