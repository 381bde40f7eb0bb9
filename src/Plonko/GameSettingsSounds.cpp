// The nine customizable sounds: their switches and their custom groups.
#include "Plonko/GameSettings.h"

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/AudioFile.h"

namespace Plonko {

Orvane::SoundManager* GameSettings::sSoundManager = nullptr;

namespace {

constexpr int kSoundCount = 9;

// The sounds whose recordings are there but none of which loaded: switched
// on, they play the game's own rather than nothing.
bool sRecordingsRefused[kSoundCount] = {};

// The index among the nine, exact comparison; -1 for any other name.
int customSoundIndex(const std::string& name)
{
    for (int i = 0; i < kSoundCount; ++i) {
        if (QuivoConstant::CustomizableSounds[i] == name) return i;
    }
    return -1;
}

} // namespace

void GameSettings::setSoundManager(Orvane::SoundManager* manager)
{
    sSoundManager = manager;
    // Another manager holds none of the groups loaded into this one.
    for (bool& refused : sRecordingsRefused) refused = false;
}

Platform::AudioLimits GameSettings::customSoundLimits()
{
    Platform::AudioLimits limits;
    limits.maxChannels = MaxCustomSoundChannels;
    limits.maxFrequency = MaxCustomSoundRate;
    limits.maxSeconds = MaxCustomSoundSeconds;
    // No pack could bring a larger one.
    limits.maxFileBytes = MaxPackEntrySize;
    return limits;
}

Orvane::SoundManager* GameSettings::getSoundManager()
{
    return sSoundManager != nullptr ? sSoundManager : Orvane::SoundManager::getInstancePtr();
}

void GameSettings::setCustomizableSoundSetting(std::string name, bool useRecording)
{
    mCustomSoundSettings[name] = useRecording;
}

bool GameSettings::getCustomizableSoundSetting(std::string name)
{
    if (customSoundIndex(name) < 0) return false;
    auto it = mCustomSoundSettings.find(name);
    return it != mCustomSoundSettings.end() && it->second;
}

void GameSettings::playCustomizableSound(std::string name, float volume)
{
    const int index = customSoundIndex(name);
    if (index < 0) return;
    const bool recordings = getCustomizableSoundSetting(name) && !sRecordingsRefused[index];
    const int group = recordings ? QuivoConstant::CustomSoundGroupNames[index]
                                 : QuivoConstant::CustomSoundOriginalGroupNames[index];
    getSoundManager()->playSoundFromGroup(group, volume);
}

void GameSettings::loadCustomizableSounds(int index)
{
    if (index == -1) {
        for (int i = 0; i < kSoundCount; ++i) _loadCustomizableSoundGroup(i);
    } else {
        _loadCustomizableSoundGroup(index);
    }
}

void GameSettings::_loadCustomizableSoundGroup(int index)
{
    if (index < 0 || index >= kSoundCount) return;
    Orvane::SoundManager* sounds = getSoundManager();
    const int group = QuivoConstant::CustomSoundGroupNames[index];
    sounds->removeGroup(group);
    const Platform::AudioLimits limits = customSoundLimits();
    bool refused = false;
    for (int n = 0; n < QuivoConstant::CustomSoundVariationCount[index]; ++n) {
        const std::string path = UserStoreBasePath + "/CustomSounds/" + QuivoConstant::CustomSoundFilenames[index] +
                                 std::to_string(n) + ".wav";
        // The sound manager's line says why one is refused; the file stays.
        if (Orvane::FileHelper::fileExists(path) && sounds->addSound(group, path, false, limits) < 0) refused = true;
    }
    // Without a sound system nothing plays either way.
    sRecordingsRefused[index] = refused && sounds->isInitialised() && sounds->soundCountForGroup(group) == 0;
    if (sRecordingsRefused[index]) {
        Orvane::Log::errorf("no recording of %s could be used; the game's own sound plays instead",
                            QuivoConstant::CustomizableSounds[index].c_str());
    }
}

} // namespace Plonko
