// The settings file's fields (both versions), as the player's disk holds them.
#include <sstream>

#include "GameDataSupport.h"
#include "Orvane/IO/BinaryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    if (size == 0) return 0;
    // The first byte picks the version, as the file's own first byte does.
    std::istringstream in(FuzzSupport::text(data + 1, size - 1));
    try {
        Orvane::BinaryReader reader(in);
        if (data[0] & 1) {
            Plonko::GameSettings::_loadSettingsVer2(reader);
        } else {
            Plonko::GameSettings::_loadSettingsVer1(reader);
        }
    } catch (const std::exception&) {
    }
    Plonko::GameSettings::QueuedGhostUploads.clear();
    Plonko::GameSettings::FriendGhostList.clear();
    return 0;
}
