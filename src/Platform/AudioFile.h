#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioResult.h"

namespace Platform {

// Decoded sound data: signed 16-bit samples, channels interleaved.
struct AudioPcm {
    std::vector<std::int16_t> samples;
    int channels = 1;
    int frequency = 0; // Hz
    unsigned frames() const { return channels > 0 ? static_cast<unsigned>(samples.size() / channels) : 0; }
};

// How much of a sound file one decode may take. The header is checked
// before any sample is decoded, and the length again while decoding, since a
// header may understate it or not know it (a FLAC written as a stream).
struct AudioLimits {
    int maxChannels = 8;
    int maxFrequency = 0;          // Hz; 0: any
    unsigned maxSeconds = 0;       // at the file's own rate; 0: up to AudioFile::MaxFrames
    std::uint64_t maxFileBytes = 0; // 0: any
    bool keepStart = false;        // a longer sound: its first maxSeconds kept rather than refused
};

// Whole sound files decoded with libsndfile (WAV in any integer or float
// encoding, and whatever else the library reads), converted to 16 bits.
class AudioFile {
public:
    // Longest sound held in memory, in frames (about 25 minutes at 22,050 Hz).
    static constexpr unsigned MaxFrames = 1u << 25;

    // Reads only the samples the file really holds, whatever its header claims;
    // AudioResult::TooLarge for a file beyond the limits.
    static AudioResult read(const std::string& path, AudioPcm& pcm, const AudioLimits& limits = AudioLimits());
    // The same for a file's bytes already in memory (a downloaded recording),
    // on any thread: a raised cancel flag stops it at its next block.
    static AudioResult decode(const std::string& bytes, AudioPcm& pcm, const std::atomic<bool>* cancel,
                              const AudioLimits& limits = AudioLimits());

    // The average of the channels of each frame.
    static void mixToMono(AudioPcm& pcm);
    // Linear interpolation to another frequency; the length scales with it.
    static void resample(AudioPcm& pcm, int frequency);
};

} // namespace Platform
