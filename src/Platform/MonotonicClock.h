#pragma once

#include "Platform/Clock.h"

namespace Platform {

// The system's steady clock in nanoseconds (time base 1/1).
class MonotonicClock : public Clock {
public:
    std::uint64_t now() const override;
    TimeBase getTimeBase() const override { return TimeBase{1, 1}; }
};

} // namespace Platform
