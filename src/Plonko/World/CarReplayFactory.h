#pragma once

#include <functional>
#include <memory>

#include "Orvane/Math/Vector2.h"

namespace Orvane {
class ReplayableObject;
}
namespace QuivoPhysics {
class Body;
}

namespace Plonko {

// Makes the replay objects a car registers: a soft-body replay per body and a
// boolean replay per switch. The owner fills it in with the game's replay
// classes; an empty factory gives a car that records nothing (tools, tests of
// the physics alone).
class CarReplayFactory {
public:
    // body, its keyframe tolerances (position, angle), the scale the replay
    // shows, and a query that says whether the body is in the world (empty:
    // always); the returned object keyframes the body.
    using BodyReplayMaker = std::function<std::unique_ptr<Orvane::ReplayableObject>(
        QuivoPhysics::Body& body, float positionTolerance, float angleTolerance, const Orvane::Vector2& scale,
        std::function<bool()> inWorld)>;
    // flag and the number of keyframes it keeps per chunk.
    using BooleanReplayMaker = std::function<std::unique_ptr<Orvane::ReplayableObject>(bool& flag, int chunk)>;
    // Makes the body replay store its next keyframe whole.
    using ForceFullKeyframe = std::function<void(Orvane::ReplayableObject& bodyReplay)>;

    BodyReplayMaker makeBodyReplay;
    BooleanReplayMaker makeBooleanReplay;
    ForceFullKeyframe forceFullKeyframe;

    // The game's own replays: SoftBodyReplay for bodies, BooleanReplay for flags.
    static CarReplayFactory gameReplays();

    bool empty() const { return !makeBodyReplay || !makeBooleanReplay; }
};

} // namespace Plonko
