#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace Platform {

// The lines waiting to go to the desktop helper, written without ever
// blocking: what the socket does not take now waits for the next flush. A
// line given a key replaces the waiting line of that key (the window's place:
// only the latest matters), so a stream of such lines never grows the queue.
// The queue is bounded in bytes, and it tells when lines have waited without
// a byte going out for too long: a helper that stopped reading.
class HelperOutbox {
public:
    using Clock = std::chrono::steady_clock;

    HelperOutbox(std::size_t maxBytes, Clock::duration stallAfter) : mMaxBytes(maxBytes), mStallAfter(stallAfter) {}

    // Queues one line (with its newline). A keyed line takes the place of the
    // waiting line with that key unless that one is partly written already.
    // False, and nothing changes, when the bytes waiting would pass the bound.
    bool push(std::string line, Clock::time_point now, const std::string& key = std::string());
    // Writes what the descriptor takes now (it must not block). False when
    // writing failed for good (the other end is gone).
    bool flush(int fd, Clock::time_point now);

    bool empty() const { return mLines.empty(); }
    // Bytes not yet written.
    std::size_t bytes() const { return mBytes; }
    // Lines have waited for the whole stall time with no byte going out.
    bool stalled(Clock::time_point now) const { return !empty() && now - mLastProgress >= mStallAfter; }
    // How long until stalled() holds while lines wait.
    Clock::duration untilStall(Clock::time_point now) const;
    void clear();

private:
    struct Line {
        std::string text;
        std::string key;
    };

    std::size_t mMaxBytes;
    Clock::duration mStallAfter;
    std::deque<Line> mLines;
    std::size_t mWritten = 0;  // bytes of the front line already written
    std::size_t mBytes = 0;
    Clock::time_point mLastProgress;
};

} // namespace Platform
