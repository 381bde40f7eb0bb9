#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AudioResult.h"

namespace Platform {

// A sound file decoded a little ahead of playback: the main thread tops up a
// ring of mono samples from the file (topUp, called from the system's update),
// the mixer thread takes them out (pop). One producer, one consumer, no lock.
class AudioStreamDecoder {
public:
    // Mono samples held ahead of playback: about 3 s at 22,050 Hz, so a long
    // frame (a blocking load) does not starve the music.
    static constexpr unsigned RingSize = 1u << 16;

    static AudioResult open(const std::string& path, bool loop, std::unique_ptr<AudioStreamDecoder>& decoder);
    ~AudioStreamDecoder();
    AudioStreamDecoder(const AudioStreamDecoder&) = delete;
    AudioStreamDecoder& operator=(const AudioStreamDecoder&) = delete;

    int getFrequency() const { return mFrequency; }
    // Frames in the file.
    unsigned getFrames() const { return mFrames; }
    void setLoop(bool loop) { mLoop.store(loop, std::memory_order_relaxed); }

    // Producer side (main thread).
    void topUp();
    // Back to the start of the file with an empty ring; only while nothing pops.
    void restart();

    // Consumer side (mixer thread). False when no sample is ready.
    bool pop(std::int16_t& sample);
    // The file has been read to its end without looping and the ring is empty.
    bool isFinished() const;

private:
    AudioStreamDecoder() = default;

    void* mFile = nullptr; // SNDFILE*
    int mChannels = 1;
    int mFrequency = 0;
    unsigned mFrames = 0;
    std::atomic<bool> mLoop{true};
    std::atomic<bool> mEndOfFile{false};
    std::vector<std::int16_t> mRing = std::vector<std::int16_t>(RingSize);
    std::atomic<unsigned> mWrite{0}; // counts written samples; index = count % RingSize
    std::atomic<unsigned> mRead{0};
    std::vector<std::int16_t> mBlock;
};

} // namespace Platform
