// Car files come with packs. Any text must build a car that drives, records
// and writes its ghost recording, or be refused with a reason; nothing may
// throw past the car's own refusal.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>

#include "FuzzSupport.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarReplayFactory.h"
#include "QuivoPhysics/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    const std::string path = FuzzSupport::writeInput(data, size, "fuzz.car");
    // A fresh world and recorder for every input.
    QuivoPhysics::World world(4);
    Orvane::ReplayManager replays;
    Plonko::Car car(path, &world, Orvane::Vector2(0, 0), 0, 0, &replays, Plonko::CarReplayFactory::gameReplays());
    if (!car.isValid()) return 0;
    for (int i = 0; i < 4; ++i) {
        world.update(1.0f / 60.0f);
        car.update(1.0f / 60.0f);
        replays.addKeyframes(1.0f / 60.0f);
    }
    // A car the loader took is one its ghost can be written for.
    std::ostringstream ghost(std::ios::binary);
    Orvane::ReplayManager::saveToStreamOnlyThese(car.getReplayObjects(), ghost);
    return 0;
}
