#pragma once

#include <memory>
#include <string>

#include "Platform/AudioChannel.h"

namespace Platform {
class AudioChannelGroup;
class AudioSound;
} // namespace Platform

namespace Orvane {

// One playable use of a loaded sound: at most one channel of its own, made on
// the first play and kept while it plays, is paused, or after its sound ended
// (a finished one-shot plays again after stop()). Failures of the audio layer
// print one line and leave the instance usable; once its sound is released
// (its group removed) every call fails cleanly. Main thread only.
class SoundEffectInstance {
public:
    // getState() values.
    enum State {
        STATE_PLAYING = 0,
        STATE_PAUSED = 1,
        STATE_STOPPED = 2, // no channel, or one that has finished
    };

    // The sound belongs to its group; the channel group (the effects group)
    // to the sound manager, which outlives every instance.
    SoundEffectInstance(std::shared_ptr<Platform::AudioSound> sound, Platform::AudioChannelGroup* group);
    // A looping channel stops here; a one-shot plays to its end, which is how
    // fire-and-forget sounds work.
    virtual ~SoundEffectInstance();
    SoundEffectInstance(const SoundEffectInstance&) = delete;
    SoundEffectInstance& operator=(const SoundEffectInstance&) = delete;

    // Volume 0..1; 0 stops. A playing instance is left alone (volume too).
    void play(float volume);
    void pause();
    // Unpauses a paused instance, else play(1.0).
    void resume();
    void stop();
    int getState();
    void setVolume(float volume);
    // Frequency = pitch x the channel's frequency when it was made.
    void setPitch(float pitch);
    // Sound is not positioned.
    void setPosition(float x, float y, float z);

    // Samples (16-bit mono: 2 bytes each).
    unsigned int getLength();
    unsigned int getPlaybackPosition();
    void setPlaybackPosition(unsigned int samples);
    // Copies up to `length` samples from sample `offset` into buffer (room for
    // 2 x length bytes); returns the bytes copied, fewer at the end of the sound.
    unsigned int getData(unsigned int offset, unsigned int length, unsigned char* buffer);
    // Writes samples [offset, offset + length) to a 16-bit mono WAV file
    // (length <= 0: up to the end), both limited to the sound. The file is
    // written beside its final name and renamed, so it is whole or untouched.
    bool saveToWAV(const std::string& path, unsigned int offset, long length);

    const std::shared_ptr<Platform::AudioSound>& getSound() const { return mSound; }

protected:
    void _initChannel();

    std::shared_ptr<Platform::AudioSound> mSound;
    Platform::AudioChannel mChannel; // null until the first play and after stop
    Platform::AudioChannelGroup* mChannelGroup;
    float mBaseFrequency = 0.0f; // Hz, the channel's frequency when it was made
};

} // namespace Orvane
