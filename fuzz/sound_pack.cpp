// Sound packs: a zip of recordings that replace the game's customisable sounds.
#include "GameDataSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    Plonko::GameSettings::applyCustomSoundPack(FuzzSupport::writeInput(data, size, "in.zip"));
    return 0;
}
