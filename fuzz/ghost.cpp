// A ghost's information file (".carinfo") as the upload queue reads it.
#include "GameDataSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    FuzzSupport::writeInput(reinterpret_cast<const std::uint8_t*>("replay"), 6, "user/GhostReplays/a.carreplay");
    FuzzSupport::writeInput(data, size, "user/GhostReplays/a.carinfo");
    Plonko::GameSettings::queueNewGhost("a.scene", true);
    Plonko::GameSettings::QueuedGhostUploads.clear();
    return 0;
}
