#pragma once

#include "Orvane/Math/Vector2.h"

namespace QuivoPhysics {

// One simulated corner of a body. A plain record: bodies, springs and the
// game read and write its fields directly.
class PointMass {
public:
    float Mass = 0.0f;                  // 0 makes the point immovable
    Orvane::Vector2 Position;           // world units
    Orvane::Vector2 Velocity;           // world units per second
    Orvane::Vector2 Force;              // accumulated since the last integration
    float LastElapsed = 0.0f;           // step the cached quotient was made for
    float LastElapsedOverMass = 1.0f;   // LastElapsed / Mass while the step stays the same

    PointMass() = default;
    PointMass(float mass, const Orvane::Vector2& position);

    // Semi-implicit Euler: velocity from the force, then position from the new
    // velocity; the force is cleared in every case. The quotient elapsed/Mass
    // is cached per step length, so a mass changed later is only seen once the
    // step length changes. Inline: it runs for every point mass of every step.
    void integrateForce(float elapsed)
    {
        if (Mass != 0.0f) {
            // A zero-length step always recomputes: the initial quotient (1.0)
            // would otherwise apply the whole force in a step of no time.
            if (LastElapsed != elapsed || elapsed == 0.0f) {
                LastElapsedOverMass = elapsed / Mass;
                LastElapsed = elapsed;
            }
            Velocity += Force * LastElapsedOverMass;
            Position += Velocity * elapsed;
        }
        Force = Orvane::Vector2::Zero;
    }
};

} // namespace QuivoPhysics
