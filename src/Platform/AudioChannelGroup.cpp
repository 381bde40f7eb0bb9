/*
 * Holds the group's gain in one atomic float, so a new volume reaches the mixer thread without a
 * lock.
 */
#include "Platform/AudioChannelGroup.h"

#include <cmath>

namespace Platform {

AudioResult AudioChannelGroup::setVolume(float volume)
{
    // NaN fails both comparisons of the clamp and would be stored as it is.
    if (std::isnan(volume)) return AudioResult::InvalidParam;
    mVolume.store(volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume), std::memory_order_relaxed);
    return AudioResult::Ok;
}

AudioResult AudioChannelGroup::getVolume(float& volume) const
{
    volume = _volume();
    return AudioResult::Ok;
}

} // namespace Platform
