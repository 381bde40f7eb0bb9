/*
 * Converts between a clock's units and seconds through its time base.
 */
#include "Platform/Clock.h"

#include <cmath>

namespace Platform {

double Clock::toSeconds(std::uint64_t units) const
{
    const TimeBase base = getTimeBase();
    return static_cast<double>(units) * base.numerator / base.denominator * 1e-9;
}

std::uint64_t Clock::fromSeconds(double seconds) const
{
    // Written negated so that NaN, which fails every comparison, also gives 0.
    if (!(seconds > 0.0)) return 0;
    const TimeBase base = getTimeBase();
    return static_cast<std::uint64_t>(std::llround(seconds * 1e9 * base.denominator / base.numerator));
}

} // namespace Platform
