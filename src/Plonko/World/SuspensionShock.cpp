/*
 * Holds a spring's two end settings and blends the current ones between them.
 */
#include "Plonko/World/SuspensionShock.h"

namespace Plonko {

SuspensionShock::SuspensionShock(int pointMass, CarTire* tire, float d1, float d2, float k1, float k2, float damp1,
                                 float damp2)
    : mPointMass(pointMass), mTire(tire), mD(d1), mK(k1), mDamp(damp1), mK1(k1), mK2(k2), mDamp1(damp1),
      mDamp2(damp2), mD1(d1), mD2(d2)
{
}

// t is not clamped: rest lengths 2 and 4 give 2.5 at t = 0.25, and 5 at 1.5.
void SuspensionShock::interpolateD(float t)
{
    mD = mD1 + (mD2 - mD1) * t;
    mK = mK1 + (mK2 - mK1) * t;
    mDamp = mDamp1 + (mDamp2 - mDamp1) * t;
}

} // namespace Plonko
