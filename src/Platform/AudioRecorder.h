#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/AudioResult.h"

namespace Platform {

class AudioSound;

// Records from the default SDL capture device into a mono 16-bit sound in
// memory. The capture thread writes samples and then publishes the new record
// position (release); readers that load the position (acquire) may read every
// sample below it. Without looping the recording ends when the sound is full
// (position = its length); with looping it wraps to the start.
class AudioRecorder {
public:
    AudioRecorder() = default;
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Replaces a recording in progress. The sound must be a mono sound in memory.
    AudioResult start(AudioSound& sound, bool loop);
    // Closes the capture device (waits for its thread); the position stays.
    void stop();
    bool isRecording() const;
    // Samples from the start of the sound.
    unsigned getPosition() const { return mPosition.load(std::memory_order_acquire); }
    const AudioSound* getTarget() const { return mTarget; }
    // Closes the device of a recording that has filled its sound.
    void closeIfFull();

private:
    static void _callback(void* self, std::uint8_t* stream, int length);
    void _capture(const std::int16_t* samples, unsigned count);

    std::uint32_t mDevice = 0;
    bool mSdlAudioStarted = false;
    AudioSound* mTarget = nullptr;
    std::int16_t* mBuffer = nullptr;
    unsigned mCapacity = 0;
    bool mLoop = false;
    std::atomic<unsigned> mPosition{0};
    std::atomic<bool> mFull{false};
};

} // namespace Platform
