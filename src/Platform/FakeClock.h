#pragma once

#include "Platform/Clock.h"

namespace Platform {

// A clock that moves only when told to: tests and fixed-step runs.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::uint64_t start = 0, TimeBase base = TimeBase{1, 1}) : mNow(start), mBase(base) {}

    std::uint64_t now() const override { return mNow; }
    TimeBase getTimeBase() const override { return mBase; }

    void set(std::uint64_t units) { mNow = units; }
    void advanceUnits(std::uint64_t units) { mNow += units; }
    // Rounded to the nearest unit.
    void advance(double seconds) { mNow += fromSeconds(seconds); }
    void setTimeBase(TimeBase base) { mBase = base; }

private:
    std::uint64_t mNow;
    TimeBase mBase;
};

} // namespace Platform
