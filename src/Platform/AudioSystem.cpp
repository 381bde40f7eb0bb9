/*
 * Ties the mixer, the SDL playback device, the sounds and the recorder together behind result
 * codes. init has to succeed first, since playing, creating and recording return NotInitialized
 * while mMixer is null. Callers own the sounds through shared_ptr; mSounds holds raw pointers,
 * through which update tops up streams and the destructor detaches what is left. With a device,
 * SDL's thread pulls samples through _playbackCallback while the other methods run on the caller's
 * thread.
 */
#include "Platform/AudioSystem.h"

#include <algorithm>

#include <dlfcn.h>

#include <SDL.h>

#include "Platform/AudioFile.h"
#include "Platform/AudioStreamDecoder.h"

namespace Platform {

namespace {
constexpr int MaxVoices = 4096;

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// SDL's ALSA backend lets the library print its own diagnostics to stderr when
// no card answers; the one warning the sound manager logs says it better. SDL
// loads the same library, so a handler set here covers its calls.
void quietAlsaMessages()
{
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a missing library is not looked for again. The handle is never
    // closed, which keeps the library loaded with its handler in place.
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&ignoreAlsaMessage);
}
} // namespace

AudioSystem::~AudioSystem()
{
    // The playback thread first, so nothing renders while the rest goes.
    if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
    mRecorder.stop();
    // A copy, because release calls _forgetSound, which erases from mSounds and would invalidate
    // the loop's iterators.
    const std::vector<AudioSound*> sounds = mSounds;
    for (AudioSound* s : sounds) s->release();
    if (mSdlAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioResult AudioSystem::init(int maxChannels, AudioOutput output)
{
    // A failed device start leaves mMixer null, so init may be called again after NoDevice.
    if (mMixer) return AudioResult::AlreadyInitialized;
    if (maxChannels < 1 || maxChannels > MaxVoices) return AudioResult::InvalidParam;
    auto mixer = std::make_shared<AudioMixer>(maxChannels, MixRate);

    if (output == AudioOutput::Device) {
        mDeviceError.clear();
        quietAlsaMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            mDeviceError = SDL_GetError();
            return AudioResult::NoDevice;
        }
        mSdlAudioStarted = true;
        SDL_AudioSpec want{};
        want.freq = MixRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512; // about 23 ms
        want.callback = &AudioSystem::_playbackCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        mMixer = std::move(mixer); // the callback may run as soon as the device opens
        // With no allowed changes (the last 0), SDL converts to whatever the hardware wants, and
        // the callback keeps getting 16-bit mono at MixRate. That is why have is not looked at.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            mDeviceError = SDL_GetError();
            // Undoes the steps above, so isInitialized stays false and the destructor does not
            // quit the subsystem a second time.
            mMixer.reset();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mSdlAudioStarted = false;
            return AudioResult::NoDevice;
        }
        // SDL opens a device paused; this starts playback.
        SDL_PauseAudioDevice(mDevice, 0);
        return AudioResult::Ok;
    }
    mMixer = std::move(mixer);
    return AudioResult::Ok;
}

AudioResult AudioSystem::getSoftwareFormat(AudioSoftwareFormat& format) const
{
    if (!mMixer) return AudioResult::NotInitialized;
    format.sampleRate = mMixer->getSampleRate();
    format.format = AudioSampleFormat::PCM16;
    format.outputChannels = 1;
    format.inputChannels = 8;
    format.resampleMethod = 1;
    format.bits = 16;
    return AudioResult::Ok;
}

AudioResult AudioSystem::createChannelGroup(const std::string& name, AudioChannelGroup*& group)
{
    group = nullptr;
    if (!mMixer) return AudioResult::NotInitialized;
    // Each group is allocated on its own, so the pointer handed out stays valid when the vector
    // grows.
    mGroups.push_back(std::make_unique<AudioChannelGroup>(name));
    group = mGroups.back().get();
    return AudioResult::Ok;
}

// Registers the sound by raw pointer, so the list does not keep it alive. _forgetSound has to take
// it out before it is destroyed, or update would follow a dangling pointer.
std::shared_ptr<AudioSound> AudioSystem::_newSound()
{
    std::shared_ptr<AudioSound> sound(new AudioSound(this));
    mSounds.push_back(sound.get());
    return sound;
}

AudioResult AudioSystem::createSound(const std::string& path, unsigned mode, std::shared_ptr<AudioSound>& sound,
                                     const AudioLoadOptions& options)
{
    sound.reset();
    if (!mMixer) return AudioResult::NotInitialized;
    if (options.channels != 0 && options.channels != 1) return AudioResult::InvalidParam;
    if (options.frequency < 0 || options.frequency > MaxSampleRate) return AudioResult::InvalidParam;
    AudioPcm pcm;
    // The file is read before _newSound is called, so a failed load leaves no entry in mSounds.
    const AudioResult r = AudioFile::read(path, pcm, options.limits);
    if (r != AudioResult::Ok) return r;
    // Mixing down comes first, which leaves a single channel to resample.
    if (options.channels == 1) AudioFile::mixToMono(pcm);
    if (options.frequency > 0) AudioFile::resample(pcm, options.frequency);

    std::shared_ptr<AudioSound> s = _newSound();
    s->mPcm = std::move(pcm);
    s->setMode(mode);
    sound = std::move(s);
    return AudioResult::Ok;
}

