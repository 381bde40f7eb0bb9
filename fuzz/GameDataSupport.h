#pragma once

// The game data readers' surroundings for the fuzz programs: a user store and
// a content folder of their own, fixed digest keys and a silent sound manager.
#include <filesystem>

#include "FuzzSupport.h"
#include "Orvane/Audio/SoundManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"

namespace FuzzSupport {

inline void prepareGameData()
{
    static bool done = false;
    if (done) return;
    done = true;
    using Plonko::GameSettings;
    GameSettings::UserStoreBasePath = folder() + "/user";
    GameSettings::ContentBasePath = folder() + "/content";
    for (const char* sub : {"GhostReplays", "Scenes", "Cars", "Materials", "ReferenceGhosts", "Scripts",
                            "CustomSounds"}) {
        std::filesystem::create_directories(GameSettings::UserStoreBasePath + "/" + sub);
    }
    std::filesystem::create_directories(GameSettings::ContentBasePath + "/Textures/Cars");
    Plonko::HashWrapper::setKeys("fuzz key", "fuzz text");
    static Orvane::SoundManager sounds(Platform::AudioOutput::Manual);
    GameSettings::setSoundManager(&sounds);
}

} // namespace FuzzSupport
