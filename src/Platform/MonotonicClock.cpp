/*
 * Reads the steady clock as whole nanoseconds, which is why the class reports a 1/1 time base.
 */
#include "Platform/MonotonicClock.h"

#include <chrono>

namespace Platform {

std::uint64_t MonotonicClock::now() const
{
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
}

} // namespace Platform
