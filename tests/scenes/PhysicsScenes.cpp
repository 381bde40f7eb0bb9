/*
 * Builds repeatable physics scenes from fixed numbers and turns a world's state into bytes or a
 * hash, so that two runs can be compared bit for bit. Each builder creates a Scene, sets the world
 * limits and materials, adds the static ground, then the moving bodies and springs, and hands
 * ownership to the caller. The caller advances the scene with Scene::step and reads it with
 * snapshot or hashState. The order in which bodies are added, and in the random pit the order of
 * the random draws, is part of what makes a scene, so reordering statements can change every later
 * state.
 */
#include "PhysicsScenes.h"

#include <cmath>
#include <cstring>

#include "Orvane/Math/VectorTools.h"

using Orvane::Vector2;
using Orvane::VectorTools;

namespace QuivoPhysics {
namespace Scenes {

namespace {

const float kPi = 3.14159265f;

// Materials of the typical level.
enum { GroundMaterial = 0, CarMaterial = 1 };

// A small generator of our own, so that scenes are the same with every standard library.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : mState(seed) {}
    // Uniform in [0, 1).
    float next()
    {
        // The unsigned arithmetic wraps modulo 2^32, which the language defines, so the sequence
        // is the same on every platform.
        mState = mState * 1664525u + 1013904223u;
        // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 /
        // 16777216, so rounding cannot bring it up to 1.
        return static_cast<float>(mState >> 8) / 16777216.0f;
    }
    // Uses up exactly one draw, whatever the bounds are.
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t mState;
};

// Depends on x alone, so neighbouring ground pieces meet at the same height and objects can be
// placed relative to the surface. The height stays within 0.4 of zero.
float rollingHills(float x)
{
    return 0.3f * std::sin(x * 0.3f) + 0.1f * std::sin(x * 1.1f);
}

float flat(float)
{
    return 0.0f;
}

float bowl(float x)
{
    return 0.08f * x * x;
}

// Copies the memory as it stands, so the result depends on the machine's byte order, and values
// that compare equal, such as 0.0 and -0.0, give different bytes.
void appendBytes(std::vector<unsigned char>& out, const void* data, std::size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

} // namespace

// Adds two things to the pressure body's own forces: a drive torque spread over the rim, and a
// spring that ties the wheel's centre to a point on the axle body. It works from the derived
// position, velocity and spin, which describe the wheel as a whole, and leaves each point mass an
// equal share.
void Wheel::accumulateExternalForces()
{
    FallingPressureBody::accumulateExternalForces();
    if (mPointMassCount == 0) return;
    const float share = mInvPointMassCount;

    // The limit covers spin in both directions and only cuts the drive off; other forces can still
    // turn the wheel faster than mTopOmega.
    if (mTorque != 0.0f && std::fabs(mDerivedOmega) < mTopOmega) {
        for (PointMass& pm : mPointMasses) {
            Vector2 arm = pm.Position - mDerivedPosition;
            const float r = arm.normalise();
            // A point mass at the centre has no tangent, and the division by r below would fail.
            if (r <= 0.0f) continue;
            // Counter-clockwise tangent for a positive torque.
            pm.Force += Vector2(-arm.Y, arm.X) * (mTorque * share / r);
        }
    }

    // Without an axle body the wheel rolls free. The index is checked against the axle body's
    // point count before it is used.
    if (mAxleBody != nullptr && mAxlePoint < mAxleBody->mPointMassCount) {
        PointMass& axle = mAxleBody->mPointMasses[mAxlePoint];
        // The offset turns with the axle body, so the anchor stays at the same place relative to a
        // tilted chassis.
        const Vector2 anchor = axle.Position + VectorTools::rotateVector(mAxleOffset, mAxleBody->mDerivedAngle);
        // The rest length is zero, so the spring pulls the wheel's centre right onto the anchor.
        const Vector2 force = VectorTools::calculateSpringForce(mDerivedPosition, mDerivedVelocity, anchor,
                                                                axle.Velocity, 0.0f, mAxleK, mAxleDamp);
        for (PointMass& pm : mPointMasses) pm.Force += force * share;
        // The shares given to the wheel add up to one whole force, and the axle point takes its
        // opposite, so the pair adds no net momentum to the car.
        axle.Force -= force;
    }
}

// Corners are added clockwise from the bottom left: 0 bottom left, 1 top left, 2 top right, 3
// bottom right. Springs that name a box corner by index rely on this order.
ClosedShape makeBox(float width, float height)
{
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    ClosedShape shape;
    shape.begin();
    shape.addVertex(Vector2(-w, -h));
    shape.addVertex(Vector2(-w, h));
    shape.addVertex(Vector2(w, h));
    shape.addVertex(Vector2(w, -h));
    shape.finish(true);
    return shape;
}

// Corner 0 is at the top. With six corners they lie 60 degrees apart, so corners i and i + 3 are
// opposite each other.
ClosedShape makeRegularPolygon(int corners, float radius)
{
    ClosedShape shape;
    shape.begin();
    // Clockwise: the angle falls from the top.
    for (int i = 0; i < corners; ++i) {
        const float a = kPi * 0.5f - 2.0f * kPi * static_cast<float>(i) / static_cast<float>(corners);
        shape.addVertex(Vector2(radius * std::cos(a), radius * std::sin(a)));
    }
    shape.finish(true);
    return shape;
}

// The outline runs clockwise in world coordinates: bottom left, the top row from left to right,
// bottom right, topPoints + 2 vertices in all. topPoints must be at least 2, since the spacing
// divides by topPoints - 1. The surface is straight between samples: 9 points over 10 units sample
// the height every 1.25.
ClosedShape makeGroundPiece(float x0, float x1, int topPoints, float bottomY, float (*groundHeight)(float))
{
    ClosedShape shape;
    shape.begin();
    shape.addVertex(Vector2(x0, bottomY));
    for (int i = 0; i < topPoints; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(topPoints - 1);
        shape.addVertex(Vector2(x, groundHeight(x)));
    }
    shape.addVertex(Vector2(x1, bottomY));
    shape.finish(false);
    return shape;
}

// The scene keeps the spring; the returned pointer is only borrowed, for setting options such as
// mAllowSlack.
ExternalSpring* Scene::addSpring(Body* a, int pointA, Body* b, int pointB, float springD, float springK,
                                 float damping)
{
    springs.emplace_back(new ExternalSpring(world.get(), a, pointA, b, pointB, springD, springK, damping));
    return springs.back().get();
}

// The outline must already be in world coordinates, because the body is placed at zero with no
// turn and unit scale. Callers move a centred shape with transformVertices first.
Body* Scene::addStatic(const ClosedShape& worldOutline)
{
    return add<Body>(worldOutline, 0.0f, Vector2::Zero, 0.0f, Vector2::One, false);
}

void Scene::step(int count)
{
    for (int i = 0; i < count; ++i) world->update(kStep);
}

int Scene::pointMassCount() const
{
    int count = 0;
    for (const auto& body : bodies) count += body->mPointMassCount;
    return count;
}

// Adds 40 bodies: 8 ground pieces, 5 platforms, 18 boxes, 6 balls, the chassis and 2 tyres.
std::unique_ptr<Scene> makeTypicalLevel()
{
    std::unique_ptr<Scene> scene(new Scene(100));
    World& world = *scene->world;
    world.setWorldLimits(Vector2(-10.0f, -10.0f), Vector2(90.0f, 22.0f));
    world.addMaterial();     // the car
    // The index returned by addMaterial is not kept: CarMaterial relies on the added material
    // getting index 1.
    world.setMaterialPairData(CarMaterial, GroundMaterial, 0.8f, 0.2f);

    // Eight ground pieces, each 10 wide, touching end to end.
    for (int i = 0; i < 8; ++i) {
        const float x0 = -5.0f + 10.0f * static_cast<float>(i);
        scene->addStatic(makeGroundPiece(x0, x0 + 10.0f, 9, -4.0f, rollingHills));
    }
    // Five floating platforms.
    for (int i = 0; i < 5; ++i) {
        // The platforms are centred at x = 8, 22, 36, 50 and 64, with their tops at 3.5 + 0.2 =
        // 3.7.
        const float x = 8.0f + 14.0f * static_cast<float>(i);
        ClosedShape plank = makeBox(3.0f, 0.4f);
        scene->addStatic(ClosedShape(plank.transformVertices(Vector2(x, 3.5f), 0.0f, Vector2::One)));
    }
    // Eighteen boxes: two on every platform and small ones on the ground, which
    // the car drives over or pushes along.
    const ClosedShape box = makeBox(0.8f, 0.8f);
    const ClosedShape smallBox = makeBox(0.4f, 0.4f);
    for (int i = 0; i < 18; ++i) {
        if (i < 10) {
            // i / 2 picks the platform and the parity of i the side: box 5 goes to platform 2 at x
            // = 8 + 28 + 0.6 = 36.6. Its bottom starts at 4.15 - 0.4 = 3.75, just 0.05 above the
            // platform.
            const float x = 8.0f + 14.0f * static_cast<float>(i / 2) + (i % 2 == 0 ? -0.6f : 0.6f);
            scene->add<FallingSpringBody>(box, 1.0f, 800.0f, 10.0f, 400.0f, 10.0f, Vector2(x, 4.15f), 0.0f,
                                          Vector2::One, false);
        } else {
            const float x = 6.0f + 8.1f * static_cast<float>(i - 10);
            scene->add<FallingSpringBody>(smallBox, 1.0f, 800.0f, 10.0f, 400.0f, 10.0f,
                                          Vector2(x, rollingHills(x) + 0.3f), 0.0f, Vector2::One, false);
        }
    }
    // Six balls on the ground.
    const ClosedShape ball = makeRegularPolygon(10, 0.3f);
    for (int i = 0; i < 6; ++i) {
        const float x = 10.0f + 11.0f * static_cast<float>(i);
        scene->add<FallingPressureBody>(ball, 0.5f, 5.0f, 300.0f, 5.0f, 300.0f, 8.0f,
                                        Vector2(x, rollingHills(x) + 0.4f), 0.0f, Vector2::One, false);
    }

    // The car: a hull of 16 point masses and two tyres of 12 on axle springs.
    ClosedShape hull;
    hull.begin();
    const float hullTop[][2] = {{-1.5f, -0.2f}, {-1.5f, 0.15f}, {-1.2f, 0.35f}, {-0.6f, 0.4f},  {-0.3f, 0.8f},
                                {0.3f, 0.8f},   {0.7f, 0.45f},  {1.3f, 0.35f},  {1.55f, 0.1f}, {1.55f, -0.2f}};
    for (const auto& v : hullTop) hull.addVertex(Vector2(v[0], v[1]));
    // These vertices carry on the numbering at 10, after the ten of the top, so 10 is the right
    // end and 15 the left. Adding or removing a hull vertex means updating axlePoints.
    const float hullBottom[][2] = {{1.2f, -0.4f}, {0.7f, -0.45f}, {0.2f, -0.45f},
                                   {-0.3f, -0.45f}, {-0.8f, -0.45f}, {-1.2f, -0.4f}};
    for (const auto& v : hullBottom) hull.addVertex(Vector2(v[0], v[1]));
    hull.finish(true);
    const Vector2 carAt(0.0f, rollingHills(0.0f) + 1.4f);
    SpringBody* chassis = scene->add<FallingSpringBody>(hull, 1.0f, 400.0f, 15.0f, 400.0f, 15.0f, carAt, 0.0f,
                                                        Vector2::One, false);
    chassis->mMaterial = CarMaterial;

    const ClosedShape tyre = makeRegularPolygon(12, 0.5f);
    const int axlePoints[2] = {15, 10};     // the hull's bottom points near either end
    for (int i = 0; i < 2; ++i) {
        // Read from the finished chassis rather than from the hull table, so the wheel is placed
        // where the point mass really is.
        const Vector2 axle = chassis->mPointMasses[axlePoints[i]].Position;
        const Vector2 offset(0.0f, -0.45f);
        Wheel* wheel = scene->add<Wheel>(tyre, 0.5f, 20.0f, 60.0f, 5.0f, 400.0f, 10.0f, axle + offset, 0.0f,
                                         Vector2::One, false);
        wheel->mMaterial = CarMaterial;
        wheel->mAxleBody = chassis;
        wheel->mAxlePoint = axlePoints[i];
        // The same offset placed the wheel, so the axle spring starts at about zero length and
        // gives no jolt on the first step.
        wheel->mAxleOffset = offset;
        // Negative torque turns the wheel clockwise, which drives the car towards positive x,
        // along the level.
        wheel->mTorque = -30.0f;
    }
    // The tyres overlap the hull: a tyre of radius 0.5 centred 0.45 below its axle point reaches
    // 0.05 above it. Collisions between the two would work against the axle springs.
    world.setMaterialPairCollide(CarMaterial, CarMaterial, false);
    return scene;
}

std::unique_ptr<Scene> makeStressScene()
{
    return makeStressRow(100);
}

std::unique_ptr<Scene> makeStressRow(int count)
{
    std::unique_ptr<Scene> scene(new Scene(count + 10));
    World& world = *scene->world;
    const float length = static_cast<float>(count);
    world.setWorldLimits(Vector2(-5.0f, -3.0f), Vector2(length + 5.0f, 7.0f));

    // Ground pieces 10.5 wide, end to end, one for every ten bodies, and a wall at either end.
    for (int i = 0; i < (count + 9) / 10; ++i) {
        const float x0 = -2.0f + 10.5f * static_cast<float>(i);
        scene->addStatic(makeGroundPiece(x0, x0 + 10.5f, 2, -2.0f, flat));
    }
    const ClosedShape wall = makeBox(1.0f, 6.0f);
    scene->addStatic(ClosedShape(wall.transformVertices(Vector2(-1.5f, 3.0f), 0.0f, Vector2::One)));
    scene->addStatic(ClosedShape(wall.transformVertices(Vector2(length + 2.5f, 3.0f), 0.0f, Vector2::One)));

    // One row of soft bodies, 8 to 12 point masses each, dropped just above the ground.
    for (int i = 0; i < count; ++i) {
        // Corner counts repeat every 5 bodies and kinds every 3, so any 15 in a row pair every
        // corner count with both kinds. A radius of 0.45 at a spacing of 1 leaves neighbours at
        // least 0.1 apart.
        const int corners = 8 + i % 5;
        const ClosedShape shape = makeRegularPolygon(corners, 0.45f);
        const Vector2 at(0.5f + static_cast<float>(i), 0.5f);
        if (i % 3 == 2) {
            scene->add<FallingPressureBody>(shape, 0.5f, 6.0f, 80.0f, 5.0f, 300.0f, 8.0f, at, 0.0f, Vector2::One,
                                            false);
        } else {
            scene->add<FallingSpringBody>(shape, 1.0f, 300.0f, 10.0f, 300.0f, 10.0f, at, 0.0f, Vector2::One, false);
        }
    }
    return scene;
}

// Mixes many features in a small bowl: spring and pressure bodies, turned and scaled shapes, local
// shape matching, internal springs, external springs and a second material.
std::unique_ptr<Scene> makeChaoticScene()
{
    std::unique_ptr<Scene> scene(new Scene(20));
    World& world = *scene->world;
    world.setWorldLimits(Vector2(-8.0f, -2.0f), Vector2(8.0f, 14.0f));
    const int bouncy = world.addMaterial();
    // Only the pair with material 0 is set, which is enough because a single body here uses the
    // new material.
    world.setMaterialPairData(bouncy, 0, 0.1f, 0.95f);

    scene->addStatic(makeGroundPiece(-6.0f, 6.0f, 13, -1.0f, bowl));

    const ClosedShape box = makeBox(1.0f, 0.7f);
    const ClosedShape hexagon = makeRegularPolygon(6, 0.5f);
    const ClosedShape ball = makeRegularPolygon(12, 0.45f);
    const ClosedShape triangle = makeRegularPolygon(3, 0.5f);

    Body* a = scene->add<FallingSpringBody>(box, 1.0f, 900.0f, 8.0f, 400.0f, 8.0f, Vector2(-2.0f, 4.0f), 0.4f,
                                            Vector2::One, false);
    Body* b = scene->add<FallingSpringBody>(box, 1.0f, 900.0f, 8.0f, 400.0f, 8.0f, Vector2(-0.6f, 5.2f), -0.3f,
                                            Vector2(1.2f, 0.9f), false);
    scene->add<FallingPressureBody>(ball, 0.5f, 10.0f, 400.0f, 4.0f, 400.0f, 8.0f, Vector2(1.3f, 4.5f), 0.0f,
                                    Vector2::One, false)->mMaterial = bouncy;
    SpringBody* local = scene->add<FallingSpringBody>(hexagon, 1.0f, 1500.0f, 6.0f, 400.0f, 8.0f,
                                                      Vector2(2.6f, 6.5f), 0.2f, Vector2::One, false);
    local->mShapeMatchingMode = SpringBody::LocalShapeMatching;
    scene->add<FallingSpringBody>(triangle, 1.0f, 900.0f, 8.0f, 400.0f, 8.0f, Vector2(0.3f, 7.5f), 1.0f,
                                  Vector2::One, false);
    SpringBody* braced = scene->add<FallingSpringBody>(hexagon, 1.0f, 900.0f, 6.0f, 400.0f, 6.0f,
                                                       Vector2(-2.4f, 7.0f), 0.0f, Vector2::One, false);
    // Joins the three pairs of opposite corners, bracing the hexagon across its middle.
    braced->addInternalSpring(0, 3, 400.0f, 6.0f);
    braced->addInternalSpring(1, 4, 400.0f, 6.0f);
    braced->addInternalSpring(2, 5, 400.0f, 6.0f);
    scene->add<FallingSpringBody>(triangle, 1.0f, 900.0f, 8.0f, 400.0f, 8.0f, Vector2(-1.0f, 9.0f), 0.5f,
                                  Vector2(0.6f, 0.6f), false);
    Body* c = scene->add<FallingPressureBody>(ball, 0.5f, 12.0f, 400.0f, 4.0f, 400.0f, 8.0f, Vector2(-0.2f, 10.5f),
                                              0.0f, Vector2::One, false);
    Body* d = scene->add<FallingSpringBody>(box, 1.0f, 900.0f, 8.0f, 400.0f, 8.0f, Vector2(1.6f, 10.0f), 0.9f,
                                            Vector2::One, false);
    for (int i = 0; i < 4; ++i) {
        scene->add<FallingSpringBody>(hexagon, 1.0f, 900.0f, 8.0f, 400.0f, 8.0f,
                                      Vector2(-3.0f + 2.0f * static_cast<float>(i), 7.5f), 0.3f * static_cast<float>(i),
                                      Vector2(0.8f, 0.8f), false);
    }

    // A stiff link and a rope.
    scene->addSpring(a, 2, b, 0, 1.0f, 150.0f, 5.0f);
    scene->addSpring(c, 0, d, 1, 1.5f, 200.0f, 4.0f)->mAllowSlack = true;

    // Spin and throw a few.
    a->setVelocity(Vector2(2.0f, 0.0f));
    // Each throw goes to one end of a linked pair, so the springs pass the motion on to b and c.
    d->setVelocity(Vector2(-1.5f, -1.0f));
    return scene;
}

// dropHeight is the gap under the box: its half height of 0.5 is added, so a drop of 3 puts the
// centre at 3.5 above ground at 0. The world ends at y = 15, so the drop should stay below 14.
std::unique_ptr<Scene> makeBoxDrop(float dropHeight)
{
    std::unique_ptr<Scene> scene(new Scene(4));
    scene->world->setWorldLimits(Vector2(-10.0f, -5.0f), Vector2(10.0f, 15.0f));
    scene->addStatic(makeGroundPiece(-8.0f, 8.0f, 2, -2.0f, flat));
    scene->add<FallingSpringBody>(makeBox(1.0f, 1.0f), 1.0f, 600.0f, 20.0f, 600.0f, 20.0f,
                                  Vector2(0.0f, 0.5f + dropHeight), 0.0f, Vector2::One, false);
    return scene;
}

std::unique_ptr<Scene> makeRandomPit(int count, std::uint32_t seed)
{
    // The generator is local, so equal count and seed give the same scene however many scenes were
    // built before.
    Lcg rng(seed);
    std::unique_ptr<Scene> scene(new Scene(count + 4));
    World& world = *scene->world;
    // Grows with the square root of count: 50 bodies give 4 * 8 = 32, a pit from -16 to 16 holding
    // 29 bodies a row. The world limits lie twice as far out.
    const float width = 4.0f * std::ceil(std::sqrt(static_cast<float>(count)));
    world.setWorldLimits(Vector2(-width, -2.0f), Vector2(width, 18.0f));
    const int slippery = world.addMaterial();
    world.setMaterialPairData(slippery, 0, 0.05f, 0.3f);
    // Several bodies may get this material and touch each other, so its pair with itself is set
    // too.
    world.setMaterialPairData(slippery, slippery, 0.0f, 0.9f);

    const float half = width * 0.5f;
    scene->addStatic(makeGroundPiece(-half - 1.0f, half + 1.0f, 5, -1.0f, flat));
    const ClosedShape wall = makeBox(1.0f, 16.0f);
    scene->addStatic(ClosedShape(wall.transformVertices(Vector2(-half - 0.5f, 7.0f), 0.0f, Vector2::One)));
    scene->addStatic(ClosedShape(wall.transformVertices(Vector2(half + 0.5f, 7.0f), 0.0f, Vector2::One)));

    const int perRow = static_cast<int>(width / 1.1f);
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow;
        const int column = i % perRow;
        // The jitter takes at most 0.1 off the spacing of 1.1, so centres in a row stay about 1.0
        // apart, room for two bodies of the largest radius, 0.5.
        const Vector2 at(-half + 0.7f + 1.1f * static_cast<float>(column) + rng.range(-0.05f, 0.05f),
                         0.8f + 1.2f * static_cast<float>(row));
        const float size = rng.range(0.3f, 0.5f);
        const float angle = rng.range(0.0f, 6.28f);
        // Gives 3 to 12 corners, as next() stays below 1.
        const int corners = 3 + static_cast<int>(rng.next() * 10.0f);
        // The box's diagonal is twice size, since 1.6 and 1.2 squared add up to 4, so its corners
        // lie as far from the centre as a polygon's would.
        const ClosedShape shape = corners == 4 ? makeBox(size * 1.6f, size * 1.2f) : makeRegularPolygon(corners, size);
        Body* body;
        const float kind = rng.next();
        // Both branches take one draw, so each body uses nine draws whatever its kind, and one
        // body's kind does not shift the numbers of the next.
        if (kind < 0.3f) {
            body = scene->add<FallingPressureBody>(shape, 0.5f, rng.range(2.0f, 15.0f), 400.0f, 4.0f, 400.0f, 8.0f,
                                                   at, angle, Vector2::One, false);
        } else {
            body = scene->add<FallingSpringBody>(shape, 1.0f, rng.range(1000.0f, 2000.0f), 10.0f, 400.0f, 10.0f,
                                                 at, angle, Vector2::One, false);
        }
        if (rng.next() < 0.3f) body->mMaterial = slippery;
        // One draw a statement: the order of a call's arguments is the
        // compiler's, and the recorded hashes take y first.
        const float vy = rng.range(-3.0f, 3.0f);
        const float vx = rng.range(-3.0f, 3.0f);
        body->setVelocity(Vector2(vx, vy));
    }
    return scene;
}

// Walks the bodies in the world's order and writes no counts or separators, so a comparison makes
// sense only between worlds built the same way. Forces, springs and materials are not included.
std::vector<unsigned char> snapshot(const World& world)
{
    std::vector<unsigned char> out;
    for (const Body* body : world.mBodies) {
        for (const PointMass& pm : body->mPointMasses) {
            appendBytes(out, &pm.Position, sizeof pm.Position);
            appendBytes(out, &pm.Velocity, sizeof pm.Velocity);
        }
        appendBytes(out, &body->mDerivedPosition, sizeof body->mDerivedPosition);
        appendBytes(out, &body->mDerivedAngle, sizeof body->mDerivedAngle);
        appendBytes(out, &body->mDerivedOmega, sizeof body->mDerivedOmega);
    }
    return out;
}

// 64-bit FNV-1a over the snapshot: xor first, then multiply, wrapping modulo 2^64. A single
// differing bit in a position or velocity is enough to give another hash, so equal hashes call for
// bit-identical arithmetic, not merely close results.
std::uint64_t hashState(const World& world)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : snapshot(world)) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace Scenes
} // namespace QuivoPhysics
