#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/PointMass.h"

namespace QuivoPhysics {

class World;

// The base of every soft body: a closed polygon of point masses that keeps
// the shape it was built from. It derives its own position, velocity, angle
// and angular velocity from its point masses every step, and keeps a box and
// per-edge data for collision detection. A plain Body has no internal forces;
// subclasses add them through the two force hooks.
//
// Mass per point 0 makes the body static: the world never moves, integrates
// or refreshes it. A kinematic body's frame is driven by its owner through
// the kinematic setters instead of being derived. The body registers with its
// world on construction and leaves it on destruction; it must be destroyed
// before its world.
class Body {
public:
    // Cached data of one edge, point mass i to the next.
    struct EdgeInfo {
        Orvane::Vector2 dir;    // unit direction
        float length = 0.0f;
    };

    // A node of the world's sweep list along X.
    struct BodyBoundary {
        enum Type { Begin = 0, End = 1, Marker = 2 };

        float value = 0.0f;             // an X coordinate
        int type = Begin;
        BodyBoundary* next = nullptr;
        BodyBoundary* prev = nullptr;
        Body* body = nullptr;           // owner; null for markers
        int slot = -1;                  // an end node's place in the world's flat copy of the list, as of the last sort
    };

    Body(World* world, const ClosedShape& shape, float massPerPoint, Orvane::Vector2 position, float angle,
         Orvane::Vector2 scale, bool kinematic);
    virtual ~Body();

    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    virtual const ClosedShape& getShape() const;
    // The kinematic setters store the value only: no point mass moves, and the
    // box, edges and sweep values follow at the next step.
    virtual void setKinematicPosition(const Orvane::Vector2& position);
    virtual void setKinematicAngle(float angle);
    virtual void setKinematicScale(const Orvane::Vector2& scale);
    virtual void setKinematicVelocity(const Orvane::Vector2& velocity);
    virtual void setKinematicOmega(float omega);
    virtual void updateBoundaryValues(bool forceUpdate);
    virtual void accumulateInternalForces();
    virtual void accumulateExternalForces();

    // Replaces the base shape. A different vertex count rebuilds every point
    // mass at the placed shape with mass 0.
    void setShape(ClosedShape shape);
    // Places the point masses on the base shape at this frame; velocities,
    // forces and masses are untouched. The box and sweep values are not refreshed.
    void setPositionAngle(const Orvane::Vector2& position, float angle, const Orvane::Vector2& scale);
    // Ignored for an index not below the point-mass count.
    void setMassIndividual(unsigned index, float mass);
    void setVelocity(const Orvane::Vector2& velocity);
    // The whole force acts on every point mass, plus a turning part.
    void addGlobalForce(const Orvane::Vector2& point, const Orvane::Vector2& force);

    // The per-step operations of the world.
    void derivePositionAndAngle(float elapsed);
    // True when derivePositionAndAngle works the frame out: a moving body
    // that is neither kinematic nor ignored, with point masses.
    bool derivesFrame() const { return !(mIsStatic || mKinematic || mIgnoreMe) && mPointMassCount > 0; }
    // derivePositionAndAngle in parts, so that the world can take the arc
    // cosines of all its bodies at once: first the means, and every point's
    // direction cosine against its base normal and turn (one per point mass
    // in each array); then, from the arc cosines of those, the frame, held
    // for the next derivePositionAndAngle, which takes it as it is. Nothing
    // may move a point mass in between. Only for a body that derivesFrame().
    void directionCosinesAhead(float* cosines, bool* counterClockwise);
    void holdDerivedFrame(const float* arcs, const bool* counterClockwise);
    // Moves the point masses; the outline copy below is stale until the edges are refreshed.
    void integrate(float elapsed);
    void dampenVelocity();
    void updateAABB(float elapsed, bool forceUpdate);
    void updateEdgeInfo(bool forceUpdate);
    // integrate, updateAABB(elapsed, false) and updateEdgeInfo(false) in one
    // pass over the point masses, with the same results: the step's refresh
    // reads each point while it is still in a register. False when a
    // position came out infinite or not a number.
    bool integrateAndRefresh(float elapsed);
    // dampenVelocity, then hasFinitePositions, in one pass for a moving body.
    bool dampenVelocityAndCheckPositions();
    // The frame the body last stood whole at: kept by every step that leaves
    // it finite (noteWholePose) and by every placing. A body whose positions
    // a step made infinite or not a number is put back there: its rest shape
    // at that frame, at rest, box, edges and sweep values refreshed (the
    // world's band mask is the world's to renew).
    void noteWholePose();
    void putBackWhole();

    void getEdgeInfo(int edge, float& length, Orvane::Vector2& dir) const;
    Orvane::Vector2 getEdgeNormal(int edge) const;
    Orvane::Vector2 getPointMassNormal(int index) const;

