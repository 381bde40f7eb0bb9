#pragma once

#include "Platform/AudioCaptureBackend.h"

namespace Platform {

// The default SDL capture device, converted by SDL to mono 16-bit samples at
// the asked rate and delivered on SDL's audio thread.
class SdlAudioCapture : public AudioCaptureBackend {
public:
    SdlAudioCapture() = default;
    ~SdlAudioCapture() override;
    SdlAudioCapture(const SdlAudioCapture&) = delete;
    SdlAudioCapture& operator=(const SdlAudioCapture&) = delete;

    bool open(int frequency, Sink sink, void* user) override;
    void close() override;

private:
    static void _callback(void* self, std::uint8_t* stream, int length);

    std::uint32_t mDevice = 0;
    bool mSdlAudioStarted = false;
    Sink mSink = nullptr;
    void* mUser = nullptr;
};

} // namespace Platform
