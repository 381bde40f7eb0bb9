#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "Platform/AudioCaptureBackend.h"

namespace PlonkoTest {

// A microphone that records a generated signal: sample i of a take (counted
// from each open) is signal(i). Nothing arrives on its own: feed() hands the
// next samples to the recorder on the caller's thread, so a test decides how
// much is recorded by every frame.
class FakeMicrophone : public Platform::AudioCaptureBackend {
public:
    explicit FakeMicrophone(std::function<std::int16_t(unsigned int)> signal) : mSignal(std::move(signal)) {}

    bool open(int frequency, Sink sink, void* user) override;
    void close() override;

    // Delivers the next count samples while open; nothing otherwise.
    void feed(unsigned int count);
    bool isOpen() const { return mSink != nullptr; }
    int getFrequency() const { return mFrequency; }
    // Samples delivered since the last open.
    unsigned int getDelivered() const { return mNext; }
    // Makes the next opens fail, as a machine without a capture device does.
    void setAvailable(bool available) { mAvailable = available; }

private:
    std::function<std::int16_t(unsigned int)> mSignal;
    Sink mSink = nullptr;
    void* mUser = nullptr;
    unsigned int mNext = 0;
    int mFrequency = 0;
    bool mAvailable = true;
};

} // namespace PlonkoTest
