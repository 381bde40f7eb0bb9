/*
 * Keeps timers in an unsorted vector and picks the next one by scanning it. schedule turns seconds
 * into absolute due times in clock units, and runDue compares these with a single clock reading
 * taken at its start. Callbacks may call back into the queue, so no iterator is used after one has
 * run.
 */
#include "Platform/TimerQueue.h"

#include <algorithm>

#include "Platform/Clock.h"

namespace Platform {

TimerQueue::TimerId TimerQueue::schedule(double delaySec, std::function<void()> callback, double repeatSec)
{
    Timer t;
    t.id = mNextId++;
    t.due = mClock.now() + mClock.fromSeconds(delaySec);
    // At least one unit, because a period of 0 means one shot and runDue divides by the period.
    t.period = repeatSec > 0.0 ? std::max<std::uint64_t>(1, mClock.fromSeconds(repeatSec)) : 0;
    t.callback = std::move(callback);
    mTimers.push_back(std::move(t));
    return mTimers.back().id;
}

std::vector<TimerQueue::Timer>::iterator TimerQueue::_find(TimerId id)
{
    return std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
}

bool TimerQueue::cancel(TimerId id)
{
    auto it = _find(id);
    if (it == mTimers.end()) return false;
    mTimers.erase(it);
    return true;
}

bool TimerQueue::isScheduled(TimerId id) const
{
    return std::any_of(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
}

int TimerQueue::runDue()
{
    const std::uint64_t now = mClock.now();
    // Ids only grow, so this bound marks off timers scheduled during the pass; a callback that
    // reschedules itself with no delay cannot keep the loop running.
    const TimerId firstNew = mNextId;
    int ran = 0;
    for (;;) {
        // The earliest due timer that existed when the pass began; ties go to the older id.
        auto next = mTimers.end();
        for (auto it = mTimers.begin(); it != mTimers.end(); ++it) {
            if (it->id >= firstNew || it->due > now) continue;
            if (next == mTimers.end() || it->due < next->due || (it->due == next->due && it->id < next->id)) next = it;
        }
        if (next == mTimers.end()) break;

        // The callback may cancel or schedule timers, so keep our own copy.
        std::function<void()> callback = next->callback;
        // The queue is updated before the callback runs, so a repeating timer can cancel itself
        // there, while a one-shot is already gone and cancel returns false.
        if (next->period == 0) {
            mTimers.erase(next);
        } else {
            // Due 100, period 30, now 170: missed is 2 and due becomes 190. The new time is always
            // past now, so a repeating timer runs at most once per pass.
            const std::uint64_t missed = (now - next->due) / next->period;
            next->due += (missed + 1) * next->period;
        }
        ++ran;
        callback();
    }
    return ran;
}

std::optional<double> TimerQueue::secondsUntilNext() const
{
    if (mTimers.empty()) return std::nullopt;
    std::uint64_t earliest = mTimers.front().due;
    for (const Timer& t : mTimers) earliest = std::min(earliest, t.due);
    const std::uint64_t now = mClock.now();
    // The times are unsigned, so subtracting with an overdue timer would wrap to a huge wait.
    return earliest <= now ? 0.0 : mClock.toSeconds(earliest - now);
}

} // namespace Platform
