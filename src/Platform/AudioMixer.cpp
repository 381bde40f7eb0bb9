/*
 * Resamples each unpaused voice to the mix rate and sums them into one mono block. play() claims a
 * voice and primes its pair of neighbouring samples, s0 and s1; render() outputs a blend of the
 * two, lets frac grow by the frequency ratio and calls _advance() for each whole frame passed,
 * until _end() frees the voice. The private helpers take no lock themselves and rely on their
 * callers holding mMutex. Voices keep raw pointers to sounds and groups, so a sound needs
 * stopSound() before its memory goes.
 */
#include "Platform/AudioMixer.h"

#include <cmath>

#include "Platform/AudioChannelGroup.h"
#include "Platform/AudioSound.h"
#include "Platform/AudioStreamDecoder.h"

namespace Platform {

AudioMixer::AudioMixer(int voiceCount, int sampleRate)
    : mSampleRate(sampleRate > 0 ? sampleRate : 22050), mVoices(voiceCount > 0 ? voiceCount : 1)
{
    mAccumulator.reserve(4096);
}

int AudioMixer::getActiveVoiceCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    int n = 0;
    for (const Voice& v : mVoices) n += v.active ? 1 : 0;
    return n;
}

void AudioMixer::_refill(Voice& v)
{
    AudioSound& s = *v.sound;
    const unsigned frames = s._frames();
    v.s0 = s._sample(v.position);
    // After the last frame a looping voice blends into frame 0, while any other repeats its last
    // sample and is marked to end at the next step.
    const unsigned next = v.position + 1;
    if (next < frames) {
        v.s1 = s._sample(next);
        v.hasNext = true;
    } else if (v.loop) {
        v.s1 = s._sample(0);
        v.hasNext = true;
    } else {
        v.s1 = v.s0;
        v.hasNext = false;
    }
}

bool AudioMixer::_advance(Voice& v)
{
    // The last frame has now been played for its full length; false tells render() to end the
    // voice.
    if (!v.hasNext) return false;
    AudioStreamDecoder* stream = v.sound->mStream.get();
    if (stream != nullptr) {
        v.s0 = v.s1;
        ++v.position;
        std::int16_t s = 0;
        if (stream->pop(s)) {
            v.s1 = s;
        } else if (stream->isFinished()) {
            // s1 still equals the new s0 here, so the last sample is held for one more frame and
            // the next call returns false.
            v.hasNext = false;
        } else {
            v.s1 = 0.0f; // the decoder fell behind: a moment of silence
        }
        return true;
    }
    ++v.position;
    if (v.position >= v.sound->_frames()) v.position = 0;
    _refill(v);
    return true;
}

void AudioMixer::_end(Voice& v)
{
    v.active = false;
    v.sound = nullptr;
    v.group = nullptr;
    // A handle carries the generation it was made with, so raising the number makes earlier
    // handles fail in _withVoice() even after the voice is reused.
    ++v.generation;
}

void AudioMixer::render(std::int16_t* out, int frames)
{
    if (out == nullptr || frames <= 0) return;
    std::lock_guard<std::mutex> lock(mMutex);
    mAccumulator.assign(static_cast<std::size_t>(frames), 0.0f);
    for (Voice& v : mVoices) {
        if (!v.active || v.paused) continue;
        const float gain = v.volume * (v.group != nullptr ? v.group->_volume() : 1.0f);
        // Source frames per output sample: 11025 Hz into a 22050 Hz mix gives 0.5, so each pair
        // yields two samples; 44100 Hz gives 2.0 and the inner loop advances twice per sample.
        const double step = static_cast<double>(v.frequency) / mSampleRate;
        for (int i = 0; i < frames; ++i) {
            mAccumulator[i] += static_cast<float>(v.s0 + (v.s1 - v.s0) * v.frac) * gain;
            v.frac += step;
            bool ended = false;
            while (v.frac >= 1.0) {
                v.frac -= 1.0;
                if (!_advance(v)) {
                    ended = true;
                    break;
                }
            }
            if (ended) {
                _end(v);
                break;
            }
        }
    }
    for (int i = 0; i < frames; ++i) {
        const long s = std::lround(mAccumulator[i]);
        out[i] = static_cast<std::int16_t>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
    }
}

AudioResult AudioMixer::play(AudioSound& sound, AudioChannelGroup* group, bool paused, AudioChannel& channel)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Voice* chosen = nullptr;
    for (Voice& v : mVoices) {
        if (!v.active) {
            chosen = &v;
            break;
        }
    }
    if (chosen == nullptr) {
        for (Voice& v : mVoices) {
            // Every voice is active when this loop runs, so sound is not null.
            if (v.sound->isStream()) continue;
            if (chosen == nullptr || v.order < chosen->order) chosen = &v;
        }
        if (chosen == nullptr) return AudioResult::ChannelsExhausted;
        _end(*chosen);
    }

    Voice& v = *chosen;
    v.sound = &sound;
    v.group = group;
    v.active = true;
    v.paused = paused;
    v.loop = (sound.mMode & AudioLoopNormal) != 0;
    v.volume = 1.0f;
    v.frequency = static_cast<float>(sound.mStream ? sound.mStream->getFrequency() : sound.mPcm.frequency);
    v.order = ++mPlayCount;
    v.position = 0;
    v.frac = 0.0;
    if (sound.mStream) {
        std::int16_t a = 0;
        std::int16_t b = 0;
        sound.mStream->pop(a);
        sound.mStream->pop(b);
        v.s0 = a;
        v.s1 = b;
        v.hasNext = true;
    } else if (sound._frames() == 0) {
        _end(v); // nothing to play: the handle is stale at once
    } else {
        _refill(v);
    }
    channel = AudioChannel(weak_from_this(), static_cast<std::uint32_t>(&v - mVoices.data()), v.generation);
    return AudioResult::Ok;
}

void AudioMixer::stopSound(const AudioSound* sound)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (Voice& v : mVoices) {
        if (v.active && v.sound == sound) _end(v);
    }
}

} // namespace Platform
