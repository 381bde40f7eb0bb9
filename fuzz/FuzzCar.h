#pragma once

#include <exception>
#include <fstream>
#include <string>

#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/World/GhostCar.h"

// A small two-tire car with a balloon, written once to a file the fuzz
// targets build their car from.
inline const std::string& fuzzCarFile(const std::string& folder)
{
    static const std::string path = [&folder] {
        const std::string file = folder + "/fuzz.car";
        std::ofstream(file) << R"(<Car>
<Shape1><Point x="-1" y="-0.5"/><Point x="-1" y="0.5"/><Point x="0" y="0.8"/><Point x="1" y="0.5"/>
<Point x="1" y="-0.5"/><Point x="0" y="-0.6"/></Shape1>
<Shape2><Point x="-2" y="-0.5"/><Point x="-2" y="1.5"/><Point x="0" y="1.8"/><Point x="2" y="1.5"/>
<Point x="2" y="-0.5"/><Point x="0" y="-0.6"/></Shape2>
<Balloon Buoyancy="1.5" Movement="0.5" SpawnPoint="2"/>
<Tire PosX="-1" PosY="-1" Drive="1"/><Tire PosX="1" PosY="-1" Drive="0.5"/>
</Car>)";
        return file;
    }();
    return path;
}

// Loads the ghost a description names, into a fresh ghost, world and
// recorder, and plays it back near and far; a refusal is an exception.
inline void loadAndPlayGhost(Plonko::GhostCarDescription& desc,
                             Plonko::GhostCar::RefusedSet refused = Plonko::GhostCar::RefusedSet::Throw)
{
    Orvane::Vector2 position(0, 0);
    try {
        Plonko::GhostCar ghost;
        ghost.load(desc, position, refused);
        ghost.mReplayManager->playbackSetTime(0.5f);
        ghost.mReplayManager->playbackSetTime(1e6f);
    } catch (const std::exception&) {
    }
}
