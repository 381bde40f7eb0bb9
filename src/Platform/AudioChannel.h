#pragma once

#include <cstdint>
#include <memory>

#include "Platform/AudioResult.h"

namespace Platform {

class AudioMixer;

// A handle to one voice of the mixer, valid while the sound it was made for
// plays there. Once that voice has ended (the sound reached its end, was
// stopped or released, or the voice was taken for another sound) every call
// fails with AudioResult::InvalidHandle and changes nothing, also once its
// AudioSystem is gone. Copyable value.
class AudioChannel {
public:
    AudioChannel() = default;

    // True for a handle that was never given a voice.
    bool isNull() const { return !mHeld; }

    AudioResult stop();
    AudioResult setPaused(bool paused);
    AudioResult getPaused(bool& paused) const;
    // True while the voice is held, paused or not.
    AudioResult isPlaying(bool& playing) const;
    // Linear gain 0..1 (clamped).
    AudioResult setVolume(float volume);
    AudioResult getVolume(float& volume) const;
    // Hz, 0 (halts) up to 1 MHz; the sound is resampled to the mix rate.
    AudioResult setFrequency(float frequency);
    AudioResult getFrequency(float& frequency) const;
    // Frames from the start of the sound; not for streams.
    AudioResult setPosition(unsigned frames);
    AudioResult getPosition(unsigned& frames) const;
    // AudioLoopOff or AudioLoopNormal.
    AudioResult setMode(unsigned mode);
    AudioResult getMode(unsigned& mode) const;

private:
    friend class AudioMixer;
    AudioChannel(std::weak_ptr<AudioMixer> mixer, std::uint32_t index, std::uint32_t generation)
        : mMixer(std::move(mixer)), mIndex(index), mGeneration(generation), mHeld(true) {}
    // Runs fn on the voice under the mixer's lock while the handle is live.
    template <class Fn>
    AudioResult _with(Fn&& fn) const;

    std::weak_ptr<AudioMixer> mMixer;
    std::uint32_t mIndex = 0;
    std::uint32_t mGeneration = 0;
    bool mHeld = false;
};

} // namespace Platform
