/*
 * Fills a factory with functions that build the game's replay objects and hand them out as owned
 * base-class pointers. The functions capture nothing, so the returned factory can be copied and
 * kept freely.
 */
#include "Plonko/World/CarReplayFactory.h"

#include <utility>

#include "Plonko/World/BooleanReplay.h"
#include "Plonko/World/SoftBodyReplay.h"

namespace Plonko {

CarReplayFactory CarReplayFactory::gameReplays()
{
    CarReplayFactory f;
    f.makeBodyReplay = [](QuivoPhysics::Body& body, float positionTolerance, float angleTolerance,
                          const Orvane::Vector2& scale, std::function<bool()> inWorld) {
        auto replay = std::make_unique<SoftBodyReplay>(&body, positionTolerance, angleTolerance);
        replay->mScale = scale;
        replay->mInWorldFunction = std::move(inWorld);
        return std::unique_ptr<Orvane::ReplayableObject>(std::move(replay));
    };
    f.makeBooleanReplay = [](bool& flag, int chunk) {
        return std::unique_ptr<Orvane::ReplayableObject>(std::make_unique<BooleanReplay>(flag, chunk));
    };
    // The cast is unchecked: pass an object from makeBodyReplay, not one from makeBooleanReplay,
    // which is of another class.
    f.forceFullKeyframe = [](Orvane::ReplayableObject& bodyReplay) {
        // Only ever handed the replays made above.
        static_cast<SoftBodyReplay&>(bodyReplay).mForceFullKeyframe = true;
    };
    return f;
}

} // namespace Plonko
