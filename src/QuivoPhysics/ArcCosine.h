#pragma once

namespace QuivoPhysics {

// The single-precision arc cosine the physics derives body angles with.
//
// It is the arc cosine of fdlibm's single-precision library (Sun
// Microsystems, 1993, freely distributable; the float conversion by Ian
// Lance Taylor), which the C library of the systems we build on ships as
// acosf: the same rational approximation, the same coefficients, the same
// operations in the same order, so the results are the same to the bit.
// The physics carries its own copy for two reasons. A body's angle is the
// mean of its points' arc cosines, and the arc cosine was the costliest call
// of a step: here four are taken at once. And a C library that changes its
// acosf (newer ones round correctly, which differs in the last bit) would
// otherwise change every recorded trajectory.
class ArcCosine {
public:
    // Radians in [0, pi]; not a number outside [-1, 1] and for not a number.
    static float of(float x);
    // out[k] = of(in[k]) for k below count; in and out may be the same array.
    static void ofMany(const float* in, float* out, int count);
};

} // namespace QuivoPhysics
