#pragma once

// Physics scenes built in code, shared by the physics tests and the
// benchmarks. Every scene owns its world, bodies and springs and destroys
// them in the right order (springs, bodies, then the world).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/ExternalSpring.h"
#include "QuivoPhysics/PressureBody.h"
#include "QuivoPhysics/SpringBody.h"
#include "QuivoPhysics/World.h"

namespace QuivoPhysics {
namespace Scenes {

// The game's fixed step, seconds.
const float kStep = 0.005f;
// Gravity of the scenes, units per second squared.
const Orvane::Vector2 kGravity(0.0f, -9.8f);

// A body of any kind that also feels gravity (the world applies none).
template <class BodyType>
class Falling : public BodyType {
public:
    template <class... Args>
    explicit Falling(Args&&... args) : BodyType(std::forward<Args>(args)...)
    {
    }
    void accumulateExternalForces() override
    {
        for (PointMass& pm : this->mPointMasses) pm.Force += mGravity * pm.Mass;
    }
    Orvane::Vector2 mGravity = kGravity;
};

typedef Falling<Body> FallingBody;
typedef Falling<SpringBody> FallingSpringBody;
typedef Falling<PressureBody> FallingPressureBody;

// A pressure tyre held on an axle point of another body by a damped spring
// between its centre and the axle, and driven by a torque while it turns
// slower than its top speed.
class Wheel : public FallingPressureBody {
public:
    template <class... Args>
    explicit Wheel(Args&&... args) : FallingPressureBody(std::forward<Args>(args)...)
    {
    }
    void accumulateExternalForces() override;

    Body* mAxleBody = nullptr;
    int mAxlePoint = 0;
    Orvane::Vector2 mAxleOffset;    // from the axle point to the wheel centre, in the axle body's frame
    float mAxleK = 600.0f;
    float mAxleDamp = 15.0f;
    float mTorque = 0.0f;           // negative turns clockwise: drives to the right
    float mTopOmega = 8.0f;         // radians per second
};

// Outlines, all clockwise (y up) and centred on the origin.
ClosedShape makeBox(float width, float height);
ClosedShape makeRegularPolygon(int corners, float radius);
// A static piece of ground from x0 to x1, its top following groundHeight at
// topPoints evenly spaced points, its bottom flat at bottomY. In world coordinates.
ClosedShape makeGroundPiece(float x0, float x1, int topPoints, float bottomY, float (*groundHeight)(float));

struct Scene {
    std::unique_ptr<World> world;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<ExternalSpring>> springs;

    explicit Scene(int bodyCapacity = 100) : world(new World(bodyCapacity)) {}

    template <class T, class... Args>
    T* add(Args&&... args)
    {
        T* body = new T(world.get(), std::forward<Args>(args)...);
        bodies.emplace_back(body);
        return body;
    }
    ExternalSpring* addSpring(Body* a, int pointA, Body* b, int pointB, float springD, float springK, float damping);
    // A static body with an outline given in world coordinates.
    Body* addStatic(const ClosedShape& worldOutline);

    void step(int count = 1);
    int pointMassCount() const;
};

// About 40 bodies and 280 point masses: ground pieces, platforms, boxes,
// balls and a car with two pressure tyres driving to the right.
std::unique_ptr<Scene> makeTypicalLevel();
// 100 moving soft bodies of 8 to 12 point masses in one layer on a ground
// between two walls.
std::unique_ptr<Scene> makeStressScene();
// The same kind of scene with count bodies in the row (at least one), the
// ground and the walls sized to match.
std::unique_ptr<Scene> makeStressRow(int count);
// A dozen bodies of every kind tumbling into a bowl, tied by springs and
// ropes: small differences grow quickly.
std::unique_ptr<Scene> makeChaoticScene();
// One stiff box dropped from height onto a flat static ground.
std::unique_ptr<Scene> makeBoxDrop(float dropHeight);
// count soft bodies of seeded random kind, size and place falling into a
// walled pit.
std::unique_ptr<Scene> makeRandomPit(int count, std::uint32_t seed);

// The bytes of every point mass (position, velocity) and every body's
// derived frame, in registration order.
std::vector<unsigned char> snapshot(const World& world);
// 64-bit FNV-1a of the snapshot.
std::uint64_t hashState(const World& world);

} // namespace Scenes
} // namespace QuivoPhysics
