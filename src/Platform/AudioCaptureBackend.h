#pragma once

#include <cstdint>

namespace Platform {

// Where recorded samples come from: the default SDL capture device in the
// game (SdlAudioCapture), a generated signal in tests. Once open, the backend
// hands mono 16-bit samples at the asked rate to the sink, on a thread of its
// own or on the caller's, until it is closed; close returns only when no
// delivery is running.
class AudioCaptureBackend {
public:
    using Sink = void (*)(void* user, const std::int16_t* samples, unsigned count);

    virtual ~AudioCaptureBackend() = default;
    // False when no capture device can be opened.
    virtual bool open(int frequency, Sink sink, void* user) = 0;
    virtual void close() = 0;
};

} // namespace Platform
