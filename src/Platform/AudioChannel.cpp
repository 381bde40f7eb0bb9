/*
 * Controls one mixer voice through a handle made of a weak mixer reference, a voice index and a
 * generation. Each public call wraps its work in a lambda, and _with passes that to the mixer
 * together with the index and generation. Arguments that can be judged without the voice are
 * checked first, so a bad volume or frequency gives InvalidParam even when the mixer is gone.
 * Getters set their output to a default before the lookup, so it is defined on failure too.
 */
#include "Platform/AudioChannel.h"

#include <cmath>
#include <utility>

#include "Platform/AudioMixer.h"
#include "Platform/AudioSound.h"
#include "Platform/AudioStreamDecoder.h"

namespace Platform {

namespace {
constexpr float MaxChannelFrequency = 1.0e6f;
}

template <class Fn>
AudioResult AudioChannel::_with(Fn&& fn) const
{
    // The shared pointer keeps the mixer alive until the call returns.
    const std::shared_ptr<AudioMixer> mixer = mMixer.lock();
    if (!mixer) return AudioResult::InvalidHandle;
    return mixer->_withVoice(mIndex, mGeneration, std::forward<Fn>(fn));
}

AudioResult AudioChannel::stop()
{
    return _with([&](AudioMixer::Voice& v) {
        AudioMixer::_end(v);
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::setPaused(bool paused)
{
    return _with([&](AudioMixer::Voice& v) {
        v.paused = paused;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::getPaused(bool& paused) const
{
    paused = false;
    return _with([&](AudioMixer::Voice& v) {
        paused = v.paused;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::isPlaying(bool& playing) const
{
    playing = false;
    return _with([&](AudioMixer::Voice& v) {
        playing = v.active;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::setVolume(float volume)
{
    // NaN would slip through the clamp below, as both comparisons are false for it.
    if (std::isnan(volume)) return AudioResult::InvalidParam;
    return _with([&](AudioMixer::Voice& v) {
        // Out-of-range volumes are clamped, not refused: 1.5 becomes 1.
        v.volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::getVolume(float& volume) const
{
    volume = 0.0f;
    return _with([&](AudioMixer::Voice& v) {
        volume = v.volume;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::setFrequency(float frequency)
{
    // Both ends are allowed; NaN fails the comparisons and is refused.
    if (!(frequency >= 0.0f && frequency <= MaxChannelFrequency)) return AudioResult::InvalidParam;
    return _with([&](AudioMixer::Voice& v) {
        v.frequency = frequency;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::getFrequency(float& frequency) const
{
    frequency = 0.0f;
    return _with([&](AudioMixer::Voice& v) {
        frequency = v.frequency;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::setPosition(unsigned frames)
{
    return _with([&](AudioMixer::Voice& v) {
        if (v.sound->isStream()) return AudioResult::Unsupported;
        // With 1000 frames the last valid position is 999; an empty sound accepts none.
        if (frames >= v.sound->_frames()) return AudioResult::InvalidParam;
        v.position = frames;
        // Drops the fraction left from the old position, before the refill works from the new one.
        v.frac = 0.0;
        AudioMixer::_refill(v);
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::getPosition(unsigned& frames) const
{
    frames = 0;
    return _with([&](AudioMixer::Voice& v) {
        const unsigned length = v.sound->_frames();
        // The position may lie past the length: 2500 in a sound of 1000 frames reads as 500. An
        // empty sound gives 0 instead of dividing by zero.
        frames = length > 0 ? v.position % length : 0;
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::setMode(unsigned mode)
{
    return _with([&](AudioMixer::Voice& v) {
        // AudioLoopOff wins when both flags are given, and neither flag also means no loop.
        v.loop = (mode & AudioLoopNormal) != 0 && (mode & AudioLoopOff) == 0;
        if (v.sound->isStream()) {
            // A stream's decoder has to be told of the loop as well; other sounds are refilled
            // under the new setting.
            v.sound->mStream->setLoop(v.loop);
        } else {
            AudioMixer::_refill(v);
        }
        return AudioResult::Ok;
    });
}

AudioResult AudioChannel::getMode(unsigned& mode) const
{
    mode = 0;
    return _with([&](AudioMixer::Voice& v) {
        // Only the loop state is reported; other bits passed to setMode are not kept.
        mode = v.loop ? AudioLoopNormal : AudioLoopOff;
        return AudioResult::Ok;
    });
}

} // namespace Platform
