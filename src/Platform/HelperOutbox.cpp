/*
 * Keeps lines in order and sends them piecemeal. push adds to the back or swaps a waiting text,
 * and flush sends from the front, with mWritten marking how far the front line has gone. mBytes
 * counts unsent bytes only, so room returns as soon as part of a line leaves.
 */
#include "Platform/HelperOutbox.h"

#include <cerrno>
#include <sys/socket.h>

namespace Platform {

bool HelperOutbox::push(std::string line, Clock::time_point now, const std::string& key)
{
    if (!key.empty()) {
        // The front line may be half on its way: only a whole waiting line is replaced.
        for (std::size_t i = mWritten > 0 ? 1 : 0; i < mLines.size(); ++i) {
            Line& waiting = mLines[i];
            if (waiting.key != key) continue;
            // The new total is tested before anything changes: 100 bytes waiting, with a 40-byte
            // line replaced by one of 60, makes 120.
            const std::size_t bytes = mBytes - waiting.text.size() + line.size();
            if (bytes > mMaxBytes) return false;
            mBytes = bytes;
            waiting.text = std::move(line);
            return true;
        }
    }
    if (mBytes + line.size() > mMaxBytes) return false;
    // The wait for the helper starts with the first line it has not taken.
    if (mLines.empty()) mLastProgress = now;
    mBytes += line.size();
    mLines.push_back({std::move(line), key});
    return true;
}

bool HelperOutbox::flush(int fd, Clock::time_point now)
{
    while (!mLines.empty()) {
        const std::string& text = mLines.front().text;
        const ssize_t n = ::send(fd, text.data() + mWritten, text.size() - mWritten, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full socket is no failure; the rest stays queued.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (n == 0) return true;
        mLastProgress = now;
        mWritten += static_cast<std::size_t>(n);
        mBytes -= static_cast<std::size_t>(n);
        if (mWritten < text.size()) return true;
        mLines.pop_front();
        mWritten = 0;
    }
    return true;
}

// Counts only while lines wait, since mLastProgress is renewed when a line enters an empty queue.
HelperOutbox::Clock::duration HelperOutbox::untilStall(Clock::time_point now) const
{
    const Clock::duration waited = now - mLastProgress;
    return waited >= mStallAfter ? Clock::duration::zero() : mStallAfter - waited;
}

void HelperOutbox::clear()
{
    mLines.clear();
    mWritten = 0;
    mBytes = 0;
}

} // namespace Platform
