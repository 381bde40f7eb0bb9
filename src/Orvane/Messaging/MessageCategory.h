#pragma once

namespace Orvane {

// Category bits of messages and receiver masks.
enum MessageCategory : int {
    MC_NONE = 0,
    MC_PLATFORM = 16,  // requests and notifications between the game and the platform layer
    MC_ANALYTICS = 32, // analytics events
    MC_ALL = 63,       // the platform layer's forwarder listens to everything
};

} // namespace Orvane
