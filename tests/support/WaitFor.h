#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace TestSupport {

// How long a test waits for an event before it calls it a hang. Only a hang
// reaches it: a machine loaded at several times its cores can take a minute
// for what an idle one does in a second.
constexpr std::chrono::seconds kHangGuard{300};

// Polls until the condition holds; a failure names the event that never came.
inline testing::AssertionResult waitFor(const std::function<bool()>& condition, const std::string& event,
                                        std::chrono::steady_clock::duration guard = kHangGuard)
{
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return testing::AssertionFailure()
                   << "never came: " << event << " (waited "
                   << std::chrono::duration_cast<std::chrono::seconds>(guard).count() << " s)";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::AssertionSuccess();
}

} // namespace TestSupport
