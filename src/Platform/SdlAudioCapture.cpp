/*
 * Records through SDL and passes the samples to a sink function. The audio subsystem starts with
 * the first open and stays up until destruction. open closes any earlier device before it changes
 * the sink fields, because the audio thread reads them.
 */
#include "Platform/SdlAudioCapture.h"

#include <SDL.h>

namespace Platform {

SdlAudioCapture::~SdlAudioCapture()
{
    // The device must be closed before its subsystem is shut down.
    close();
    if (mSdlAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioCapture::open(int frequency, Sink sink, void* user)
{
    close();
    if (!mSdlAudioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        mSdlAudioStarted = true;
    }
    mSink = sink;
    mUser = user;
    // SDL converts whatever the device gives to exactly this format.
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudioCapture::_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    mDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (mDevice == 0) return false;
    // SDL opens devices paused; callbacks start only now.
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

void SdlAudioCapture::close()
{
    // Closing waits for a callback in progress.
    if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
}

void SdlAudioCapture::_callback(void* self, std::uint8_t* stream, int length)
{
    auto* capture = static_cast<SdlAudioCapture*>(self);
    // length counts bytes: 1024 bytes are 512 samples.
    capture->mSink(capture->mUser, reinterpret_cast<const std::int16_t*>(stream),
                   static_cast<unsigned>(length) / sizeof(std::int16_t));
}

} // namespace Platform
