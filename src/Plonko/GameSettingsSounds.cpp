// The nine customizable sounds: their switches and their custom groups.
#include "Plonko/GameSettings.h"

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/IO/FileHelper.h"

namespace Plonko {

Orvane::SoundManager* GameSettings::sSoundManager = nullptr;

namespace {

constexpr int kSoundCount = 9;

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
    const int group = getCustomizableSoundSetting(name) ? QuivoConstant::CustomSoundGroupNames[index]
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
    for (int n = 0; n < QuivoConstant::CustomSoundVariationCount[index]; ++n) {
        const std::string path = UserStoreBasePath + "/CustomSounds/" + QuivoConstant::CustomSoundFilenames[index] +
                                 std::to_string(n) + ".wav";
        if (Orvane::FileHelper::fileExists(path)) sounds->addSound(group, path, false);
    }
}

} // namespace Plonko
