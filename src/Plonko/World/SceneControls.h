#pragma once

#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/SceneDescription.h"

namespace Plonko {

// The kinematic controls a scene entry gives the object built from it: the
// game screen, the garage and the headless level runs attach them alike.
class SceneControls {
public:
    // Appends the entry's platform (between its start and end points; a path
    // it names is the caller's to link) and then its motor with its commands
    // to the object's controls. Returns the platform, or null without one.
    static GameSoftBody::KinematicPlatform* attach(GameSoftBody& object, const SceneDescription::ObjectInfo& entry);
};

} // namespace Plonko
