#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Platform {

class Clock;

// Run-loop timers on the main thread, timed by an injected clock. A timer runs
// from runDue once its time has come; a repeating timer is then due again one
// period after its last due time (periods missed during a stall are skipped,
// not made up).
class TimerQueue {
public:
    using TimerId = std::uint64_t;

    explicit TimerQueue(const Clock& clock) : mClock(clock) {}

    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // Due delaySec from now (0 or less: at the next runDue). repeatSec > 0
    // makes it repeat until cancelled. Ids are never reused; 0 is no timer.
    TimerId schedule(double delaySec, std::function<void()> callback, double repeatSec = 0.0);
    // False when the timer had already run (one-shot) or was cancelled.
    bool cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // Runs every timer due now, earliest first (equal times in scheduling
    // order). Timers scheduled by a callback wait for the next call. Returns
    // how many callbacks ran.
    int runDue();

    // Seconds until the earliest timer is due (0 when overdue); empty when none.
    std::optional<double> secondsUntilNext() const;
    std::size_t size() const { return mTimers.size(); }
    const Clock& getClock() const { return mClock; }

private:
    struct Timer {
        TimerId id;
        std::uint64_t due;     // clock units
        std::uint64_t period;  // clock units; 0 for one shot
        std::function<void()> callback;
    };

    std::vector<Timer>::iterator _find(TimerId id);

    const Clock& mClock;
    std::vector<Timer> mTimers;
    TimerId mNextId = 1;
};

} // namespace Platform
