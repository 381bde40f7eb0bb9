#pragma once

#include "Orvane/Audio/SoundEffectInstance.h"

namespace Orvane {

// An instance over an empty mono sound of its own that the microphone records
// into (SoundManager::startRecording). Unlike its base it owns the sound and
// releases it when destroyed, which ends its channels and any recording into it.
class RecordableSoundEffectInstance : public SoundEffectInstance {
public:
    RecordableSoundEffectInstance(std::shared_ptr<Platform::AudioSound> sound, Platform::AudioChannelGroup* group,
                                  int seconds);
    ~RecordableSoundEffectInstance() override;

    // The length it was made for.
    int getSeconds() const { return mSeconds; }

private:
    int mSeconds;
};

} // namespace Orvane
