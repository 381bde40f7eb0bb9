#include "QuivoPhysics/PointMass.h"

using Orvane::Vector2;

namespace QuivoPhysics {

PointMass::PointMass(float mass, const Vector2& position) : Mass(mass), Position(position) {}

void PointMass::integrateForce(float elapsed)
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
    Force = Vector2::Zero;
}

} // namespace QuivoPhysics
