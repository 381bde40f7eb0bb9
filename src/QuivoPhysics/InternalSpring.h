#pragma once

namespace QuivoPhysics {

// A damped spring between two point masses of the same body.
struct InternalSpring {
    int pointMassA = 0;
    int pointMassB = 0;
    float springD = 0.0f;   // rest length
    float springK = 0.0f;   // spring constant
    float damping = 0.0f;   // damping constant
};

} // namespace QuivoPhysics
