#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/PressureBody.h"
#include "QuivoPhysics/SpringBody.h"

namespace Orvane {
class BinaryReader;
class BinaryWriter;
struct PositionTextureColorVert;
} // namespace Orvane
namespace QuivoPhysics {
class World;
}

namespace Plonko {

class FakeRope;
class GeometryBatch;
class FakeRopeReplay;
class GameSoftBodyDescription;
class SoftBodyReplay;

// One object of a level: a soft body in the level's world built from a
// description at a scene placement, with what the level needs around it: the
// kinematic controls that move it, the objects it triggers and the ropes
// drawn to them, the box it can ever occupy (for culling), a respawn
// countdown for pickups, the fill triangles, its replay recorder and its
// snapshot record. The world applies no gravity; the body adds its own.
class GameSoftBody {
public:
    enum KinematicControlType { KCT_PLATFORM = 0, KCT_MOTOR = 1 };
    class KinematicControl;
    class KinematicPlatform;
    class KinematicMotor;

    // A spring body (no shape matching unless switched on) that falls under its own gravity.
    class GravitySpringBody : public QuivoPhysics::SpringBody {
    public:
        GravitySpringBody(QuivoPhysics::World* world, const QuivoPhysics::ClosedShape& shape, float massPerPoint,
                          float edgeK, float edgeDamping, const Orvane::Vector2& position, float angle,
                          const Orvane::Vector2& scale, bool kinematic);
        ~GravitySpringBody() override = default;
        void accumulateInternalForces() override;
        void accumulateExternalForces() override;
        Orvane::Vector2 mGravity = Orvane::Vector2(0.0f, -9.8f);
    };

    class GravityPressureBody : public QuivoPhysics::PressureBody {
    public:
        GravityPressureBody(QuivoPhysics::World* world, const QuivoPhysics::ClosedShape& shape, float massPerPoint,
                            float gasAmount, float shapeK, float shapeDamping, float edgeK, float edgeDamping,
                            const Orvane::Vector2& position, float angle, const Orvane::Vector2& scale,
                            bool kinematic);
        ~GravityPressureBody() override = default;
        void accumulateInternalForces() override;
        void accumulateExternalForces() override;
        Orvane::Vector2 mGravity;
    };

    // Builds the body in the world and registers its replay with the game's
    // replay recorder. angle in radians.
    GameSoftBody(const GameSoftBodyDescription& desc, QuivoPhysics::World* world, const Orvane::Vector2& position,
                 float angle, const Orvane::Vector2& scale, int material);
    // Also takes this object's replays out of the recorder.
    ~GameSoftBody();
    GameSoftBody(const GameSoftBody&) = delete;
    GameSoftBody& operator=(const GameSoftBody&) = delete;

    // One physics sub-step, right after the world's.
    void update(float dt);
    // Sweeps a kinematic object's controls over their period to find every
    // place it can be (mIgnoreAABB); call once the controls are attached.
    void finalize();
    KinematicControl* getKinematicControl(KinematicControlType type);
    // A static body's own box; otherwise mIgnoreAABB.
    Orvane::AABB getIgnoreAABB() const;
    void setIgnore(bool ignore);
    // Out of the world until respawnTime seconds have passed; 0 or less: for good.
    void pickup(float respawnTime);
    void adjustSoundVolume(Orvane::Vector2 listener);
    void pauseSounds();
    void saveState(Orvane::BinaryWriter& writer);
    // Reads the whole record before it changes anything: a cut or foreign
    // record throws and leaves the object as it was.
    bool restoreState(Orvane::BinaryReader& reader);

    // Triggers. The target may be this object (a small rope loop).
    void addTriggerTarget(GameSoftBody* target);
    void setTriggerPowered(bool on);
    void triggerMe();
    void triggerTargets();
    bool getTriggerRopeShouldBePowered();
    Orvane::Vector2 getTriggerPortalPosition() const;
    Orvane::AABB getTriggerTotalAABB() const;
    // Sets where ropes attach: a point mass of the body and an offset in its
    // frame. Throws std::out_of_range for a point mass the body does not have.
    void setTriggerChain(int chainID, const Orvane::Vector2& offset);
    // Appends the ropes in view to the batch; the others are culled (not stepped).
    void batchTriggerRopes(const Orvane::AABB& view, GeometryBatch& batch);
    // Quads of 0.75 x 0.75 with the texture the caller bound.
    void drawTriggerPortals(const Orvane::AABB& view);

    // Ropes get length x 1.35 (a self loop 2.5), at least 2, and length / 2
    // segments (a self loop 8), between 1 and MaxRopeSegments.
    static constexpr int MaxRopeSegments = 64;
    // finalize sweeps at most this long, in seconds.
    static constexpr float MaxSweptPeriod = 120.0f;

    QuivoPhysics::World* mWorld = nullptr;  // not owned
    QuivoPhysics::Body* mBody = nullptr;    // owned
    std::vector<std::uint16_t> mPolygonIndices; // three point indices per fill triangle
    int mPolygonIndexCount = 0;
    SoftBodyReplay* mSoftBodyReplay = nullptr; // owned
    std::vector<KinematicControl*> mControls;  // owned; attached by the loader
    Orvane::Color mColor;
    Orvane::AABB mIgnoreAABB;
    Orvane::Vector2 mGravity = Orvane::Vector2(0.0f, -9.8f);
    std::vector<GameSoftBody*> mTriggerTargets; // not owned
    bool mTriggerIgnoreCam = false;
    std::vector<FakeRope*> mTriggerRopes;   // owned
    int mTriggerFlash = 4;                  // updates left drawn flashing
    bool mNoRope = false;
    float mRopeLength = -1.0f;              // -1: from the distance
    bool mSelfTriggerLoop = false;
    int mChainID = 0;                       // point mass where ropes attach
    Orvane::Vector2 mChainOffset;           // body frame
    std::vector<FakeRopeReplay*> mRopeReplays; // owned, one per rope
    bool mInWorld = true;
    float mRespawnTime = 0.0f;              // seconds

private:
    // Moves the ropes and pins their ends.
    void _updateTriggerRopes(float dt);
    // The x axis of the body's frame.
    Orvane::Vector2 _axis() const;
    void _deleteRopes();

    std::vector<GameSoftBody*> mRopeTargets; // the target of each rope, in rope order
};

} // namespace Plonko
