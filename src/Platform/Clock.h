#pragma once

#include <cstdint>

namespace Platform {

// A monotonic host clock read in its own units. Seconds are units x numerator
// / denominator x 1e-9, the ratio being the clock's time base.
class Clock {
public:
    struct TimeBase {
        std::uint32_t numerator = 1;
        std::uint32_t denominator = 1;
    };

    virtual ~Clock() = default;

    virtual std::uint64_t now() const = 0;
    virtual TimeBase getTimeBase() const = 0;

    // Conversions in double precision with the time base of the moment.
    double toSeconds(std::uint64_t units) const;
    std::uint64_t fromSeconds(double seconds) const;
    double nowSeconds() const { return toSeconds(now()); }
};

} // namespace Platform
