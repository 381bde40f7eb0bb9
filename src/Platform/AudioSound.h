#pragma once

#include <cstdint>
#include <memory>

#include "Platform/AudioFile.h"
#include "Platform/AudioResult.h"

namespace Platform {

class AudioSystem;
class AudioStreamDecoder;

// Loop modes of sounds and channels (bit flags).
enum AudioMode : unsigned {
    AudioLoopOff = 0x1,
    AudioLoopNormal = 0x2,
};

// Sample formats the layer holds. Every sound in memory is signed 16-bit.
enum class AudioSampleFormat {
    PCM16 = 2,
};

// A sound of an AudioSystem: samples held in memory (loaded from a file or
// created empty for recording) or a stream decoded while it plays. Shared by
// whoever uses it; release() ends every channel playing it, stops a recording
// into it and frees its samples, after which every call fails cleanly with
// AudioResult::InvalidHandle. Main thread only.
class AudioSound {
public:
    ~AudioSound();
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    AudioResult release();
    bool isReleased() const { return mReleased; }
    bool isStream() const { return mStream != nullptr; }

    AudioResult getSystemObject(AudioSystem*& system) const;
    AudioResult getFormat(AudioSampleFormat& format, int& channels, int& bits) const;
    // Frames (samples per channel).
    AudioResult getLength(unsigned& frames) const;
    // The frequency (Hz) a new channel plays the sound at.
    AudioResult getDefaultFrequency(float& frequency) const;
    // The loop mode new channels start with.
    AudioResult getMode(unsigned& mode) const;
    AudioResult setMode(unsigned mode);

    // Direct access to the samples of a sound in memory, in bytes. The part
    // handed out ends at the end of the sound (lockedBytes may be shorter
    // than asked); an offset past the end is refused. Samples below the
    // record position of a running recording are final; later ones may still
    // change.
    AudioResult lock(unsigned offsetBytes, unsigned lengthBytes, unsigned char*& data, unsigned& lockedBytes);
    AudioResult unlock(unsigned char* data, unsigned lockedBytes);

private:
    friend class AudioSystem;
    friend class AudioMixer;
    friend class AudioChannel;
    friend class AudioRecorder;

    explicit AudioSound(AudioSystem* system);
    unsigned _frames() const;
    // The channels of frame i averaged (mono mix); i below _frames().
    float _sample(unsigned i) const;

    AudioSystem* mSystem; // null once released or once the system is gone
    AudioPcm mPcm;
    std::unique_ptr<AudioStreamDecoder> mStream;
    unsigned mMode = AudioLoopOff;
    unsigned mLocks = 0;
    bool mReleased = false;
};

} // namespace Platform
