/*
 * Passes a sound to the base instance and releases it on destruction. This runs before the base
 * destructor, which by then finds mSound null but mChannel unchanged.
 */
#include "Orvane/Audio/RecordableSoundEffectInstance.h"

#include "Platform/AudioSound.h"

namespace Orvane {

RecordableSoundEffectInstance::RecordableSoundEffectInstance(std::shared_ptr<Platform::AudioSound> sound,
                                                             Platform::AudioChannelGroup* group, int seconds)
    : SoundEffectInstance(std::move(sound), group), mSeconds(seconds)
{
}

RecordableSoundEffectInstance::~RecordableSoundEffectInstance()
{
    if (mSound) mSound->release();
    mSound.reset();
}

} // namespace Orvane
