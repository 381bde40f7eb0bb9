#pragma once

#include <vector>

namespace Platform {

// Remote notifications as far as this system has them: no push service
// delivers any to a desktop game, so a registration is recorded (the kinds
// asked for, which are then the enabled ones) and no device token follows.
class RemoteNotifications {
public:
    // The kinds, as bits.
    enum Kind : unsigned { kBadge = 1u, kSound = 2u, kAlert = 4u };

    void registerForKinds(unsigned kinds);
    // The kinds of the last registration; 0 before any.
    unsigned enabledKinds() const { return mRegistrations.empty() ? 0u : mRegistrations.back(); }
    // Every registration asked for, in order.
    const std::vector<unsigned>& registrations() const { return mRegistrations; }

private:
    std::vector<unsigned> mRegistrations;
};

} // namespace Platform
