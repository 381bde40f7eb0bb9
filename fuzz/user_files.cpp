// The small files the player (or anyone with the disk) may edit, and links
// opened from outside: the first byte picks "defaults.plist", a "--script"
// file, "plonko.conf", the settings file with a digest that matches it (so
// the whole file is read) or one taken from the input, or a link. Each is read as at start-up; none may crash
// or abort.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "Classes/AppLink.h"
#include "Classes/ScriptRunner.h"
#include "GameDataSupport.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Platform/UserDefaults.h"
#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/UserConfiguration.h"

namespace {

void writeDigest(const std::string& path, const std::string& digest)
{
    std::ostringstream out(std::ios::binary);
    {
        Orvane::BinaryWriter writer(out);
        writer.Write(digest);
    }
    Orvane::FileHelper::replaceWholeFile(path, out.str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    if (size == 0) return 0;
    using Plonko::GameSettings;
    const std::string store = GameSettings::UserStoreBasePath;
    const std::string body = FuzzSupport::text(data + 1, size - 1);
    try {
        switch (data[0] % 6) {
        case 0: {
            Orvane::FileHelper::replaceWholeFile(store + "/defaults.plist", body);
            Platform::UserDefaults defaults(store + "/defaults.plist");
            defaults.registerDefaults(Platform::UserDefaults::settingsDefaults());
            if (defaults.load()) defaults.getString("app_version_number");
            std::filesystem::remove(store + "/defaults.plist");
            break;
        }
        case 1: {
            ScriptRunner script;
            std::string error;
            if (script.load(body, error)) {
                ScriptRunner::Actions none;
                for (std::uint64_t frame = 1; frame <= 3; ++frame) script.runFrame(frame, none);
            }
            break;
        }
        case 2: {
            Orvane::FileHelper::replaceWholeFile(store + "/" + Plonko::UserConfiguration::FileName, body);
            std::string value;
            for (const char* name : {"api_key", "api_secret", "base_url", "digest_text"}) {
                Plonko::UserConfiguration::getValue(store, name, value);
            }
            break;
        }
        case 5: {
            AppLink link;
            if (link.parse(body)) {
                for (const auto& entry : link.getQuery()) AppLink::isSafeFileReference(entry.second);
            }
            break;
        }
        default: {
            // The settings pair, as loadSettings finds it.
            const std::string settings = store + "/" + QuivoConstant::GameSettingsFile;
            const std::string digest = store + "/" + QuivoConstant::GameSettingsHashFile;
            Orvane::FileHelper::replaceWholeFile(settings, body);
            std::string computed;
            if (data[0] % 6 == 3 && Plonko::HashWrapper::hashWithInstallationKey(body, computed)) {
                writeDigest(digest, computed);
            } else {
                writeDigest(digest, body.substr(0, 40));
            }
            GameSettings::loadSettings();
            GameSettings::QueuedGhostUploads.clear();
            GameSettings::FriendGhostList.clear();
            // A pair moved aside is not the next input's.
            for (const auto& entry : std::filesystem::directory_iterator(store)) {
                if (entry.is_regular_file()) std::filesystem::remove(entry.path());
            }
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
