#pragma once

namespace QuivoPhysics {
class World;
}

namespace Plonko {

// The seven materials of a level's world (the car's chassis is 2, its tyres
// 3) and how each pair meets. The game screen and the headless level runs
// build their worlds from this one table, so a level is tested with the
// physics it is played with; each adds its own contact callbacks.
class LevelMaterials {
public:
    // Sets the penetration threshold, adds the six materials after the
    // default one and sets every pair that differs from the default.
    static void setUp(QuivoPhysics::World& world);
};

} // namespace Plonko
