// Soft-body descriptions (the XML and the compiled ".sbbin") come with levels
// and packs: the first byte picks the form. Whatever is taken in must build
// a body that steps; anything else is refused with an exception.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "FuzzSupport.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "QuivoPhysics/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (size == 0) return 0;
    const std::string path = FuzzSupport::writeInput(data + 1, size - 1, (data[0] & 1) ? "body.sbbin" : "body.softbody");
    try {
        const Plonko::GameSoftBodyDescription description(path);
        // A fresh world for every input: nothing carries over.
        QuivoPhysics::World world(4);
        Plonko::GameSoftBody body(description, &world, Orvane::Vector2(0, 0), 0.3f, Orvane::Vector2(1, 1), 0);
        for (int i = 0; i < 3; ++i) {
            world.update(1.0f / 60.0f);
            body.update(1.0f / 60.0f);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
