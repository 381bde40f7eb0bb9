/*
 * Appends each registration to a list, whose last entry is what enabledKinds reports, and logs it.
 */
#include "Platform/RemoteNotifications.h"

#include "Orvane/IO/Log.h"

namespace Platform {

void RemoteNotifications::registerForKinds(unsigned kinds)
{
    mRegistrations.push_back(kinds);
    Orvane::Log::infof("remote notifications: registered for kinds 0x%x (no push service here: no token follows)",
                       kinds);
}

} // namespace Platform
