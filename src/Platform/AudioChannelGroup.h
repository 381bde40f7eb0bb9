#pragma once

#include <atomic>
#include <string>

#include "Platform/AudioResult.h"

namespace Platform {

// A named set of channels sharing one volume, which multiplies each
// channel's own. Owned by its AudioSystem.
class AudioChannelGroup {
public:
    explicit AudioChannelGroup(std::string name) : mName(std::move(name)) {}

    const std::string& getName() const { return mName; }
    // Linear gain 0..1 (values outside are clamped); 1 at creation.
    AudioResult setVolume(float volume);
    AudioResult getVolume(float& volume) const;
    // Read by the mixer thread.
    float _volume() const { return mVolume.load(std::memory_order_relaxed); }

private:
    std::string mName;
    std::atomic<float> mVolume{1.0f};
};

} // namespace Platform
