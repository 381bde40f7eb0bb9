// Level files come with packs: a scene is read as the game's loader reads it
// (its bodies' descriptions with it) and every object is built in a fresh
// world and stepped. Anything else is refused with an exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/SceneDescription.h"
#include "QuivoPhysics/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    const std::string path = FuzzSupport::writeInput(data, size, "level.scene");
    try {
        const Plonko::SceneDescription scene(path);
        // A fresh level for every input.
        QuivoPhysics::World world(4);
        std::vector<std::unique_ptr<Plonko::GameSoftBody>> bodies;
        for (const Plonko::SceneDescription::ObjectInfo& object : scene.mObjects) {
            const auto description = scene.mDescriptions.find(object.mName);
            if (description == scene.mDescriptions.end() || bodies.size() >= 64) continue;
            bodies.push_back(std::make_unique<Plonko::GameSoftBody>(description->second, &world, object.mPosition,
                                                                    object.mAngle * 0.0174533f, object.mScale, 0));
        }
        for (int i = 0; i < 3; ++i) {
            world.update(1.0f / 60.0f);
            for (auto& body : bodies) body->update(1.0f / 60.0f);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
