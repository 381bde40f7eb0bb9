#pragma once

#include "Orvane/Math/Vector2.h"

namespace QuivoPhysics {

class Body;

// Asked about every contact of a material pair before it is resolved;
// false drops the contact. The last argument is the contact's normal
// velocity (negative when the point approaches the edge).
typedef bool (*CollisionCallback)(void* userData, Body* bodyA, int pointMassA, Body* bodyB, int edgePointMassA,
                                  int edgePointMassB, Orvane::Vector2 hitPoint, float normalVelocity);

// How bodies of two materials meet.
struct MaterialPair {
    bool Collide = true;
    float Elasticity = 0.7f;                // restitution of the impulse
    float Friction = 0.3f;                  // tangential damping of the impulse
    CollisionCallback Callback = nullptr;   // null for none
    void* CallbackUserData = nullptr;
};

} // namespace QuivoPhysics
