#include "Platform/AudioRecorder.h"

#include <SDL.h>

#include "Platform/AudioSound.h"

namespace Platform {

AudioRecorder::~AudioRecorder()
{
    stop();
    if (mSdlAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioResult AudioRecorder::start(AudioSound& sound, bool loop)
{
    if (sound.isReleased()) return AudioResult::InvalidHandle;
    if (sound.isStream() || sound.mPcm.channels != 1) return AudioResult::Unsupported;
    if (sound.mPcm.samples.empty() || sound.mPcm.frequency <= 0) return AudioResult::InvalidParam;
    stop();
    if (!mSdlAudioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AudioResult::RecordDevice;
        mSdlAudioStarted = true;
    }

    mTarget = &sound;
    mBuffer = sound.mPcm.samples.data();
    mCapacity = static_cast<unsigned>(sound.mPcm.samples.size());
    mLoop = loop;
    mPosition.store(0, std::memory_order_release);
    mFull.store(false, std::memory_order_release);

    // SDL converts whatever the device gives to exactly this format.
    SDL_AudioSpec want{};
    want.freq = sound.mPcm.frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &AudioRecorder::_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    mDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (mDevice == 0) {
        mTarget = nullptr;
        mBuffer = nullptr;
        mCapacity = 0;
        return AudioResult::RecordDevice;
    }
    SDL_PauseAudioDevice(mDevice, 0);
    return AudioResult::Ok;
}

void AudioRecorder::stop()
{
    if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
    mTarget = nullptr;
    mBuffer = nullptr;
    mCapacity = 0;
}

bool AudioRecorder::isRecording() const
{
    return mDevice != 0 && !mFull.load(std::memory_order_acquire);
}

void AudioRecorder::closeIfFull()
{
    if (mDevice != 0 && mFull.load(std::memory_order_acquire)) stop();
}

void AudioRecorder::_callback(void* self, std::uint8_t* stream, int length)
{
    static_cast<AudioRecorder*>(self)->_capture(reinterpret_cast<const std::int16_t*>(stream),
                                                static_cast<unsigned>(length) / sizeof(std::int16_t));
}

void AudioRecorder::_capture(const std::int16_t* samples, unsigned count)
{
    if (mFull.load(std::memory_order_relaxed)) return;
    unsigned pos = mPosition.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        mBuffer[pos++] = samples[i];
        if (pos == mCapacity) {
            if (!mLoop) {
                mPosition.store(pos, std::memory_order_release);
                mFull.store(true, std::memory_order_release);
                return;
            }
            pos = 0;
        }
    }
    mPosition.store(pos, std::memory_order_release);
}

} // namespace Platform
