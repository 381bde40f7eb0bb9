#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/SuspensionShock.h"
#include "QuivoPhysics/SpringBody.h"

namespace Orvane {
class Curve;
}

namespace Plonko {

class Car;
class CarTire;

// The car's soft body: shape matching towards a rest shape blended between
// two shapes, the suspension shocks that carry the tires, gravity and the
// player's tilt control. Built by Car.
class CarChassis : public QuivoPhysics::SpringBody {
public:
    CarChassis(Car* car, QuivoPhysics::World* world, const QuivoPhysics::ClosedShape& shape1,
               const QuivoPhysics::ClosedShape& shape2, float massPerPoint, float shapeK, float shapeDamp,
               float edgeK, float edgeDamp, const Orvane::Vector2& position, const Orvane::Vector2& scale);
    ~CarChassis() override;

    const QuivoPhysics::ClosedShape& getShape() const override { return mShape1; }
    void accumulateExternalForces() override;

    void setTorqueValues(float torque1, float torque2);
    void addPoly(int a, int b, int c);
    void endPolys();
    void addShock(int pointMass, CarTire* tire, float d1, float d2, float k1, float k2, float damp1, float damp2);
    void buildUVs(Orvane::Vector2 center, Orvane::Vector2 size);
    // Rest shape, springs, shocks, torque and UVs at t (0 first shape, 1 second).
    void interpolateShape(float t);
    void batchDraw(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices, int& indexCount,
                   float lineWidth, float insideFraction, int alpha);

    // Sets the body's rest shape to the eased blend of two shapes of its
    // vertex count, and every spring's rest length to match; scratch keeps
    // its room between calls so that a blend allocates nothing.
    static void blendRestShape(QuivoPhysics::SpringBody& body, const QuivoPhysics::ClosedShape& shape1,
                               const QuivoPhysics::ClosedShape& shape2, float t, QuivoPhysics::ClosedShape& scratch);
    // UVs of a shape's vertices for a region of the texture (centre, size); v grows downward.
    static void uvsFromRegion(const QuivoPhysics::ClosedShape& shape, Orvane::Vector2 center, Orvane::Vector2 size,
                              std::vector<Orvane::Vector2>& out);

    Car* mCar = nullptr;
    QuivoPhysics::ClosedShape mShape1;
    QuivoPhysics::ClosedShape mShape2;
    std::vector<SuspensionShock> mShocks;
    std::vector<int> mPolyList;
    std::vector<std::uint16_t> mIndices;
    int mIndexCount = 0;
    std::vector<Orvane::Vector2> mUVs1;
    std::vector<Orvane::Vector2> mUVs2;
    std::vector<Orvane::Vector2> mUVs;
    float mTorque = 60.0f;
    float mTorque1 = 60.0f;
    float mTorque2 = 60.0f;
    float mTiltInput = 0.0f;                 // -1..1, set by the screen every frame
    float mDefaultVelDamping = 0.9992f;
    QuivoPhysics::Body* mLastHitBody = nullptr;
    const Orvane::Curve* mTiltGoalOmegaCurve = nullptr;        // tilt input -> goal spin (rad/s)
    const Orvane::Curve* mTiltMaxForceFactorCurve = nullptr;   // tilt input -> share of mTorque

private:
    QuivoPhysics::ClosedShape mBlend;   // reused so that a blend allocates nothing
};

} // namespace Plonko
