#pragma once

#include <cstddef>
#include <string>

#include "Orvane/Math/Vector2.h"

namespace Orvane {
class ReplayManager;
}
namespace QuivoPhysics {
class World;
}

namespace Plonko {

class Car;
class GhostCarDescription;

// A recorded run of a car shown beside the player's: the car rebuilt in a
// private world that is never stepped, moved only by its own replay
// manager's playback. It touches nothing of the level and raises nothing.
class GhostCar {
public:
    // The largest replay member of a downloaded package we read (a long run
    // is a few hundred kilobytes).
    static constexpr std::size_t MaxPackageReplaySize = 16u * 1024u * 1024u;

    GhostCar() = default;
    ~GhostCar();
    GhostCar(const GhostCar&) = delete;
    GhostCar& operator=(const GhostCar&) = delete;

    // Builds the world, the car at position and the replay manager, and loads
    // the keyframes. Throws std::exception when the car file is found in
    // neither the content nor the user folder, when downloaded metadata names
    // anything but a plain file name, when a package cannot be read, and
    // passes on a damaged replay's error; the caller drops the ghost (what was
    // built so far goes with this object).
    void load(GhostCarDescription& desc, Orvane::Vector2& position);

    QuivoPhysics::World* mWorld = nullptr;             // owned
    Car* mCar = nullptr;                               // owned
    Orvane::ReplayManager* mReplayManager = nullptr;   // owned
    std::string mName;

private:
    // The car file the downloaded metadata names, or "" when the file is
    // missing or not ghost metadata.
    static std::string _readMetaDataCarFile(const std::string& path);
    void _loadPackage(const std::string& path);
    void _paint(const GhostCarDescription& desc, const std::string& skin, bool builtIn);
};

} // namespace Plonko
