/*
 * Sets mass and position; the other fields keep their declared defaults.
 */
#include "QuivoPhysics/PointMass.h"

using Orvane::Vector2;

namespace QuivoPhysics {

PointMass::PointMass(float mass, const Vector2& position) : Mass(mass), Position(position) {}

} // namespace QuivoPhysics
