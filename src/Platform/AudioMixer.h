#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/AudioChannel.h"
#include "Platform/AudioResult.h"

namespace Platform {

class AudioChannelGroup;
class AudioSound;

// Mixes up to a fixed number of voices into mono 16-bit output. Each voice
// plays one sound at its own frequency (linear interpolation to the mix
// rate), volume and loop mode, scaled by its channel group's volume. render()
// is what the playback device calls; tests call it directly. One lock guards
// the voices; it is held for one render call or one channel operation.
// Held by shared pointer: channel handles watch it weakly.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    AudioMixer(int voiceCount, int sampleRate);

    int getSampleRate() const { return mSampleRate; }
    int getVoiceCount() const { return static_cast<int>(mVoices.size()); }
    // Voices holding a sound right now (paused ones included).
    int getActiveVoiceCount() const;

    // Adds every playing voice to `frames` samples of silence, clipped to 16 bits.
    void render(std::int16_t* out, int frames);

    // Starts the sound on a free voice. With none free, the voice that has
    // played longest (not a stream) is taken over and its handle goes stale.
    AudioResult play(AudioSound& sound, AudioChannelGroup* group, bool paused, AudioChannel& channel);
    // Ends every voice playing the sound.
    void stopSound(const AudioSound* sound);

private:
    friend class AudioChannel;

    struct Voice {
        AudioSound* sound = nullptr;
        AudioChannelGroup* group = nullptr;
        std::uint32_t generation = 0;
        bool active = false;
        bool paused = false;
        bool loop = false;
        float volume = 1.0f;
        float frequency = 0.0f;
        std::uint64_t order = 0; // when it started, for stealing
        unsigned position = 0;   // frame of s0 (streams: frames taken)
        double frac = 0.0;       // 0..1 between s0 and s1
        float s0 = 0.0f;
        float s1 = 0.0f;
        bool hasNext = false;    // false: s0 is the last frame
    };

    // Runs fn(voice) under the lock when the handle still names a live voice.
    template <class Fn>
    AudioResult _withVoice(std::uint32_t index, std::uint32_t generation, Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (index >= mVoices.size()) return AudioResult::InvalidHandle;
        Voice& v = mVoices[index];
        if (!v.active || v.generation != generation) return AudioResult::InvalidHandle;
        return fn(v);
    }

    static void _refill(Voice& v);
    static bool _advance(Voice& v);
    static void _end(Voice& v);

    int mSampleRate;
    mutable std::mutex mMutex;
    std::vector<Voice> mVoices;
    std::vector<float> mAccumulator;
    std::uint64_t mPlayCount = 0;
};

} // namespace Platform
