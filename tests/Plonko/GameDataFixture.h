#pragma once

// A user store and a content folder of their own, the saved game state at its
// start-up values, a sound manager that renders nowhere, and the system clock
// and key files put back afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace TestSupport {

// Every static the settings file and the ghost queue keep, at its start-up value.
// Runs f with the log captured; returns what it logged, each line as
// "<LEVEL> <text>\n".
template <class F>
std::string printedBy(F&& f)
{
    return loggedBy(std::forward<F>(f));
}

// A zip made with the game's own writer from (entry name, bytes) pairs; the
// names are stored exactly as given, however odd.
inline void makeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    TempFolder staging;
    Orvane::ZipArchiveCreator zip(path);
    ASSERT_TRUE(zip.isOpen());
    int n = 0;
    for (const auto& entry : entries) {
        const std::string source = staging.write("entry" + std::to_string(n++), entry.second);
        ASSERT_TRUE(zip.addFileToZip(source, entry.first)) << entry.first;
    }
    ASSERT_TRUE(zip.close());
}

class GameDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("PLONKO_API_SECRET");
        unsetenv("PLONKO_CONTENT_HASH_TEXT");
        Plonko::HashWrapper::clearKeys();
        Plonko::GameSettings::resetToDefaults();
        Plonko::GameSettings::ContentBasePath = folder.file("content");
        Plonko::GameSettings::UserStoreBasePath = folder.file("user");
        for (const char* sub : {"GhostReplays", "Scenes", "Cars", "Materials", "ReferenceGhosts", "Scripts",
                                "CustomSounds"}) {
            std::filesystem::create_directories(user(sub));
        }
        std::filesystem::create_directories(content("Textures/Cars"));
        Plonko::GameSettings::setSoundManager(&sounds);
    }

    void TearDown() override
    {
        Plonko::GameSettings::setSoundManager(nullptr);
        Plonko::GameSettings::setTimeSource(nullptr);
        Plonko::GameSettings::setCarChooserMaker(nullptr);
        Plonko::HashWrapper::clearKeys();
        Plonko::GameSettings::resetToDefaults();
    }

    std::string user(const std::string& relative) const { return folder.file("user/" + relative); }
    std::string content(const std::string& relative) const { return folder.file("content/" + relative); }

    // Writes bytes below the folder, making the folders on the way.
    std::string put(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(folder.path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    TempFolder folder;
    Orvane::SoundManager sounds{Platform::AudioOutput::Manual};
};

} // namespace TestSupport
