#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AudioChannel.h"
#include "Platform/AudioChannelGroup.h"
#include "Platform/AudioFile.h"
#include "Platform/AudioMixer.h"
#include "Platform/AudioRecorder.h"
#include "Platform/AudioResult.h"
#include "Platform/AudioSound.h"

namespace Platform {

// Where the mix goes.
enum class AudioOutput {
    Device, // an SDL playback device pulls it on its own thread
    Manual, // nobody: the owner calls the mixer's render (tests, tools)
};

// What the mixer produces and takes.
struct AudioSoftwareFormat {
    int sampleRate = 0;
    AudioSampleFormat format = AudioSampleFormat::PCM16;
    int outputChannels = 0;
    int inputChannels = 0;  // most channels a sound may have (mixed down)
    int resampleMethod = 0; // 1: linear interpolation
    int bits = 0;
};

// Conversions applied to a sound file as it loads; 0 keeps the file's value.
struct AudioLoadOptions {
    int channels = 0;  // only 1 (mix down) is supported
    int frequency = 0; // Hz
    AudioLimits limits; // what the file may hold, before the conversions
};

// The audio layer: one mixer of a fixed number of voices at 22,050 Hz mono,
// channel groups with volumes, sounds in memory and streamed, and recording
// from the default capture device. Main thread only (the mixer and the
// capture device run on SDL's threads behind it). Sounds and channel handles
// may outlive the system (they fail cleanly once it is gone); groups may not.
class AudioSystem {
public:
    static constexpr int MixRate = 22050;
    // The highest rate a sound is converted to on load or made at.
    static constexpr int MaxSampleRate = 192000;

    AudioSystem() = default;
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Starts the mixer with maxChannels voices (1..4096) and, for
    // AudioOutput::Device, opens the default SDL playback device.
    AudioResult init(int maxChannels, AudioOutput output);
    bool isInitialized() const { return mMixer != nullptr; }
    // Why the last init could not open the device (empty when it could).
    const std::string& getDeviceError() const { return mDeviceError; }
    AudioResult getSoftwareFormat(AudioSoftwareFormat& format) const;

    AudioResult createChannelGroup(const std::string& name, AudioChannelGroup*& group);
    // A sound file decoded into memory, looping when mode has AudioLoopNormal.
    AudioResult createSound(const std::string& path, unsigned mode, std::shared_ptr<AudioSound>& sound,
                            const AudioLoadOptions& options = AudioLoadOptions());
    // A sound file decoded while it plays (mono); one channel at a time.
    AudioResult createStream(const std::string& path, unsigned mode, std::shared_ptr<AudioSound>& sound);
    // A silent mono sound of `frames` samples for recording into.
    AudioResult createUserSound(unsigned frames, int frequency, std::shared_ptr<AudioSound>& sound);

    // Starts a sound of this system on a voice of the group (null: no group).
    // A stream starts again from its beginning.
    AudioResult playSound(const std::shared_ptr<AudioSound>& sound, AudioChannelGroup* group, bool paused,
                          AudioChannel& channel);

    // Per-frame upkeep: decodes ahead for the streams, closes a capture
    // device whose recording is complete.
    AudioResult update();

    AudioResult recordStart(const std::shared_ptr<AudioSound>& sound, bool loop);
    AudioResult recordStop();
    AudioResult isRecording(bool& recording) const;
    AudioResult getRecordPosition(unsigned& samples) const;
    // Where later recordings come from (stops one in progress); null: the
    // default SDL capture device.
    void setCaptureBackend(std::shared_ptr<AudioCaptureBackend> backend) { mRecorder.setBackend(std::move(backend)); }

    // Whether another application's audio is playing. The desktop mixes every
    // application's audio, so this is always false on Linux.
    static AudioResult otherAudioIsPlaying(bool& playing);

    // The mixer (null before init); its render() is the output.
    AudioMixer* getMixer() { return mMixer.get(); }

    // Called by AudioSound::release.
    void _forgetSound(AudioSound* sound);

private:
    static void _playbackCallback(void* self, std::uint8_t* stream, int length);
    std::shared_ptr<AudioSound> _newSound();

    std::shared_ptr<AudioMixer> mMixer;
    std::vector<std::unique_ptr<AudioChannelGroup>> mGroups;
    std::vector<AudioSound*> mSounds; // live sounds, for detaching and stream top-ups
    AudioRecorder mRecorder;
    std::uint32_t mDevice = 0;
    bool mSdlAudioStarted = false;
    std::string mDeviceError;
};

} // namespace Platform
