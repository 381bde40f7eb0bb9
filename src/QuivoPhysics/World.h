#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/MaterialPair.h"

namespace QuivoPhysics {

class ExternalSpring;

// One simulation: the bodies and external springs registered with it, the
// material pair table, the world limits that split space into 32 horizontal
// bands, and the sweep list of the bodies' X extents for the broad phase.
// The world applies no gravity and owns none of its bodies or springs; they
// must be destroyed before it. One thread only.
class World {
public:
    // One contact: a point mass of bodyA inside bodyB, described by the
    // nearest suitable edge of bodyB.
    struct BodyCollisionInfo {
        Body* bodyA = nullptr;
        Body* bodyB = nullptr;
        int bodyApm = -1;
        int bodyBpmA = -1;
        int bodyBpmB = -1;
        Orvane::Vector2 hitPt;
        float edgeD = 0.0f;         // 0 at bodyBpmA to 1 at bodyBpmB
        Orvane::Vector2 normal;     // the edge normal
        float penetration = 0.0f;

        void Clear();
    };

    static const int kBandCount = 32;

    explicit World(int bodyCapacity);
    ~World();

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Adds a material whose pairs copy the default pair; returns its index.
    int addMaterial();
    // Each setter sets both orders of the pair; an index out of range makes it do nothing.
    void setMaterialPairCollide(int a, int b, bool collide);
    void setMaterialPairData(int a, int b, float friction, float elasticity);
    void setMaterialPairFilterCallback(int a, int b, CollisionCallback callback, void* userData);
    // Row a, column b; null for an index out of range.
    const MaterialPair* getMaterialPair(int a, int b) const;

    void setWorldLimits(const Orvane::Vector2& min, const Orvane::Vector2& max);
    const Orvane::AABB& getWorldLimits() const { return mWorldLimits; }

    // Ignored for a body already registered.
    void addBody(Body* body);
    // Nothing for a body that is not registered.
    void removeBody(Body* body);
    void addExternalSpring(ExternalSpring* spring);
    void removeExternalSpring(ExternalSpring* spring);

    // First body (from the back with searchBackwards) whose outline contains the point.
    Body* getBodyContaining(const Orvane::Vector2& point, bool searchBackwards) const;

    // Recomputes the body's mask of the horizontal bands its box covers.
    void updateBodyBitmask(Body* body) const;

    // One step of elapsed seconds (the game steps 0.005 s).
    void update(float elapsed);

    // The sweep-list nodes are moved into place and the markers between
    // groups of overlapping bodies renewed.
    void sortBodyBoundaries();
    // Appends one record for every point mass of a inside b.
    void bodyCollide(Body* a, Body* b, std::vector<BodyCollisionInfo>& out);

    const Body::BodyBoundary* getBoundaryHead() const { return mBoundaryHead; }
    const std::vector<ExternalSpring*>& getExternalSprings() const { return mExternalSprings; }
    // Bodies with a position that is not a finite number after the last step.
    int getNonFiniteBodyCount() const { return mNonFiniteBodyCount; }

    static bool _defaultStaticCollisionCallback(void* userData, Body* bodyA, int pointMassA, Body* bodyB,
                                                int edgePointMassA, int edgePointMassB, Orvane::Vector2 hitPoint,
                                                float normalVelocity);

    // Fields the owners read (and, for the threshold, write) directly.
    std::vector<Body*> mBodies;             // registration order
    float mPenetrationThreshold = 0.3f;     // deepest contact that is still resolved
    int mPenetrationCount = 0;              // contacts of the last step too deep to resolve
    int mMaterialCount = 1;

private:
    typedef Body::BodyBoundary BodyBoundary;

    // One end node of the sweep list, or a marker (null body), in list order.
    struct SweepEnd {
        Body* body = nullptr;
        float startValue = 0.0f;        // the body's start value
        float leastStartAhead = 0.0f;   // least start value from here to the next marker; NaN at a marker
    };