AudioResult AudioSystem::createStream(const std::string& path, unsigned mode, std::shared_ptr<AudioSound>& sound)
{
    sound.reset();
    if (!mMixer) return AudioResult::NotInitialized;
    std::unique_ptr<AudioStreamDecoder> decoder;
    // The loop flag goes in here because open already decodes: a file shorter than the ring's
    // 65,536 samples reaches its end in that first topUp, which must know whether to rewind or to
    // mark the end.
    const AudioResult r = AudioStreamDecoder::open(path, (mode & AudioLoopNormal) != 0, decoder);
    if (r != AudioResult::Ok) return r;
    std::shared_ptr<AudioSound> s = _newSound();
    s->mStream = std::move(decoder);
    s->setMode(mode);
    sound = std::move(s);
    return AudioResult::Ok;
}

AudioResult AudioSystem::createUserSound(unsigned frames, int frequency, std::shared_ptr<AudioSound>& sound)
{
    sound.reset();
    if (!mMixer) return AudioResult::NotInitialized;
    if (frames == 0 || frames > AudioFile::MaxFrames || frequency <= 0 || frequency > MaxSampleRate) {
        return AudioResult::InvalidParam;
    }
    std::shared_ptr<AudioSound> s = _newSound();
    s->mPcm.channels = 1;
    s->mPcm.frequency = frequency;
    // Mono, so one value per frame; zeros are silence.
    s->mPcm.samples.assign(frames, 0);
    sound = std::move(s);
    return AudioResult::Ok;
}

AudioResult AudioSystem::playSound(const std::shared_ptr<AudioSound>& sound, AudioChannelGroup* group, bool paused,
                                   AudioChannel& channel)
{
    // Cleared first, so the caller does not keep an old handle when a check below fails.
    channel = AudioChannel();
    if (!mMixer) return AudioResult::NotInitialized;
    if (!sound || sound->isReleased() || sound->mSystem != this) return AudioResult::InvalidHandle;
    if (sound->mStream) {
        // One reader per stream: the old channel ends, the file starts over.
        mMixer->stopSound(sound.get());
        // Has to follow stopSound: restart sets both ring counters to 0, which would clash with a
        // voice still popping samples.
        sound->mStream->restart();
    }
    return mMixer->play(*sound, group, paused, channel);
}

// Has to run often enough that no ring drains in between: a 44,100 Hz stream played at its own
// rate uses up 65,536 samples in about 1.5 s.
AudioResult AudioSystem::update()
{
    if (!mMixer) return AudioResult::NotInitialized;
    for (AudioSound* s : mSounds) {
        if (s->mStream) s->mStream->topUp();
    }
    mRecorder.closeIfFull();
    return AudioResult::Ok;
}

AudioResult AudioSystem::recordStart(const std::shared_ptr<AudioSound>& sound, bool loop)
{
    if (!mMixer) return AudioResult::NotInitialized;
    if (!sound || sound->isReleased() || sound->mSystem != this) return AudioResult::InvalidHandle;
    return mRecorder.start(*sound, loop);
}

AudioResult AudioSystem::recordStop()
{
    if (!mMixer) return AudioResult::NotInitialized;
    mRecorder.stop();
    return AudioResult::Ok;
}

AudioResult AudioSystem::isRecording(bool& recording) const
{
    recording = false;
    if (!mMixer) return AudioResult::NotInitialized;
    recording = mRecorder.isRecording();
    return AudioResult::Ok;
}

AudioResult AudioSystem::getRecordPosition(unsigned& samples) const
{
    samples = 0;
    if (!mMixer) return AudioResult::NotInitialized;
    samples = mRecorder.getPosition();
    return AudioResult::Ok;
}

AudioResult AudioSystem::otherAudioIsPlaying(bool& playing)
{
    playing = false;
    return AudioResult::Ok;
}

// The recorder and the mixer let go of the sound before it leaves the list, so neither still uses
// it when release goes on. A sound that is not listed makes the erase do nothing.
void AudioSystem::_forgetSound(AudioSound* sound)
{
    if (mRecorder.getTarget() == sound) mRecorder.stop();
    if (mMixer) mMixer->stopSound(sound);
    mSounds.erase(std::remove(mSounds.begin(), mSounds.end(), sound), mSounds.end());
}

// Runs on SDL's audio thread. SDL gives the length in bytes, so 1024 bytes ask render for 512
// samples.
void AudioSystem::_playbackCallback(void* self, std::uint8_t* stream, int length)
{
    static_cast<AudioSystem*>(self)->mMixer->render(reinterpret_cast<std::int16_t*>(stream),
                                                    length / static_cast<int>(sizeof(std::int16_t)));
}

} // namespace Platform
