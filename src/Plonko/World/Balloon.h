#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/ClosedShape.h"
#include "Plonko/World/RestoreBodyHelper.h"
#include "QuivoPhysics/PressureBody.h"

namespace Orvane {
class BinaryReader;
class BinaryWriter;
class ReplayableObject;
} // namespace Orvane
namespace QuivoPhysics {
class Body;
class ExternalSpring;
class World;
} // namespace QuivoPhysics

namespace Plonko {

class CarDrawer;
class CarReplayFactory;

// The car's balloon: a soft pressure body tied by a rope to a chassis point.
// It is in the world only while inflated; it grows in half a second, lifts
// each of its point masses towards a rise speed and is pushed sideways by the
// drive input. Deflating cuts the rope and shrinks it away.
class Balloon {
public:
    class BalloonBody : public QuivoPhysics::PressureBody {
    public:
        BalloonBody(QuivoPhysics::World* world, const QuivoPhysics::ClosedShape& shape);
        ~BalloonBody() override;
        // Lift towards mRiseSpeed, capped at mBuoyancy per point mass, and the sideways push.
        void accumulateExternalForces() override;

        float mBuoyancy = 2.0f;
        float mRiseSpeed = 7.0f;     // units per second
        float mMovement = 0.0f;
        float mMoveInput = 0.0f;     // drive input, -1..1
        std::vector<std::uint16_t> mIndices;
        int mIndexCount = 0;
    };

    // The rope runs from the attach body's point mass spawnPoint to the
    // balloon's point mass 8. The factory makes the replays of the two flags.
    Balloon(QuivoPhysics::World* world, QuivoPhysics::Body* attachBody, int spawnPoint, float ropeK,
            float ropeLength, float ropeDamp, const CarReplayFactory* replays = nullptr);
    ~Balloon();
    Balloon(const Balloon&) = delete;
    Balloon& operator=(const Balloon&) = delete;

    // The snapshot record: body record, mInflated, mTethered, mScaleAmount, mScaleDir.
    struct Snapshot {
        RestoreBodyHelper::BodyState mBody;
        bool mInflated = false;
        bool mTethered = false;
        float mScaleAmount = 0.0f;
        int mScaleDir = 0;
    };

    void saveState(Orvane::BinaryWriter& writer);
    // Always true; a bad or cut record throws before the balloon changes.
    bool restoreState(Orvane::BinaryReader& reader);
    // The halves of restoreState: reading changes nothing, applying cannot fail.
    Snapshot readState(Orvane::BinaryReader& reader) const;
    void applyState(const Snapshot& state);

    void inflate();
    void deflate();
    void update(float dt);
    void destroyBalloon();
    bool getInflated() const { return mInflated; }
    void batchMe(CarDrawer* drawer, Orvane::Color fill, Orvane::Color outline, float lineWidth,
                 Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices, int& indexCount,
                 float insideFraction, int alpha);

    // Point mass of the balloon the rope holds.
    static constexpr int kRopePoint = 8;

    QuivoPhysics::World* mWorld = nullptr;
    std::unique_ptr<BalloonBody> mBody;
    bool mInflated = false;
    QuivoPhysics::ClosedShape mShape;
    QuivoPhysics::Body* mAttachBody = nullptr;
    std::unique_ptr<QuivoPhysics::ExternalSpring> mRope;
    float mRopeK = 1000.0f;
    float mRopeLength = 1.0f;
    float mRopeDamp = 10.0f;
    bool mTethered = false;
    int mSpawnPoint = 4;
    int mScaleDir = 0;            // +1 growing, -1 shrinking, 0 steady
    float mScaleAmount = 0.0f;    // 0..1
    float mScaleSpeed = 2.0f;     // per second
    int mMaterial = 1;
    float mBuoyancy = 2.0f;
    float mMovement = 0.75f;
    // Replays of mInflated and mTethered, in that order (none without a factory).
    std::vector<std::unique_ptr<Orvane::ReplayableObject>> mReplays;

private:
    // The rope between the spawn point and the balloon, in the world.
    void _makeRope();
    // Puts the rope in the world.
    void _tieRope();
};

} // namespace Plonko
