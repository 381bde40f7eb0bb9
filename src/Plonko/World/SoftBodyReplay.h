#pragma once

#include <functional>
#include <memory>
#include <memory_resource>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "Plonko/World/KeyframePointPool.h"

namespace QuivoPhysics {
class Body;
}

namespace Plonko {

// Records one soft body as timed keyframes, plays it back by interpolation,
// and writes its keyframes as a compact, lossy record of a replay file.
//
// The record (little-endian): u32 keyframe count n, u32 point count p, f32
// scale x and y, then n keys, each a key followed by its point block.
//   full key:  u8 255, f32 time, f32 x, f32 y, f32 angle
//   delta key: u8 dt (time x 4096, 0..254), s8 dx, s8 dy (x 64), s8 da (x 128)
// Keys are full for the first, any forced one, one whose dt does not fit, and
// the next after 12 delta keys in a row. The point block lists the points
// that stand at least 0.1 away from the rigid shape placed at the key's pose:
// their indices (two per byte, high nibble first, 15 for none, while p <= 14;
// else one per byte), a byte 255, then an s8 pair per listed point (offset x 32).
//
// Records come from outside (friends' ghosts): the reader bounds every count
// by the bytes left, checks every index and value, and throws
// Orvane::ArchiveException on a bad record without changing its keyframes.
class SoftBodyReplay : public Orvane::ReplayableObject {
    // The recorded keyframes' point lists come from the pool, made with the
    // replay for the first thousand keyframes of a body that moves. Declared
    // before the keyframes, which it must outlive.
    std::unique_ptr<KeyframePointPool> mPointPool;

public:
    struct Keyframe {
        Keyframe() = default;
        explicit Keyframe(int pointCount) : mPoints(static_cast<std::size_t>(pointCount)) {}
        // No points yet; they will come from the pool.
        explicit Keyframe(std::pmr::memory_resource* pool) : mPoints(pool) {}

        float mTime = 0.0f;                 // seconds
        Orvane::Vector2 mPosition;          // derived position
        float mAngle = 0.0f;                // derived angle, radians
        std::pmr::vector<Orvane::Vector2> mPoints; // every point mass, body order
        bool mFull = false;                 // stored whole in the record
    };

    // The record lists point indices as bytes with 255 as the end mark.
    static constexpr int MaxPoints = 255;
    // Keys written as deltas between two full keys.
    static constexpr int DeltaKeysPerFullKey = 12;

    // body may be null (the replay then does nothing); every user passes 0.005 and 0.03.
    SoftBodyReplay(QuivoPhysics::Body* body, float minMoveSquared, float minInterval);

    // While the bound function returns false, no keyframes are taken (after the first).
    template <typename T, typename Function>
    void notifyInWorldFunction(Function function, T* object)
    {
        mInWorldFunction = [function, object]() { return function(object); };
    }

    void setTime(float previousTime, float time) override;
    void addKeyframe(float time) override;
    void clearKeyframes() override;
    void clearKeyframesAfter(float time) override;
    // Throws when a keyframe's point list is not the body's point count, or
    // the body has more points than the record can list.
    void serializeToBinary(Orvane::BinaryWriter& writer) override;
    float buildFromBinary(Orvane::BinaryReader& reader) override;

    QuivoPhysics::Body* mBody = nullptr;    // not owned
    std::vector<Keyframe> mKeyframes;       // time order
    int mCurrentIndex = 0;                  // first keyframe of the pair used last
    float mMinMoveSquared = 0.0f;
    float mMinInterval = 0.0f;              // seconds
    std::vector<Orvane::Vector2> mShapePoints; // the rigid shape placed at a key's pose
    Orvane::Vector2 mScale;                 // (0, 0) until the first keyframe
    bool mForceFullKeyframe = false;        // the next keyframe is stored whole
    std::function<bool()> mInWorldFunction;

private:
    int _pointCount() const;
    // The keyframe pair around t and the blend factor between them.
    void _findPair(float t, int& i, int& j, float& blend);
    void _placeShape(const Orvane::Vector2& position, float angle);
};

} // namespace Plonko
