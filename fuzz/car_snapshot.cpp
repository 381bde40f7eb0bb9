// libFuzzer target: a car snapshot is read whole before the car changes, so
// any bytes either restore or are refused with the car exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzCar.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/Car.h"
#include "QuivoPhysics/World.h"

namespace {

std::string save(Plonko::Car& car)
{
    std::ostringstream out(std::ios::binary);
    Orvane::BinaryWriter w(out);
    car.saveState(w);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string carFile = fuzzCarFile(std::filesystem::temp_directory_path().string());
    QuivoPhysics::World world(8);
    world.addMaterial();
    world.addMaterial();
    Plonko::Car car(carFile, &world, Orvane::Vector2(0, 0), 0, 1, nullptr);
    if (!car.isValid()) std::abort();
    const std::string before = save(car);

    std::ostringstream archive(std::ios::binary);
    {
        Orvane::BinaryWriter writer(archive);
        writer.writeBytes(data, size);
    }
    std::istringstream in(archive.str(), std::ios::binary);
    try {
        Orvane::BinaryReader reader(in);
        car.restoreState(reader);
        save(car);
    } catch (const std::exception&) {
        if (save(car) != before) std::abort();
    }
    return 0;
}