    // The records of one meeting of two walking bodies in this step:
    // bodyCollide(first, second) made [begin, middle), the other way [middle, end).
    // Each body's meetings form a list from its newest meeting back, so that
    // finding a pair's first meeting takes as long as the body has partners.
    struct PairContacts {
        const Body* first = nullptr;
        const Body* second = nullptr;
        std::size_t begin = 0;
        std::size_t middle = 0;
        std::size_t end = 0;
        int firstsPrevious = -1;    // first's meeting before this one; -1 for none
        int secondsPrevious = -1;   // second's meeting before this one; -1 for none
    };

    void _copySweepEnd(BodyBoundary* node);
    void _copySweepMarker(BodyBoundary* marker);
    // True when no two neighbours of the flat copy of the list are out of order.
    bool _sweepListInOrder() const;
    void _finishSweepEnds();
    void _copyContacts(std::size_t begin, std::size_t end);
    void _walkBroadPhase(Body* a);
    void _goNarrowCheck(Body* a, Body* b);
    // Bit k: point first + k of body lies in box (count at most 64).
    static std::uint64_t _pointsInBox(const Body& body, int first, int count, const Orvane::AABB& box);
    // This step's meeting of a and b, in either order; null when they have not met.
    const PairContacts* _findMeeting(const Body* a, const Body* b) const;
    // The frame of every body that derives one, worked out ahead of the
    // force loop: the arc cosines of all bodies are taken in one go.
    void _deriveFramesAhead();
    void _handleCollisions();
    void _checkAndMoveBoundary(BodyBoundary* node);
    void _unlink(BodyBoundary* node);
    void _linkAfter(BodyBoundary* node, BodyBoundary* after);
    void _linkBefore(BodyBoundary* node, BodyBoundary* before);
    BodyBoundary* _newMarker(float value);
    void _releaseMarker(BodyBoundary* marker);
    // Sizes what a step fills (broad phase lists, markers, the frames'
    // arcs, contact records) for the bodies registered now.
    void _reserveStepStorage();
    void _growAheadArcs(std::size_t size);
    // A step needed more contact records or meetings than were reserved.
    void _logContactGrowth() const;
    // Unlinks every marker of the list.
    void killing();
    bool _isRegistered(const Body* body) const;

    BodyBoundary* mBoundaryHead = nullptr;
    std::vector<ExternalSpring*> mExternalSprings;
    Orvane::AABB mWorldLimits;
    Orvane::Vector2 mWorldSize;
    Orvane::Vector2 mWorldGridStep;
    std::vector<MaterialPair> mMaterialPairs;   // row a, column b at a * count + b
    MaterialPair mDefaultMaterialPair;
    std::vector<BodyCollisionInfo> mCollisionList;
    // Rebuilt by every sort. Past its own end node a walk of the
    // broad phase only looks at end nodes, and in a level whose ground pieces
    // touch end to end it would follow the list to its far end: the flat copy
    // lets it stop as soon as no body ahead started early enough to meet it.
    std::vector<SweepEnd> mSweepEnds;
    std::vector<BodyBoundary*> mSweepNodes;     // every node, in list order, as of the last marker walk
    std::vector<PairContacts> mPairContacts;    // this step's meetings of two walking bodies
    bool mSweepListChanged = true;              // a node linked or unlinked since the sort's last marker walk
    int mNonFiniteBodyCount = 0;

    // Every deriving body's direction cosines (then arc cosines) and turns,
    // body after body; both grown, to the same size, as bodies register
    // and, for a shape grown later, when the bodies' points outgrow them.
    std::vector<float> mAheadArcs;
    std::unique_ptr<bool[]> mAheadTurns;

    // Markers come and go every step; they are recycled rather than freed so
    // that a steady step does not touch the heap.
    std::vector<std::unique_ptr<BodyBoundary>> mMarkerStore;
    std::vector<BodyBoundary*> mFreeMarkers;
};

} // namespace QuivoPhysics
