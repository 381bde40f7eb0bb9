#pragma once

namespace Plonko {

class CarTire;

// A spring from a chassis point mass to a tire's centre, with a rest length,
// stiffness and damping for each of the car's two shapes.
class SuspensionShock {
public:
    SuspensionShock(int pointMass, CarTire* tire, float d1, float d2, float k1, float k2, float damp1, float damp2);

    // Linear blend of the current values, t = 0 first shape, 1 second.
    void interpolateD(float t);

    int mPointMass = 0;
    CarTire* mTire = nullptr;   // not owned
    float mD = 0.0f;            // current rest length
    float mK = 0.0f;
    float mDamp = 0.0f;
    float mK1 = 0.0f;
    float mK2 = 0.0f;
    float mDamp1 = 0.0f;
    float mDamp2 = 0.0f;
    float mD1 = 0.0f;
    float mD2 = 0.0f;
};

} // namespace Plonko
