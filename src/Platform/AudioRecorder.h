#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Platform/AudioCaptureBackend.h"
#include "Platform/AudioResult.h"

namespace Platform {

class AudioSound;

// Records from a capture backend (the default SDL capture device unless
// another is set) into a mono 16-bit sound in memory. The capture thread writes samples and then publishes the new record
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
    // Replaces the source of later recordings (stopping one in progress);
    // null goes back to the SDL capture device.
    void setBackend(std::shared_ptr<AudioCaptureBackend> backend);

private:
    static void _sink(void* self, const std::int16_t* samples, unsigned count);
    void _capture(const std::int16_t* samples, unsigned count);

    std::shared_ptr<AudioCaptureBackend> mBackend;
    bool mOpen = false;
    AudioSound* mTarget = nullptr;
    std::int16_t* mBuffer = nullptr;
    unsigned mCapacity = 0;
    bool mLoop = false;
    std::atomic<unsigned> mPosition{0};
    std::atomic<bool> mFull{false};
};

} // namespace Platform
