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

    // What load does with a local set whose manifest refuses its files
    // (GhostFileSet::settle: a damaged manifest, files of two saves).
    enum class RefusedSet {
        Throw, // the ghost is not built
        // Its files are read as they are, for a caller that checks them by
        // other means before it shows the ghost (mSetRefused says so). The
        // car information must then be read, and the replay must hold a run
        // of the car it names.
        Read,
    };

    // Builds the world, the car at position and the replay manager, and loads
    // the keyframes. Throws std::exception when the car file is found in
    // neither the content nor the user folder, when downloaded metadata or a
    // local car information names anything but a plain file name, when a
    // package cannot be read, for a refused local set (see RefusedSet), and
    // passes on a damaged replay's error; the caller drops the ghost (what was
    // built so far goes with this object).
    void load(GhostCarDescription& desc, Orvane::Vector2& position, RefusedSet refused = RefusedSet::Throw);

    QuivoPhysics::World* mWorld = nullptr;             // owned
    Car* mCar = nullptr;                               // owned
    Orvane::ReplayManager* mReplayManager = nullptr;   // owned
    std::string mName;
    // A local set its manifest refused, read as RefusedSet::Read asked.
    bool mSetRefused = false;

private:
    // The car file the downloaded metadata names, or "" when the file is
    // missing or not ghost metadata.
    static std::string _readMetaDataCarFile(const std::string& path);
    void _loadPackage(const std::string& path);
    void _paint(const GhostCarDescription& desc, const std::string& skin, bool builtIn);
};

} // namespace Plonko