    // Non-zero winding number over the current point-mass positions. Inline:
    // the narrow phase asks it for every point inside another body's box.
    bool contains(const Orvane::Vector2& point) const
    {
        if (mPointMassCount <= 0) return false;
        const PointMass* points = mPointMasses.data();
        // The edges are taken from the last one (last point to the first) on,
        // which spares the wrap-around index; the count does not depend on
        // order. Only an edge whose ends lie on different sides of the
        // point's height can count, so the full test waits for one.
        const int last = mPointMassCount - 1;
        int winding = 0;
        bool startBelow = points[last].Position.Y <= point.Y;
        for (int end = 0; end <= last; ++end) {
            const bool endBelow = points[end].Position.Y <= point.Y;
            if (endBelow != startBelow) {
                const Orvane::Vector2& s = points[end == 0 ? last : end - 1].Position;
                const Orvane::Vector2& e = points[end].Position;
                if (startBelow) {
                    if (point.Y < e.Y && _isLeft(s, e, point) > 0.0f) ++winding;
                } else {
                    if (_isLeft(s, e, point) < 0.0f) --winding;
                }
            }
            startBelow = endBelow;
        }
        return winding != 0;
    }
    // contains over the outline copy (mOutlineX, mOutlineY), with the same
    // answer: only for a body whose copy is current (mOutlineCurrent).
    bool outlineContains(const Orvane::Vector2& point) const;
    // Distance from the point to one edge, with the nearest point on it, the
    // edge normal and the fraction along the edge (0 at its first point mass).
    float getClosestPointOnEdge(const Orvane::Vector2& point, int edge, Orvane::Vector2& hitPoint,
                                Orvane::Vector2& normal, float& edgeD) const;
    // The same, returning the squared distance.
    float getClosestPointOnEdgeSquared(const Orvane::Vector2& point, int edge, Orvane::Vector2& hitPoint,
                                       Orvane::Vector2& normal, float& edgeD) const;
    // Nearest point of the whole outline; 1000 and indices -1 when no edge is
    // closer than 1000.
    float getClosestPoint(const Orvane::Vector2& point, Orvane::Vector2& hitPoint, Orvane::Vector2& normal,
                          int& pointA, int& pointB, float& edgeD) const;

    std::vector<Orvane::Vector2> transformShapeVertices(const Orvane::Vector2& position, float angle,
                                                        const Orvane::Vector2& scale);
    void transformShapeVertices(const Orvane::Vector2& position, float angle, const Orvane::Vector2& scale,
                                std::vector<Orvane::Vector2>& out);

    // True when every point mass has a finite position.
    bool hasFinitePositions() const;

    // Fields the owners read and write directly.
    World* mWorld = nullptr;                        // not owned
    ClosedShape mBaseShape;
    std::vector<Orvane::Vector2> mGlobalShape;      // base shape at the derived frame, as last refreshed
    std::vector<Orvane::Vector2> mBaseNormals;      // each base vertex normalised
    std::vector<float> mVertexHalfAngles;           // rest half-angle at each vertex, radians
    std::vector<PointMass> mPointMasses;
    std::vector<EdgeInfo> mEdgeInfo;
    Orvane::Vector2 mScale;
    Orvane::Vector2 mDerivedPosition;
    Orvane::Vector2 mDerivedVelocity;
    float mDerivedAngle = 0.0f;                     // radians, counter-clockwise
    float mDerivedOmega = 0.0f;                     // radians per second
    float mLastAngle = 0.0f;
    Orvane::AABB mAABB;
    int mMaterial = 0;
    bool mIsStatic = false;
    bool mKinematic = false;
    void* mUserData = nullptr;
    float mVelDamping = 0.999f;                     // velocity multiplier per step
    int mPointMassCount = 0;
    float mInvPointMassCount = 0.0f;
    bool mIgnoreMe = false;                         // skipped by the step until a contact wakes it
    int mPenetrationCount = 0;                      // contacts of this step too deep to resolve
    int mTag = -1;                                  // for the owner; never read here
    std::uint32_t mBitMaskY = 0;                    // one bit per horizontal band of the world
    BodyBoundary mBoundaryStart;
    BodyBoundary mBoundaryEnd;
    int mNewestMeeting = -1;                        // the world's during a step: where its meetings list starts
    // The point masses' positions as of the last refresh of the edges, X and
    // Y apart, for the collision tests, which read four points at a time.
    // Written while the refresh has each point at hand, so they cost no pass
    // of their own. Current while no point has moved since: the step's
    // contacts clear the flag when they move one. Whoever moves point masses
    // refreshes the edges (updateEdgeInfo(true)), which renews the copy too.
    std::vector<float> mOutlineX;
    std::vector<float> mOutlineY;
    bool mOutlineCurrent = false;
    Orvane::Vector2 mWholePosition;
    float mWholeAngle = 0.0f;
    bool mPutBack = false;                          // put back in the current step

protected:
    // The cosine and sine of angle. Those of a held frame's angle are worked
    // out with the frame, ahead of the force loop, where the calls for many
    // bodies overlap; the same angle, to the bit, takes them from there.
    void _cosineAndSine(float angle, float& cosine, float& sine) const;

private:
    void _deriveMeans(Orvane::Vector2& position, Orvane::Vector2& velocity) const;

    Orvane::Vector2 mHeldPosition;                  // the frame worked out ahead, while mFrameHeld
    Orvane::Vector2 mHeldVelocity;
    float mHeldAngle = 0.0f;
    float mHeldCosine = 1.0f;                       // of mHeldAngle, held or not
    float mHeldSine = 0.0f;
    bool mFrameHeld = false;

    static float _isLeft(const Orvane::Vector2& s, const Orvane::Vector2& e, const Orvane::Vector2& point)
    {
        return (e.X - s.X) * (point.Y - s.Y) - (point.X - s.X) * (e.Y - s.Y);
    }
    void _computeHalfAngles();
};

} // namespace QuivoPhysics
