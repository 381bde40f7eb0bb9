#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/PressureBody.h"

namespace Plonko {

class Car;

// A gas-filled soft ring the car drives by pushing its point masses around
// its centre. Size, gas, springs, torque and spin limit blend between two
// shapes; with sticky tires on it holds on to what it touches with a spring
// whose anchor slides along that surface as the tire turns.
class CarTire : public QuivoPhysics::PressureBody {
public:
    CarTire(Car* car, QuivoPhysics::World* world, const QuivoPhysics::ClosedShape& shape1,
            const QuivoPhysics::ClosedShape& shape2, float drive, float massPerPoint, float pressure1, float pressure2,
            float shapeK, float shapeDamp, float edgeK1, float edgeDamp1, float edgeK2, float edgeDamp2,
            float torque1, float torque2, float maxOmega1, float maxOmega2, const Orvane::Vector2& position);
    ~CarTire() override;

    const QuivoPhysics::ClosedShape& getShape() const override { return mShape1; }
    void accumulateExternalForces() override;

    void interpolatePressure(float t);
    // Holds on to body (null lets go). A tire already holding one body takes
    // another only when that agrees with the way it is driven or spinning.
    void stickTo(QuivoPhysics::Body* body);
    void buildUVs(Orvane::Vector2 center, Orvane::Vector2 size);
    void batchDraw(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices, int& indexCount,
                   float lineWidth, float insideFraction, int alpha);

    Car* mCar = nullptr;
    QuivoPhysics::ClosedShape mShape1;
    QuivoPhysics::ClosedShape mShape2;
    float mPressure1 = 50.0f;
    float mPressure2 = 200.0f;
    float mEdgeK1 = 100.0f;
    float mEdgeK2 = 100.0f;
    float mEdgeDamp1 = 10.0f;
    float mEdgeDamp2 = 10.0f;
    float mTorque1 = 10.0f;
    float mTorque2 = 10.0f;
    float mTorque = 10.0f;
    float mMaxOmega1 = 10.0f;      // rad/s, above 0
    float mMaxOmega2 = 10.0f;
    float mMaxOmega = 10.0f;
    float mSpinInput = 0.0f;       // drive input times mDrive
    Orvane::Vector2 mExtraForce;   // shock reactions, spread over the point masses in the next force pass
    float mDrive = 1.0f;
    std::vector<std::uint16_t> mIndices;
    int mIndexCount = 0;
    std::vector<Orvane::Vector2> mUVs;
    QuivoPhysics::Body* mLastHitBody = nullptr;
    QuivoPhysics::Body* mStuckBody = nullptr;
    float mStickySpringK = 7000.0f;
    float mStickySpringDamp = 10.0f;
    float mStickyDistFactor = 0.4f;      // rest length per unit of tire width
    float mStickyDistMinFactor = 2.0f;   // the hold fades from this many rest lengths...
    float mStickyDistMaxFactor = 3.0f;   // ...and lets go past this many
    float mDefaultVelDamping = 0.9992f;

private:
    // Moves an anchor on the held body's outline by d along it (forward
    // towards higher point-mass indices); edge and fraction follow it.
    Orvane::Vector2 _slideAnchor(Orvane::Vector2 p, int& edgeStart, int& edgeEnd, float& fraction, float d) const;
    void _applySticky(bool& letGo);

    QuivoPhysics::ClosedShape mBlend;
};

} // namespace Plonko
